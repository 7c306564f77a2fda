// The level's recalculation computes again only the places a change
// reaches. A long seeded level (builds, upgrades, demolitions, sales and
// purchases, breakdowns and dirt with their repairs, features and unique
// upgrades, on the game's own tasks) is played once with every place
// computed at every pass and once with the reached places only: every
// place's effects, numbers and badges and the level's statistics must be
// the same after every step.

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "tests/game/level/HeadlessLevel.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using namespace game;

namespace {

// The order matters: index 0 is the empty lot, and act() draws its kinds from indices 1 to 4, so
// the player is not asked to build a lot. badgeTemplates() makes one look for each entry. A kind
// added here also needs an entry in Catalogue and a wider draw in act().
const char* const Kinds[] = {"BuildingPlace", "Camping1", "Camping2", "Fountain1", "Statue1"};

// Hotels that crowd their right-hand neighbour, a fountain whose feature
// widens its area, a statue that changes the level's modifiers while it
// works, and a unique upgrade for the campings.
const char* const Catalogue = R"(<BuildingsConfiguration>
<Building><Properties><string Name="Name" Value="BuildingPlace"/><int Name="Type" Value="0"/><int Name="Level" Value="0"/></Properties></Building>
<Building><Properties><string Name="Name" Value="Camping1"/><string Name="ServeName" Value="Camping"/><int Name="Type" Value="0"/><int Name="Level" Value="1"/>
 <float Name="BuildMoneyCost" Value="1000"/><float Name="BuildMaterialsCost" Value="5"/><int Name="BuildWorkersCost" Value="1"/>
 <float Name="BuildTime" Value="2000"/><float Name="Income" Value="1000"/><int Name="GuestsCount" Value="10"/>
 <float Name="RepairMaterialsCost" Value="1"/><int Name="RepairWorkersCost" Value="1"/><int Name="DestroyWorkersCost" Value="1"/>
 <float Name="DestroyTime" Value="1500"/><string Name="NextLevelName" Value="Camping2"/><float Name="SellPrice" Value="800"/></Properties>
 <ServeArea Name="CampNoise" IncomeBonus="-3" BrokenIncomeBonus="-6"><Area Value="1;0"/></ServeArea></Building>
<Building><Properties><string Name="Name" Value="Camping2"/><string Name="ServeName" Value="Camping"/><int Name="Type" Value="0"/><int Name="Level" Value="2"/>
 <float Name="BuildMoneyCost" Value="500"/><float Name="BuildMaterialsCost" Value="2"/><int Name="BuildWorkersCost" Value="1"/>
 <float Name="BuildTime" Value="2500"/><float Name="Income" Value="1500"/><int Name="GuestsCount" Value="12"/>
 <float Name="RepairMaterialsCost" Value="1"/><int Name="RepairWorkersCost" Value="1"/><int Name="DestroyWorkersCost" Value="1"/>
 <float Name="DestroyTime" Value="1500"/></Properties>
 <ServeArea Name="CampNoise" IncomeBonus="-4"><Area Value="1;0"/><Area Value="0;1"/></ServeArea></Building>
<Building><Properties><string Name="Name" Value="Fountain1"/><string Name="ServeName" Value="Fountain"/><int Name="Type" Value="3"/><int Name="Level" Value="1"/>
 <float Name="BuildMoneyCost" Value="700"/><float Name="BuildMaterialsCost" Value="3"/><int Name="BuildWorkersCost" Value="1"/>
 <float Name="BuildTime" Value="1500"/><float Name="RepairMaterialsCost" Value="1"/><int Name="RepairWorkersCost" Value="1"/>
 <int Name="DestroyWorkersCost" Value="1"/><float Name="DestroyTime" Value="1000"/></Properties>
 <ServeArea Name="FountainBonus" IncomeBonus="10" BrokenIncomeBonus="-5" RatingBonus="2" GuestsAddBonus="1" SellPriceBonus="5">
  <Area Value="1;0"/><Area Value="-1;0"/><Area Value="0;1"/><Area Value="0;-1"/></ServeArea>
 <Feature1ServeArea Name="FountainBonus" IncomeBonus="15" GuestsMulBonus="0.1"><Area Value="1;1"/><Area Value="-1;-1"/><Area Value="2;0"/><Area Value="-2;0"/></Feature1ServeArea>
 <ActiveFeature FeatureName="Show" DurationTime="3000" RechargeTime="2000" MoneyCost="100"><Feature Type="Feature1" Value="1"/></ActiveFeature></Building>
<Building><Properties><string Name="Name" Value="Statue1"/><string Name="ServeName" Value="Statue"/><int Name="Type" Value="3"/><int Name="Level" Value="1"/>
 <float Name="BuildMoneyCost" Value="900"/><float Name="BuildMaterialsCost" Value="3"/><int Name="BuildWorkersCost" Value="1"/>
 <float Name="BuildTime" Value="1800"/><float Name="RepairMaterialsCost" Value="1"/><int Name="RepairWorkersCost" Value="1"/>
 <int Name="DestroyWorkersCost" Value="1"/><float Name="DestroyTime" Value="1000"/></Properties>
 <ServeArea Name="StatueBonus" GuestsMulBonus="0.2" RatingBonus="1" JackpotBonus="3"><Area Value="0;1"/><Area Value="0;-1"/><Area Value="1;1"/></ServeArea>
 <LevelModifiers><Modifier Type="PRIncomeBonus" Value="2"/></LevelModifiers></Building>
<UniqUpgrade><Name Value="Pool"/><Type Value="Pool"/><UniqUpIncomeBonus Value="10"/><BuildingTypes Value="Camping1"/>
 <BuildMoneyCost Value="300"/><BuildMaterialsCost Value="1"/><BuildWorkersCost Value="1"/></UniqUpgrade>
</BuildingsConfiguration>)";

// The money goal of 1000000000000 stands far above the 10000000 the level starts with, so the
// level does not complete, which would stop its clock. With days of 20 s, several day ends fall
// into the hundreds of steps of a play.
const char* const Rules = R"(<Level><Properties><int Name="DayLength" Value="20"/><float Name="InitMoney" Value="10000000"/>
<float Name="InitMaterialsCount" Value="100000"/><int Name="InitWorkersCount" Value="40"/></Properties>
<Objectives><Objective Type="Money" Value="1000000000000"/></Objectives></Level>)";

// Each template holds the two badges the effects show.
RefPtr<TemplateCollectionNode> badgeTemplates()
{
    // A node made with a parent is also referenced by that parent, so the drop() after each
    // creation gives up the creator's reference and leaves the collection as the owner. That is
    // why look can still serve as the parent of its badges after its own drop().
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    for (const char* kind : Kinds) {
        BaseNode* look = new BaseNode(ContentId(), collection.get(), nullptr);
        look->setName(NameId(kind));
        look->drop();
        for (const char* badge : {"SmileIcon", "RatingText"}) {
            TextNode* text = new TextNode(ContentId(), look, nullptr);
            text->setName(NameId(badge));
            text->drop();
        }
    }
    collection->onLoaded();
    return collection;
}

// The constructor lays the places out in four rows of six, so this count goes with the % 6 and / 6
// there.
constexpr u32 Places = 24;

// A headless level together with the player that acts on it and the readers that describe it. Two
// objects made with different modes but given equal player seeds go through the same actions as
// long as their levels answer alike.
struct PlayedLevel : gametest::HeadlessLevel {
    explicit PlayedLevel(bool everyPlace)
    {
        // Both plays draw the same numbers: a seed leaves part of the fast
        // generator as the draws before left it, so it starts afresh.
        RandomGenerator* draws = EngineServices::getInstance()->getRandomGenerator();
        *draws = RandomGenerator();
        // This seed is the same in every play. It feeds the engine's generator, while the player
        // draws from a separate std::mt19937, so the seeds given to play() change the actions and
        // not this start.
        draws->seed(11);
        useTemplates(badgeTemplates());
        makeLevel();
        for (u32 i = 0; i < Places; ++i) {
            // Some of the others' buildings stand from the start.
            addPlace(i % 5 != 0 ? "BuildingPlace" : (i % 2 ? "Fountain1" : "Camping1"), i % 5 != 0,
                     core::vector3df(static_cast<f32>(i % 6) * 120.f, static_cast<f32>(i / 6) * 90.f, 0.f));
        }
        level->onLoaded();
        // Set before start(), so every pass from the start on, including the one that ends this
        // constructor, runs in the chosen mode.
        level->setFullRecalculation(everyPlace);
        readRules(Catalogue, Rules);
        // While this is false, a breakdown request breaks nothing and the repairs would find no
        // work. It is set after the rules are read, so that reading them cannot replace it.
        configuration->getModifiers().canBuildingsBreak = true;
        start();
        // Brings the effects up to date, so that the first recorded state can be compared before
        // any action is played.
        level->recalculate();
    }

    // One action of the seeded player on the first of a few places drawn
    // that takes it, or one of the level's requests.
    void act(std::mt19937& random)
    {
        // Values 0 and 1 both build, which makes building twice as likely as any other action. The
        // value 11 has no case of its own and falls to the default of actOn().
        const u32 action = random() % 12;
        // Drawn for every action, although builds alone use it, so the sequence of draws does not
        // depend on the kind of action.
        const NameId kind(Kinds[1 + random() % 4]);
        // The action stays the same and another place is drawn after a refusal. The number of
        // draws therefore depends on the level's answers: if the two plays ever answer
        // differently, their later actions part as well.
        for (u32 tries = 0; tries < 8; ++tries) {
            GBuildingNode* b = place(random() % Places);
            if (actOn(action, b, kind))
                break;
        }
        // Between 0 and 1780 ms pass, in multiples of 20. That is less than the 2000 ms a Camping1
        // takes to build, so the next action still finds such a build under way, and with 0 ms two
        // actions meet in one instant.
        run(20 * (random() % 90));
    }

    // Returns whether the level took the action, which ends the tries of act(). The level's
    // requests in cases 6 and 7 ignore the drawn place and return true, so they are sent once per
    // act().
    bool actOn(u32 action, GBuildingNode* b, NameId kind)
    {
        switch (action) {
        case 0:
        case 1:
            return level->buildBuilding(b, catalogue->findBuilding(kind));
        case 2:
            return level->upgradeBuilding(b, false);
        case 3:
            return level->destroyBuilding(b);
        case 4:
            return level->sellBuilding(b);
        case 5:
            return level->buyBuilding(b);
        case 6: {
            RefPtr<GSellBuildingRequestEvent> sale(new GSellBuildingRequestEvent);
            level->onSellRequest(sale.get());
            return true;
        }
        case 7: {
            RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
            level->onBrokenRequest(broken.get());
            RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
            level->onDirtyRequest(dirty.get());
            return true;
        }
        case 8:
            // Cleaning is tried when the repair is refused, so one action serves a broken place as
            // well as a dirty one.
            return level->repairBuilding(b) || level->cleanBuilding(b);
        case 9:
            return level->activateFeature(b, 0);
        case 10:
            // The catalogue offers Pool for Camping1, so a place holding anything else refuses it
            // and the tries go on.
            return level->buildUniqUpgrade(b, NameId("Pool"));
        default:
            return level->acceptBuyRequest(b);
        }
    }

    // The effects, numbers and badges of every place, and the statistics.
    std::string state() const
    {
        // The state is text with the level's statistics on the first line and one line for each
        // place after it. A failed comparison can then show the differing place with its values.
        std::ostringstream out;
        out << level->getMoney() << " " << level->getDailyIncome() << " " << level->getTotalIncome() << " "
            << level->getGuests() << " " << level->getTotalGuests() << " " << level->getRating() << "\n";
        for (u32 i = 0; i < Places; ++i) {
            const GBuildingNode* b = place(i);
            const GNeighbourEffects& e = b->getNeighbourEffects();
            out << b->getName().getString().c_str() << " " << b->getDescription()->getName().getString().c_str()
                << " st " << b->getState() << "/" << b->getServiceState() << " fx " << e.incomeBonusPercent << " "
                << e.ratingAdd << " " << e.guestsAdd << " " << e.guestsMulPercent << " " << e.sellPriceBonusPercent
                << " " << e.jackpotBonus << " = " << b->getIncome() << " " << b->getRating() << " "
                << b->getServedGuests() << " " << b->getPrice();
            for (const char* name : {"SmileIcon", "RatingText"}) {
                // A place without a template root or without the badge adds nothing to its line. A
                // badge missing in one play and present in the other therefore shows as a
                // difference too.
                const TextNode* badge = b->getTemplateRoot()
                                            ? nodeCast<TextNode>(b->getTemplateRoot()->findChild(NameId(name)))
                                            : nullptr;
                // A badge is written as its name, + when visible or - when hidden, its text, and
                // after @ its horizontal position.
                if (badge)
                    out << " " << name << (badge->isVisible() ? "+" : "-")
                        << core::stringc(badge->getText().c_str()).c_str() << "@" << badge->getPosition().X;
            }
            out << "\n";
        }
        return out.str();
    }

    // The sum of the places' own counters measures the work the passes did. It is kept out of
    // state(), because it is meant to differ between the two modes.
    u32 effectsComputed() const
    {
        u32 n = 0;
        for (u32 i = 0; i < Places; ++i)
            n += place(i)->getEffectsComputed();
        return n;
    }

};

// What remains of a play after its level is gone, so that two plays can run one after the other
// and be compared afterwards.
struct Played {
    std::vector<std::string> steps;
    u32 effectsComputed = 0;
    u32 actions = 0;
};

// Plays one level to the end. The result holds steps + 1 states: index 0 is the level before any
// action and index i is the level after the i-th.
Played play(bool everyPlace, u32 seed, u32 steps)
{
    Played played;
    PlayedLevel level(everyPlace);
    std::mt19937 random(seed);
    played.steps.push_back(level.state());
    for (u32 i = 0; i < steps; ++i) {
        level.act(random);
        played.steps.push_back(level.state());
    }
    // Read after the last step, so the count includes the passes of the constructor as well as
    // those of the actions.
    played.effectsComputed = level.effectsComputed();
    played.actions = level.level->getActionsHistory().size();
    return played;
}

} // namespace

// The plays run in turn and do not overlap, since both use the engine's one generator and each
// constructor starts it afresh.
TEST(GGameLevelRecalculation, ThePlacesAChangeReachesEndAsComputingEveryPlace)
{
    for (u32 seed : {1u, 2u, 3u}) {
        const Played every = play(true, seed, 400);
        const Played reached = play(false, seed, 400);
        ASSERT_EQ(every.steps.size(), reached.steps.size());
        // The assertion stops at the first step that differs. Later states build on that one and
        // would differ merely as a consequence.
        for (size_t i = 0; i < every.steps.size(); ++i)
            ASSERT_EQ(every.steps[i], reached.steps[i]) << "seed " << seed << ", step " << i;
        // Guards against an empty comparison: if nearly every action were refused, the states
        // would agree without having tested anything.
        EXPECT_GT(every.actions, 100u) << "the works ran (seed " << seed << ")";
        // Equal states alone would also pass if the reached mode computed every place. Its count
        // must be under half of the full one, for example below 5000 against 10000.
        EXPECT_LT(reached.effectsComputed * 2, every.effectsComputed)
            << "most passes compute only a few places (seed " << seed << ")";
    }
}

TEST(GGameLevelRecalculation, APassShowsTheBadgesOfThePlacesItLeavesAsTheyAre)
{
    // A state played on a badge may hide or move it; a pass shows it as the
    // effects give it again, on the places it computes and on the others.
    PlayedLevel played(false);
    // Place 0 holds a Camping1 from the start, by the rule 0 % 5 == 0 with an even index.
    GBuildingNode* camping = played.place(0);
    ASSERT_EQ(camping->getDescription()->getName(), NameId("Camping1"));
    BaseNode* smile = camping->getTemplateRoot()->findChild(NameId("SmileIcon"));
    ASSERT_TRUE(smile);
    // Place 20 lies in the fourth row, third column, and the camping's noise reaches just its
    // right-hand neighbour. The change thus lies far from place 0, whose badge has to be restored
    // even though its effects need no new computing.
    played.place(20)->setServiceState(ESV_BROKEN);
    const core::vector3df anchor = smile->getPosition();
    const bool shown = smile->isVisible();
    // The visibility is turned round rather than set to hidden, so the badge is disturbed
    // whichever way the effects had it.
    smile->setVisible(!shown);
    smile->setPosition(anchor + core::vector3df(5.f, 5.f, 0.f));
    played.level->recalculate();
    EXPECT_EQ(smile->isVisible(), shown);
    EXPECT_EQ(smile->getPosition(), anchor);
}
