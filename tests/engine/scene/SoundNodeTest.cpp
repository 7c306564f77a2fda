/*
 * Tests when a sound node starts, keeps, restarts and fades out its cue, and how its properties
 * load and save. A fixture gives the stage's device a sound manager whose cues hold one scripted
 * sound each, and those sounds write what they do into a shared log. The tests change a node and
 * then move two separate clocks by hand: a render pass, at which a node in the shown scene first
 * starts its cue, and an update event, which passes time for the sound manager. Results are read
 * from the instance the node holds, from that cue's fade state and from the play lines in the log.
 */
#include "engine/scene/SoundNode.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/Properties.h"

#include "engine/scene/ControlTestSupport.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A stage whose device has a sound manager with the cues "Music" and
// "Rain", one scripted sound each.
struct SoundStage {
    SoundStage() : sounds(new SoundManager(nullptr)), scene(makeRecording<SceneNode>("Scene"))
    {
        stage.device->useSoundManager(sounds.get());
        // The order of this list fixes the index that plays() and prototypes take: 0 is Music, 1
        // is Rain.
        for (const char* name : {"Music", "Rain"}) {
            RefPtr<SoundCue> cue(new SoundCue(NameId(name)));
            RefPtr<ScriptedSound> sound(new ScriptedSound(&log, name));
            cue->addSound(sound.get());
            sounds->addCue(cue.get());
            prototypes.push_back(sound);
        }
    }
    // Runs before any member is destroyed, so the device lets go of the manager while both still
    // exist.
    ~SoundStage() { stage.device->useSoundManager(nullptr); }
    RefPtr<SoundNode> add(const char* cue, bool play, s32 fadeOut = 0)
    {
        RefPtr<SoundNode> node(new SoundNode(noContent(), nullptr, nullptr));
        node->setFadeOutTime(fadeOut);
        node->setSoundCueName(NameId(cue));
        node->setPlay(play);
        scene->addChild(node.get());
        return node;
    }
    void show()
    {
        stage.manager->setScene(scene.get());
        render();
    }
    void render()
    {
        RenderList items;
        scene->render(items);
    }
    // The sound manager's frames: a fade-out needs 50 ms of sound first.
    void sound(u32 ms) { sounds->onEvent(RefPtr<CEvent>(new CEventSystemFlowUpdate(ms)).get()); }
    // The times the cue's sounds have started.
    int plays(u32 cue) const
    {
        // The log is never cleared, so the count covers the whole test: a restart raises it from 1
        // to 2.
        const std::string line = "play " + prototypes[cue]->name;
        return int(std::count(log.begin(), log.end(), line));
    }

    // Declared first and so destroyed last, because the scripted sounds hold its address.
    std::vector<std::string> log;
    Stage stage;
    RefPtr<SoundManager> sounds;
    RefPtr<RecordingScene> scene;
    std::vector<RefPtr<ScriptedSound>> prototypes;
};

} // namespace

TEST(SoundNode, StartsItsCueAtTheFirstRenderInAShownSceneAndRestartsOnlyAnEndedOne)
{
    SoundStage stage;
    RefPtr<SoundNode> music = stage.add("Music", true);
    EXPECT_EQ(music->getInstance(), nullptr) << "nothing plays before the scene is attached";
    stage.show();
    ASSERT_NE(music->getInstance(), nullptr) << "the first render pass starts the cue";
    EXPECT_EQ(stage.plays(0), 1);
    music->setPlay(true);
    stage.render();
    EXPECT_EQ(stage.plays(0), 1) << "a playing cue is not restarted";

    SoundCue* first = music->getInstance();
    // What plays is a clone of the prototype, so the newest clone is the one to end. The manager
    // then gets a frame before the node renders again.
    stage.prototypes[0]->clones.back()->end();
    stage.sound(10);
    stage.render();
    EXPECT_EQ(stage.plays(0), 1) << "an ended cue stays held and silent";
    // Unlike the first start, this one needs no render: the setter alone brings the new instance.
    music->setPlay(true);
    EXPECT_NE(music->getInstance(), first);
    EXPECT_EQ(stage.plays(0), 2) << "play again restarts it";

    RefPtr<SoundNode> unknown = stage.add("Thunder", true);
    stage.render();
    EXPECT_EQ(unknown->getInstance(), nullptr) << "an unknown cue leaves the node silent";
}

TEST(SoundNode, StopsWithItsFadeOutOnPlayFalseANewNameAndItsEndButNotWhileHidden)
{
    SoundStage stage;
    RefPtr<SoundNode> music = stage.add("Music", true, 300);
    stage.show();
    SoundCue* playing = music->getInstance();
    ASSERT_NE(playing, nullptr);

    music->setSoundCueName(NameId("Music"));
    EXPECT_EQ(music->getInstance(), playing) << "the same name changes nothing";

    music->setVisible(false);
    music->setPlay(false);
    EXPECT_EQ(playing->getFadeState(), s32(ESCF_NONE)) << "a hidden node does not stop its cue";
    // Play goes back to true while the node is still hidden, so it is never visible with Play off
    // and the cue plays on.
    music->setPlay(true);
    music->setVisible(true);

    // The node turns to another cue below, so the test takes its own reference to read the old
    // cue's fade afterwards.
    RefPtr<SoundCue> held = RefPtr<SoundCue>::share(playing);
    stage.sound(60);
    music->setSoundCueName(NameId("Rain"));
    EXPECT_EQ(held->getFadeState(), s32(ESCF_OUT)) << "another name fades the old cue out";
    EXPECT_EQ(held->getFadeLength(), 300);
    ASSERT_NE(music->getInstance(), nullptr);
    EXPECT_EQ(stage.plays(1), 1) << "and starts the new one";

    RefPtr<SoundCue> rain = RefPtr<SoundCue>::share(music->getInstance());
    stage.sound(60);
    music->setPlay(false);
    EXPECT_EQ(rain->getFadeState(), s32(ESCF_OUT));
    music->setPlay(true);
    EXPECT_NE(music->getInstance(), rain.get()) << "a cue that is fading out is played anew";
    EXPECT_EQ(stage.plays(1), 2);
    EXPECT_EQ(rain->getFadeState(), s32(ESCF_OUT)) << "while the old one fades on";

    RefPtr<SoundNode> last = stage.add("Music", true, 200);
    stage.render();
    RefPtr<SoundCue> ending = RefPtr<SoundCue>::share(last->getInstance());
    ASSERT_TRUE(ending);
    stage.sound(60);
    // Both references must go, the scene's and the test's, before the node is destroyed. The share
    // in ending keeps the cue readable after that.
    stage.scene->removeChild(last.get());
    last.reset();
    EXPECT_EQ(ending->getFadeState(), s32(ESCF_OUT)) << "the node's end fades its cue out";
    EXPECT_EQ(ending->getFadeLength(), 200);

    RefPtr<Properties> values(new Properties());
    values->addInt("FadeOutTime", -100);
    values->addBool("Play", true);
    values->addString("SoundCueName", "Rain");
    // This node joins no scene, so the checks concern stored values and not sound.
    RefPtr<SoundNode> loaded(new SoundNode(noContent(), nullptr, nullptr));
    loaded->loadProperties(values.get());
    EXPECT_EQ(loaded->getFadeOutTime(), 0) << "a negative fade-out is none";
    EXPECT_TRUE(loaded->isPlay());
    EXPECT_EQ(loaded->getSoundCueName(), NameId("Rain"));
    RefPtr<Properties> saved(new Properties());
    RefPtr<SoundNode>(new SoundNode(noContent(), nullptr, nullptr))->saveProperties(saved.get());
    EXPECT_GE(saved->findIndex("Play"), 0) << "Play is always written";
    EXPECT_LT(saved->findIndex("SoundCueName"), 0);
    EXPECT_LT(saved->findIndex("FadeOutTime"), 0);
}
