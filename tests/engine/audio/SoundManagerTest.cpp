/*
 * Drives the sound manager through fades, group limits, volumes, pausing, stopping, event delivery
 * and teardown, with scripted sounds in place of real ones. The fixture sets up three groups and
 * registers cue prototypes; playing a cue by name gives an instance that plays a clone of one of
 * the prototype's sounds. Time moves by the update events a test sends, so fade positions can be
 * worked out exactly. Instances come back as raw pointers, so a test that looks at one after the
 * manager may have let it go must share a reference first. A scripted sound does not run out: the
 * test ends its clone and sends an update for the manager to notice.
 */
#include "AudioTestSupport.h"

#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundEvents.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/DeviceEvents.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A manager with the game's three groups and cues of scripted sounds.
class SoundManagerTest : public testing::Test {
protected:
    SoundManagerTest() : manager(new SoundManager(nullptr))
    {
        // The expected values below rest on these numbers. Group 1 has room for one cue and fades
        // it in over 2000 ms; groups 0 and 2 take 8 and 16 and start without a fade. All three
        // stop their oldest when full and fade out over 1000 ms.
        const struct {
            s32 group;
            u32 max;
            s32 fadeIn;
        } groups[] = {{0, 8, 0}, {1, 1, 2000}, {2, 16, 0}};
        for (const auto& g : groups) {
            // This is the manager's own record, not a copy, so writing to it takes effect at once;
            // some tests change it again between two cues.
            SoundGroupSettings& settings = manager->getGroup(g.group);
            settings.maxInstances = g.max;
            settings.overflowPolicy = ESOP_STOP_OLDEST;
            settings.defaultFadeInMs = g.fadeIn;
            settings.defaultFadeOutMs = 1000;
        }
    }

    // Registers a cue of the group with the given number of sounds; returns
    // the prototype's sounds.
    std::vector<ScriptedSound*> addCue(const char* name, s32 group, u32 soundCount = 1, bool loop = false)
    {
        RefPtr<SoundCue> cue(new SoundCue(NameId(name)));
        cue->setGroup(group);
        cue->setLooping(loop);
        std::vector<ScriptedSound*> sounds;
        for (u32 i = 0; i < soundCount; ++i) {
            // The index goes into the name, so three sounds of Birds appear in the log as Birds0,
            // Birds1 and Birds2.
            RefPtr<ScriptedSound> sound(new ScriptedSound(&log, std::string(name) + std::to_string(i)));
            cue->addSound(sound.get());
            // A plain pointer: the local reference ends with this round, and the sound lives on
            // through the cue that it was added to.
            sounds.push_back(sound.get());
        }
        // A name can be registered once, so each call within a test needs a name of its own.
        EXPECT_TRUE(manager->addCue(cue.get()));
        return sounds;
    }

    void update(u32 ms)
    {
        const RefPtr<CEvent> event(new CEventSystemFlowUpdate(ms));
        EXPECT_FALSE(manager->onEvent(event.get())) << "the update goes on to other receivers";
    }

    // The sound an instance plays now.
    static ScriptedSound* soundOf(SoundCue* instance) { return static_cast<ScriptedSound*>(instance->getCurrentSound()); }

    // Declared before the manager and so destroyed after it: the sounds keep a pointer to this
    // log.
    std::vector<std::string> log;
    RefPtr<SoundManager> manager;
};

} // namespace

TEST_F(SoundManagerTest, ASecondMusicCueFadesTheFirstOutAndItselfIn)
{
    addCue("Menu", 1);
    addCue("Comics", 1);
    // The last argument is the fade-in in milliseconds: 0 takes the group's default, a negative
    // value means none, and a positive one is used as it is.
    SoundCue* menu = manager->playCue(NameId("Menu"), false, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getFadeState(), ESCF_IN) << "group 1 fades in by default";
    EXPECT_EQ(menu->getFadeLength(), 2000);
    EXPECT_FLOAT_EQ(soundOf(menu)->getVolume(), 0.0f) << "a fade-in starts silent";
    update(1000);
    EXPECT_FLOAT_EQ(soundOf(menu)->getVolume(), 0.5f) << "halfway through the fade-in";
    // 1000 + 1500 ms overshoots the 2000 ms fade; the volume must stop at 1 and the fade state
    // must clear.
    update(1500);
    EXPECT_EQ(menu->getFadeState(), ESCF_NONE);
    EXPECT_FLOAT_EQ(soundOf(menu)->getVolume(), 1.0f);

    SoundCue* comics = manager->playCue(NameId("Comics"), false, 0);
    ASSERT_NE(comics, nullptr) << "the limit of one stops the oldest and admits the new cue";
    EXPECT_EQ(menu->getFadeState(), ESCF_OUT) << "the first music fades out";
    EXPECT_EQ(menu->getFadeLength(), 1000) << "over the group's default fade-out";
    EXPECT_EQ(comics->getFadeLength(), 2000) << "the new one fades in";
    EXPECT_EQ(manager->getPlayingCount(), 2u) << "both are playing until the first is silent";
    update(500);
    EXPECT_FLOAT_EQ(soundOf(menu)->getVolume(), 0.5f);
    // The fade reaches its 1000 ms here, and the same update takes the instance off the list. The
    // menu pointer must not be used from here on.
    update(500);
    EXPECT_EQ(manager->getPlayingCount(), 1u) << "the faded instance has left the list";
    EXPECT_EQ(manager->getPlaying(0), comics);
}

TEST_F(SoundManagerTest, TheNinthEffectStopsTheOldestAndFadingOnesDoNotCount)
{
    addCue("Click", 0);
    std::vector<SoundCue*> instances;
    // Eight instances fill group 0 exactly, so none of these calls has to stop another.
    for (int i = 0; i < 8; ++i)
        instances.push_back(manager->playCue(NameId("Click"), false, 0));
    // An instance with less than 50 ms of sound would be stopped at once; 100 ms lets the oldest
    // go through a fade-out that the test can see.
    update(100);
    SoundCue* ninth = manager->playCue(NameId("Click"), false, 0);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(instances[0]->getFadeState(), ESCF_OUT) << "the oldest fades out";
    EXPECT_EQ(instances[0]->getFadeLength(), 1000);
    EXPECT_EQ(instances[1]->getFadeState(), ESCF_NONE) << "the others keep playing";
    // Nine instances are listed, but one is fading out, so eight count and the group is full
    // again.
    SoundCue* tenth = manager->playCue(NameId("Click"), false, 0);
    ASSERT_NE(tenth, nullptr);
    EXPECT_EQ(instances[1]->getFadeState(), ESCF_OUT) << "the fading one is not counted: the next oldest goes";
    EXPECT_EQ(instances[2]->getFadeState(), ESCF_NONE);

    manager->getGroup(0).overflowPolicy = ESOP_REFUSE;
    EXPECT_EQ(manager->playCue(NameId("Click"), false, 0), nullptr) << "policy 0 refuses at the limit";
    // Eight of the ten instances still count, so the group is at its limit. A value that is
    // neither of the two policies used so far lets the cue in as a ninth and leaves the oldest
    // alone.
    manager->getGroup(0).overflowPolicy = 7;
    EXPECT_NE(manager->playCue(NameId("Click"), false, 0), nullptr) << "another policy admits without stopping";
    EXPECT_EQ(instances[2]->getFadeState(), ESCF_NONE);
}

TEST_F(SoundManagerTest, AGroupAtVolumeZeroStartsNothingWhilePlayingCuesGoOnSilently)
{
    addCue("Click", 0);
    addCue("Master", -1);
    SoundCue* playing = manager->playCue(NameId("Click"), false, 0);
    ASSERT_NE(playing, nullptr);
    // Group -1 stands for the master volume, which applies on top of the volume of each cue's own
    // group.
    manager->setGroupVolume(0.5f, -1);
    EXPECT_FLOAT_EQ(soundOf(playing)->getVolume(), 0.5f) << "the master volume reaches every cue";
    manager->setGroupVolume(0.5f, 0);
    EXPECT_FLOAT_EQ(playing->getEffectiveVolume(), 0.25f) << "volume x master x group";
    // For this cue the master is also its own group. Multiplying by both would give 0.5 x 0.5 =
    // 0.25.
    EXPECT_FLOAT_EQ(manager->findCue(NameId("Master"))->getEffectiveVolume(), 0.5f)
        << "a cue of group -1 gets the master factor once";
    manager->setGroupVolume(0.0f, 0);
    EXPECT_FLOAT_EQ(soundOf(playing)->getVolume(), 0.0f);
    EXPECT_EQ(manager->playCue(NameId("Click"), false, 0), nullptr) << "a silent group admits nothing";
    // Silence by volume is not the end of a fade-out: the update must keep this instance, so that
    // it can be heard again when the group's volume goes up.
    update(10);
    EXPECT_EQ(manager->getPlayingCount(), 1u) << "the playing instance continues";
    EXPECT_FLOAT_EQ(manager->getGroupVolume(0), 0.0f);
}

TEST_F(SoundManagerTest, SkippingAPlayingCueCountsFadingInstances)
{
    addCue("Music", 1);
    SoundCue* music = manager->playCue(NameId("Music"), false, -1);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->getFadeState(), ESCF_NONE) << "a negative fade-in means none";
    EXPECT_TRUE(manager->isCuePlaying(NameId("Music")));
    update(100);
    // The instance has 100 ms of sound behind it, so the 0 brings in the group's fade-out of 1000
    // ms instead of an immediate stop.
    manager->stopCue(NameId("Music"), 0);
    EXPECT_EQ(music->getFadeState(), ESCF_OUT);
    // With true as second argument, a cue that is still playing under this name is not started
    // again.
    EXPECT_EQ(manager->playCue(NameId("Music"), true, 0), nullptr) << "a fading-out cue still counts as playing";
    EXPECT_EQ(manager->playCue(NameId("Unknown"), false, 0), nullptr) << "an unregistered name plays nothing";
    // There is no result to check; the call only has to return when the name is not registered.
    manager->stopCue(NameId("Unknown"), 0);
}

TEST_F(SoundManagerTest, PausingAGroupPausesLaterCuesTooUntilItsRecordIsCleared)
{
    addCue("Music", 1);
    addCue("Click", 0);
    SoundCue* music = manager->playCue(NameId("Music"), false, -1);
    SoundCue* click = manager->playCue(NameId("Click"), false, 0);
    // Does two things: it pauses the instances now playing in group 1 and sets the group's record,
    // which later cues of the group start from.
    manager->setGroupPaused(true, 1);
    EXPECT_EQ(music->getState(), 1) << "the music is paused";
    EXPECT_EQ(click->getState(), 2) << "other groups play on";
    manager->stopGroup(1);
    SoundCue* later = manager->playCue(NameId("Music"), false, -1);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->getState(), 1) << "music started later begins paused";
    // The state of the instances and the record of a group are separate. Resuming through -1
    // touches the instances alone, so group 1 goes on starting its new cues paused.
    manager->setGroupPaused(false, -1);
    EXPECT_EQ(later->getState(), 2) << "group -1 resumes every instance";
    EXPECT_TRUE(manager->getGroup(1).paused) << "but leaves the group's record set";
    // Nothing is returned because the later instance still plays and the call asks to skip in that
    // case; the paused record has no part in it.
    SoundCue* again = manager->playCue(NameId("Music"), true, -1);
    EXPECT_EQ(again, nullptr);
    manager->stopGroup(-1);
    update(10);
    EXPECT_EQ(manager->getPlayingCount(), 0u) << "stopGroup(-1) stops everything at once";
    EXPECT_EQ(manager->playCue(NameId("Music"), false, -1)->getState(), 1) << "new music still starts paused";
}

TEST_F(SoundManagerTest, StopHonoursAFadeOnlyAfterFiftyMillisecondsOfSound)
{
    addCue("Click", 2);
    // Takes away the default, so a stop that asks for 0 finds no fade to fall back on.
    manager->getGroup(2).defaultFadeOutMs = 0;
    SoundCue* click = manager->playCue(NameId("Click"), false, 0);
    update(30);
    click->stop(1000);
    EXPECT_EQ(click->getState(), 0) << "30 ms of sound: stopped at once";

    click = manager->playCue(NameId("Click"), false, 0);
    // 60 ms is past the 50 ms limit, so the immediate stop that follows can only come from the
    // missing fade-out.
    update(60);
    manager->stopCue(NameId("Click"), 0);
    EXPECT_EQ(click->getState(), 0) << "a group without a default fade-out stops at once";

    SoundCue* faded = manager->playCue(NameId("Click"), false, 2000);
    // Half of the 2000 ms fade-in has passed, so the sound stands at volume 0.5.
    update(1000);
    faded->stop(1000);
    EXPECT_EQ(faded->getFadeState(), ESCF_OUT);
    // In a fade-out of 1000 ms, volume 0.5 belongs to position 500. Starting at 0 would make the
    // sound jump to full volume before it fades.
    EXPECT_EQ(faded->getFadePosition(), 500) << "the fade-out starts from the loudness reached";
    EXPECT_EQ(faded->getFadeLength(), 1000);
    faded->stop(300);
    EXPECT_EQ(faded->getFadeLength(), 1000) << "a second stop leaves a fade-out as it is";

    SoundCue* paused = manager->playCue(NameId("Click"), false, -1);
    // Again past the 50 ms limit, so that the pause alone is the reason for the immediate stop.
    update(100);
    paused->setPaused(true);
    paused->stop(1000);
    EXPECT_EQ(paused->getState(), 0) << "a paused sound stops at once";
    // Stopping an instance that is already stopped has to pass without effect.
    paused->stop(1000);
}

TEST_F(SoundManagerTest, AnEndedInstanceIsToldAndLetGo)
{
    struct Listener : public EventReceiver {
        bool onEvent(CEvent* event) override
        {
            types.push_back(event->getTypeId());
            // The event must answer to its own type and to the kinds above it. Type 8 lies outside
            // that line, so an answer of yes to everything would fail.
            kinds = event->isKindOf(86) && event->isKindOf(9) && event->isKindOf(0) && !event->isKindOf(8);
            category = event->getCategory();
            cue = static_cast<CEventSoundCueFinished*>(event)->getCue();
            return false;
        }
        std::vector<u32> types;
        bool kinds = false;
        u32 category = 0;
        SoundCue* cue = nullptr;
    } listener;

    std::vector<ScriptedSound*> sounds = addCue("Click", 0);
    // The test's own reference beside the manager's: the instance can be examined after it has
    // finished, and the count of 1 at the end is this one.
    RefPtr<SoundCue> instance = RefPtr<SoundCue>::share(manager->playCue(NameId("Click"), false, 0));
    instance->addPreHandler(&listener);
    EXPECT_EQ(instance->getEventMask() & EEC_SOUND, u32(EEC_SOUND)) << "cues take sound events";
    update(10);
    EXPECT_TRUE(listener.types.empty());
    ASSERT_EQ(sounds[0]->clones.size(), 1u) << "the instance plays a clone of the prototype's sound";
    // The clone has to be ended, not the prototype's sound, which itself never plays.
    sounds[0]->clones[0]->end();
    EXPECT_EQ(instance->getState(), 2) << "until the next update the instance still counts as playing";
    update(10);
    EXPECT_EQ(listener.types, std::vector<u32>{86u}) << "the finished cue hears event 86";
    EXPECT_TRUE(listener.kinds) << "a sound event: kinds 86, 9 and 0";
    EXPECT_EQ(listener.category, u32(EEC_SOUND));
    EXPECT_EQ(listener.cue, instance.get());
    EXPECT_EQ(manager->getPlayingCount(), 0u);
    EXPECT_EQ(instance->getReferenceCount(), 1) << "the manager let the instance go";
    instance->removePreHandler(&listener);
}

TEST_F(SoundManagerTest, CuesPickTheirSoundsAndLoopThroughThem)
{
    std::vector<ScriptedSound*> one = addCue("Ambient", 2, 1, true);
    SoundCue* ambient = manager->playCue(NameId("Ambient"), false, 0);
    ASSERT_NE(ambient, nullptr);
    EXPECT_TRUE(soundOf(ambient)->looping) << "one looping sound loops inside its source";

    // With several sounds the source cannot do the looping: the cue must start another sound
    // whenever one ends.
    std::vector<ScriptedSound*> three = addCue("Birds", 2, 3, true);
    SoundCue* birds = manager->playCue(NameId("Birds"), false, 0);
    ASSERT_NE(birds, nullptr);
    s32 previous = birds->getCurrentIndex();
    // Forty rounds make a missing rule show: an even choice among three sounds that ignored the
    // last one would get through without a repeat less than once in ten million runs.
    for (int i = 0; i < 40; ++i) {
        // Looked up anew in each round, since the cue moves to another sound with every update.
        soundOf(birds)->end();
        update(10);
        ASSERT_EQ(manager->isCuePlaying(NameId("Birds")), true) << "a looping cue moves on";
        EXPECT_NE(birds->getCurrentIndex(), previous) << "never the same sound twice in a row";
        previous = birds->getCurrentIndex();
    }

    addCue("Once", 2, 3, false);
    SoundCue* once = manager->playCue(NameId("Once"), false, 0);
    ASSERT_NE(once, nullptr);
    soundOf(once)->end();
    update(10);
    EXPECT_FALSE(manager->isCuePlaying(NameId("Once"))) << "a cue that does not loop ends with its sound";

    RefPtr<SoundCue> silent(new SoundCue(NameId("Silent")));
    EXPECT_TRUE(manager->addCue(silent.get())) << "a cue without sounds can be registered";
    EXPECT_EQ(manager->playCue(NameId("Silent"), false, 0), nullptr) << "but never plays";
    RefPtr<SoundCue> duplicate(new SoundCue(NameId("Silent")));
    EXPECT_FALSE(manager->addCue(duplicate.get())) << "the first cue of a name stays";
    EXPECT_EQ(manager->findCue(NameId("Silent")), silent.get());

    // The flag is set on the prototype's sound and reaches the instance because cloning copies it.
    addCue("Refused", 2)[0]->refusePlay = true;
    EXPECT_EQ(manager->playCue(NameId("Refused"), false, 0), nullptr) << "a sound that cannot start plays nothing";
}

TEST_F(SoundManagerTest, FollowsTheDeviceAudioDriverAndClearsOwnersWhenItDies)
{
    EXPECT_EQ(manager->getEventMask() & (EEC_DEVICE | EEC_SYSTEM_FLOW), u32(EEC_DEVICE | EEC_SYSTEM_FLOW));
    RefPtr<IAudioDriver> driver(new NullAudioDriver(AudioCreationParameters(), nullptr, nullptr));
    const RefPtr<CEvent> created(new CEventDeviceAudioDriverCreated(driver.get()));
    EXPECT_FALSE(manager->onEvent(created.get()));
    EXPECT_EQ(manager->getAudioDriver(), driver.get());
    // One reference is the test's and one the manager's. The event is still alive at this point,
    // so the count also shows that it holds none.
    EXPECT_EQ(driver->getReferenceCount(), 2) << "the manager holds the new driver";
    const RefPtr<CEvent> releasing(new CEventDeviceAudioDriverReleasing());
    EXPECT_FALSE(manager->onEvent(releasing.get()));
    EXPECT_EQ(manager->getAudioDriver(), nullptr);
    EXPECT_EQ(driver->getReferenceCount(), 1);

    addCue("Click", 0);
    // Both references are taken before the manager goes, so the cues outlive it; an owner pointer
    // left in them would then point at a destroyed object.
    RefPtr<SoundCue> prototype = RefPtr<SoundCue>::share(manager->findCue(NameId("Click")));
    RefPtr<SoundCue> instance = RefPtr<SoundCue>::share(manager->playCue(NameId("Click"), false, 0));
    manager.reset();
    EXPECT_EQ(prototype->getOwner(), nullptr) << "a dying manager clears the owner of its cues";
    EXPECT_EQ(instance->getOwner(), nullptr) << "and of its playing instances";
    EXPECT_EQ(prototype->play(0), nullptr) << "a cue without a manager plays nothing";
}
