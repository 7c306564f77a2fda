#pragma once
// SoundNode: an invisible node that plays a cue of the scene host's sound
// manager while it is part of a shown scene. The cue starts lazily, at the
// first render pass (or property change) in which the node is visible,
// attached to a scene manager and Play is true; a cue name the sound
// manager does not know leaves the node silent and is asked for again at
// every pass. Play false, a new cue name or the node's end stop the cue
// with FadeOutTime (ms, 0 by default: at once; values below 0 are 0).
//
// A cue that has ended stays held: it sounds again through Play true
// (which restarts an instance that no longer plays or is fading out) or a
// change of the cue name. A hidden node neither starts nor stops its cue by itself. Being a
// reflected property, Play lets state animations start and stop the sound
// with the rest of a scene's transition. The playing instance is held with
// a reference. Class name "SoundNode", type id 18.

#include "engine/scene/BaseNode.h"

namespace engine {

class SoundCue;

class SoundNode : public NodeClass<SoundNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_SOUND_NODE;
    static constexpr char CLASS_NAME[] = "SoundNode";

    SoundNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SoundNode() override;

    // Starts (or keeps stopping) the cue, then renders the children; the
    // node draws nothing.
    void render(RenderList& renderList) override;

    static const PropertyTable& getClassPropertyTable();

    // The same name changes nothing; another stops the held cue.
    void setSoundCueName(NameId name);
    NameId getSoundCueName() const { return soundCueName; }
    void setPlay(bool play);
    bool isPlay() const { return play; }
    void setFadeOutTime(s32 ms) { fadeOutTime = ms > 0 ? ms : 0; }
    s32 getFadeOutTime() const { return fadeOutTime; }
    // The instance last started, or null.
    SoundCue* getInstance() const { return instance.get(); }

    // Starts the cue when it should sound and none is held; stops a held
    // one when Play is false. Nothing while hidden or unattached.
    void ensureSound();

private:
    void setSoundCueNameText(const core::stringc& name) { setSoundCueName(NameId(name)); }
    core::stringc getSoundCueNameText() const;
    void releaseInstance();

    NameId soundCueName;
    RefPtr<SoundCue> instance;
    bool play = false;
    s32 fadeOutTime = 0;
};

} // namespace engine
