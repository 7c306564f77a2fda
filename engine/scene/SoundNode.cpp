// SoundNode
//   - construction, identity and reflection
//   - the cue

#include "engine/scene/SoundNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {

// SoundCue::getState of an instance whose sound plays.
const s32 CueSounding = 2;

} // namespace

// ---- Construction, identity and reflection -------------------------------------

SoundNode::SoundNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

SoundNode::~SoundNode()
{
    releaseInstance();
}

const PropertyTable& SoundNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&SoundNode::setSoundCueNameText, &SoundNode::getSoundCueNameText>("SoundCueName", core::stringc())
            .add<&SoundNode::setFadeOutTime, &SoundNode::fadeOutTime>("FadeOutTime", 0)
            // Last: playing starts the cue named above.
            .add<&SoundNode::setPlay, &SoundNode::play>("Play", false)
            .savedAlways();
    return table;
}

core::stringc SoundNode::getSoundCueNameText() const
{
    return soundCueName.getId() == -1 ? core::stringc() : soundCueName.getString();
}

// ---- The cue ------------------------------------------------------------------------

void SoundNode::releaseInstance()
{
    if (!instance)
        return;
    instance->stop(fadeOutTime);
    instance.reset();
}

void SoundNode::setSoundCueName(NameId name)
{
    if (name == soundCueName)
        return;
    releaseInstance();
    soundCueName = name;
    ensureSound();
}

void SoundNode::setPlay(bool value)
{
    play = value;
    ensureSound();
    if (!isVisible() || !instance)
        return;
    if (!play) {
        instance->stop(fadeOutTime);
        return;
    }
    // A cue fading out counts as ended: it would fall silent while the
    // node is to sound.
    if (instance->getState() == CueSounding && instance->getFadeState() != ESCF_OUT)
        return;
    // The held instance has ended (or is ending): a new one of the same
    // cue; the old one fades on by itself.
    RefPtr<SoundCue> ended = instance;
    instance = RefPtr<SoundCue>::share(ended->play(0));
}

void SoundNode::ensureSound()
{
    SceneManager* manager = getSceneManager();
    if (!manager || !isVisible())
        return;
    if (!play) {
        if (instance)
            instance->stop(fadeOutTime);
        return;
    }
    if (soundCueName.getId() == -1 || instance)
        return;
    ISceneHost* host = manager->getHost();
    SoundManager* sounds = host ? host->getSoundManager() : nullptr;
    if (sounds)
        instance = RefPtr<SoundCue>::share(sounds->playCue(soundCueName, false, 0));
}

void SoundNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    ensureSound();
    collectChildren(renderList);
}

} // namespace engine
