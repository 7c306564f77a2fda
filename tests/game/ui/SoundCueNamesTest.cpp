/*
 * Compares the cue constants with the ids another source file sees and with ids made from plain
 * text, then uses them to look up cues in a sound manager. The lookup works because a cue
 * registered under its text and the constant carry equal ids.
 */
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"

#include <gtest/gtest.h>

using namespace engine;

// The id of "ButtonClick" as another source file of the game sees it.
s32 buttonClickIdOfAnotherFile();

TEST(SoundCueNames, AreTheSameIdsInEveryFileAndNameCuesThatMayBeMissing)
{
    EXPECT_EQ(game::SoundCues::ButtonClick.getId(), buttonClickIdOfAnotherFile())
        << "every file that uses a cue name gets the same id";
    EXPECT_EQ(game::SoundCues::ButtonClick, NameId("ButtonClick")) << "the id of the cue's own name";
    EXPECT_EQ(game::SoundCues::SoundVolumeChange.getString(), core::stringc("SoundVolumeChange"));

    // The manager starts without cues, so ButtonClick is the one name it can find and HOHint stays
    // unknown.
    SoundManager manager(nullptr);
    RefPtr<SoundCue> click(new SoundCue(NameId("ButtonClick")));
    EXPECT_TRUE(manager.addCue(click.get()));
    EXPECT_EQ(manager.findCue(game::SoundCues::ButtonClick), click.get()) << "a pack's cue is found by the constant";
    EXPECT_EQ(manager.playCue(game::SoundCues::HOHint, false, 0), nullptr)
        << "a name the sound pack does not define plays nothing";
}
