// SoundNode
//   - construction, identity and reflection
//   - the cue
//   - properties and copying

#include "engine/scene/SoundNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/scene/NodeProperties.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {

// SoundCue::getState of an instance whose sound plays.
const s32 CueSounding = 2;

struct SoundKeys {
    const core::stringc soundCueName{"SoundCueName"};
    const core::stringc play{"Play"};
    const core::stringc fadeOutTime{"FadeOutTime"};
};

const SoundKeys& soundKeys()
{
    static const SoundKeys keys;
    return keys;
}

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
            .add<&SoundNode::setSoundCueNameText, &SoundNode::getSoundCueNameText>("SoundCueName")
            .add<&SoundNode::setPlay, &SoundNode::play>("Play")
            .add<&SoundNode::setFadeOutTime, &SoundNode::fadeOutTime>("FadeOutTime");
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

// ---- Properties and copying ------------------------------------------------------------

void SoundNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    BaseNode::copyFrom(source, sceneManager);
    if (SoundNode* sound = nodeCast<SoundNode>(source)) {
        soundCueName = sound->soundCueName;
        setFadeOutTime(sound->fadeOutTime);
        setPlay(sound->play);
    }
}

void SoundNode::saveProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::saveProperties(properties);
    const SoundKeys& key = soundKeys();
    if (soundCueName.getId() != -1)
        properties->addString(key.soundCueName, soundCueName.getString());
    if (fadeOutTime != 0)
        properties->addInt(key.fadeOutTime, fadeOutTime);
    properties->addBool(key.play, play);
}

void SoundNode::loadProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::loadProperties(properties);
    const SoundKeys& key = soundKeys();
    bool flag = false;
    if (loadPropertyValue(properties, key.play, flag))
        setPlay(flag);
    core::stringc name;
    if (loadPropertyValue(properties, key.soundCueName, name))
        setSoundCueName(NameId(name));
    s32 fade = 0;
    if (loadPropertyValue(properties, key.fadeOutTime, fade))
        setFadeOutTime(fade);
}

} // namespace engine
