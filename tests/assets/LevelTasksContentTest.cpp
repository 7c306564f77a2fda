// The level's content against what the game tasks look up by name: the
// templates they clone (helicopter, buses, construction site, cargo,
// progress bars, star effect, clouds) with the classes, children and states
// the tasks drive, the demolition states of the empty place in every
// setting of the levels, and the sound cues. A task counts a missing
// template as a strand already done, so nothing would show the gap but
// this check.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/level/LevelContentNames.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

// Presence is checked first, over the whole name table, and the details of single templates after
// it. The detail blocks sit behind an if on the lookup, so an absent template skips its block
// without a failure there; the loop over TemplateNames is what reports it. A template given a
// block of its own therefore belongs in that table too.
TEST(LevelTasksContent, EveryTemplateTheTasksCloneIsThereWithItsClassChildrenAndStates)
{
    ContentOnDisk content(&gameNodeFactory());
    content.loadAllAtlases();
    LogCapture log;
    TemplateCollectionNode* templates = content.loadTemplates(L"levels/common/TemplateCollection.vscn");
    ASSERT_TRUE(templates) << "the levels' template collection loads";

    for (const char* name : game::LevelContent::TemplateNames)
        EXPECT_TRUE(templates->getTemplate(NameId(name))) << "the template " << name;
    // The class name is compared exactly, so a class derived from GPathMovableNode would fail
    // here, unlike the isKindOf checks further down, which ask for a kind.
    for (const char* name : game::LevelContent::MoverTemplateNames)
        if (const BaseNode* node = templates->getTemplate(NameId(name)))
            EXPECT_EQ(classOf(node), "GPathMovableNode") << name << " moves along paths";

    if (const BaseNode* helicopter = templates->getTemplate(game::LevelContent::Helicopter)) {
        for (const char* part : {"Cargo", "CargoShadow"})
            EXPECT_TRUE(helicopter->findChild(NameId(part))) << "the helicopter carries " << part;
        // Both flights need an animator that holds a Mover inside it. The asserts end the test
        // when either is absent, since the next lines go through those pointers.
        for (NameId move : {game::LevelContent::MovingTo, game::LevelContent::MovingFrom}) {
            const Animator* animator = helicopter->getStateAnimator(move);
            ASSERT_TRUE(animator) << "the helicopter flies " << move.getString().c_str();
            const Base* mover = animator->findAnimator(game::LevelContent::Mover);
            ASSERT_TRUE(mover && mover->isKindOf(KeyFrame::TYPE_ID)) << "its Mover key frames";
            // The cast relies on the isKindOf check just above. Exactly two keys are required, a
            // start and an end; a third key would make a path with a stop in between and fail.
            EXPECT_EQ(static_cast<const KeyFrame*>(mover)->getKeys().size(), 2u) << "a Mover from one point to another";
        }
        // Each direction needs four states: the bare direction, and the direction followed
        // directly by each of the three suffixes. The names are joined without a separator, so the
        // states in the content must be spelled the same way.
        for (const char* direction : game::LevelContent::Directions) {
            EXPECT_TRUE(animates(helicopter, direction)) << "the helicopter turns " << direction;
            for (const char* suffix : {game::LevelContent::BeforeUnloading, game::LevelContent::Unloading,
                                       game::LevelContent::AfterUnloading})
                EXPECT_TRUE(animates(helicopter, std::string(direction) + suffix))
                    << "the helicopter plays " << direction << suffix;
        }
    }
    // Only the existence of the state's animator is required here, for each of the three buses by
    // its literal name.
    for (const char* bus : {"Bus", "Bus2", "Bus3"})
        if (const BaseNode* node = templates->getTemplate(NameId(bus)))
            EXPECT_TRUE(node->getStateAnimator(game::LevelContent::MovingFrom)) << bus << " turns to drive back";
    if (const BaseNode* site = templates->getTemplate(game::LevelContent::Construction)) {
        for (const char* state : game::LevelContent::ConstructionStates)
            EXPECT_TRUE(animates(site, state)) << "the construction site plays " << state;
        // The null test comes first in the condition, so a site without the child fails the
        // expectation instead of crashing on isKindOf.
        const BaseNode* bar = site->findChild(game::LevelContent::ProgressBar, 1);
        EXPECT_TRUE(bar && bar->isKindOf(ENT_BASE_PROGRESS_BAR_NODE)) << "the site shows its ProgressBar";
    }
    if (const BaseNode* selector = templates->getTemplate(game::LevelContent::ConstructionSelector)) {
        EXPECT_TRUE(selector->isKindOf(ENT_SPRITE_NODE)) << "the construction selector is a sprite";
        EXPECT_TRUE(animates(selector, "Focus"));
    }
    if (const BaseNode* bar = templates->getTemplate(game::LevelContent::ProgressBarOverBuilding))
        EXPECT_TRUE(bar->isKindOf(ENT_BASE_PROGRESS_BAR_NODE)) << "ProgressBarOverBuilding is a progress bar";
    if (const BaseNode* star = templates->getTemplate(game::LevelContent::LevelStarEffect))
        EXPECT_TRUE(animates(star, "Activate")) << "the star effect plays Activate";
    // The plain Destroy state is needed once, and two more for every setting that levelSettings
    // returns. With two settings that makes 1 + 2 * 2 = 5 states, and a new setting extends the
    // check without an edit here.
    if (const BaseNode* place = templates->getTemplate(game::LevelContent::BuildingPlace)) {
        EXPECT_TRUE(animates(place, "Destroy")) << "the empty place plays the demolition";
        for (const std::string& setting : levelSettings()) {
            EXPECT_TRUE(animates(place, "DestroySetting" + setting)) << "DestroySetting" << setting;
            EXPECT_TRUE(animates(place, "DoneSetting" + setting)) << "DoneSetting" << setting;
        }
    }
}

// The cue names come from the table the game code uses, so a cue added there is checked here
// without touching the test.
TEST(LevelTasksContent, TheSoundPackPlaysTheTasksCues)
{
    const std::set<std::string> cues = soundCues();
    for (const char* cue : game::LevelContent::CueNames)
        EXPECT_TRUE(cues.count(cue)) << "the sound pack plays the cue " << cue;
}
