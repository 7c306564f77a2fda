// Level 1 of the default content played to its end without a screen: the
// level's scene, its configuration, paths and the common buildings and
// templates as the game reads them, the real game tasks, a seeded random
// generator, on the engine's device with its Null drivers, the level's
// timer manager stepped in 20 ms by the device's update events, a frame
// drawn every 200 ms. A small script plays as a player would: it builds campings on
// the player's empty lots, upgrades them, adds a fountain for the rating,
// orders materials and workers when they run short and mends what the
// random requests break, until every goal is met and the level posts its
// completion.

#include "tests/assets/PlayedLevel.h"

using namespace playedlevel;

namespace {

bool isCamping(const GBuildingNode* b)
{
    const GBuildingDescription* d = b->getDescription();
    const std::string name = d ? d->getName().getString().c_str() : "";
    return name.compare(0, 7, "Camping") == 0;
}

bool isEmptyLot(const GBuildingNode* b)
{
    return b->getDescription() && b->getDescription()->getName() == NameId("BuildingPlace");
}

// What a player does every half second: mend, restock, build, upgrade;
// then save up.
void playHalfASecond(PlayedLevel& played)
{
    GGameLevelScene& level = *played.level;
    s32 campings = 0, fountains = 0;
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        GBuildingNode* b = level.getBuilding(i);
        if (!b->isOwned())
            continue;
        if (b->getServiceState() == ESV_BROKEN)
            level.repairBuilding(b);
        else if (b->getServiceState() == ESV_DIRTY)
            level.cleanBuilding(b);
        campings += isCamping(b);
        fountains += b->getDescription() && b->getDescription()->getType() == EBT_DECORATION;
    }
    // Once the campings and the rating are there, the money is saved.
    const bool building = campings < 3 || level.getRating() < 20.f;
    const GLevelConfiguration& rules = *played.configuration;
    if (building && level.getMaterials() < 100.f && level.getMaterialsDeliveryLeft() < 0.f && !rules.getMaterialsOffers().empty() &&
        level.getMoney() > rules.getMaterialsOffers()[0]->price + 15000.f)
        level.buyMaterials(rules.getMaterialsOffers()[0].get());
    if (building && level.getFreeWorkers() == 0 && level.getHiredWorkers() < 6 && level.getWorkersDeliveryLeft() < 0.f &&
        !rules.getWorkersOffers().empty() && level.getMoney() > rules.getWorkersOffers()[0]->price + 15000.f)
        level.buyWorkers(rules.getWorkersOffers()[0].get());
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        GBuildingNode* b = level.getBuilding(i);
        if (!b->isOwned())
            continue;
        if (isEmptyLot(b) && campings < 3) {
            campings += level.buildBuilding(b, played.kind("Camping1"));
        } else if (isEmptyLot(b) && fountains == 0 && level.getRating() < 20.f) {
            fountains += level.buildBuilding(b, played.kind("Fountain1"));
        } else if (building && isCamping(b) && b->isWorking() && level.getMoney() > 30000.f) {
            level.upgradeBuilding(b, false);
        }
    }
}

} // namespace

TEST(LevelOnePlayed, AScriptedPlayerMeetsEveryGoalAndTheLevelPostsItsCompletion)
{
    PlayedLevel played(20261227);
    ASSERT_TRUE(played.level) << "level 1's scene is the running level";
    GGameLevelScene& level = *played.level;
    ASSERT_GT(level.getBuildingCount(), 0u);
    EXPECT_EQ(level.getMoney(), played.configuration->getInitMoney());

    // An hour of game time at most.
    const u32 limitMs = 60u * 60u * 1000u;
    u32 t = 0;
    for (; t < limitMs && !level.isCompleted(); t += 20) {
        if (t % 500 == 0)
            playHalfASecond(played);
        played.step();
    }
    ASSERT_TRUE(level.isCompleted()) << "after " << t / 1000 << " s: money " << level.getMoney() << ", rating "
                                     << level.getRating() << ", hint " << core::stringc(level.getCompletionHint()).c_str();
    played.step();
    EXPECT_EQ(played.manager->completions, 1) << "the completion is posted once";
    EXPECT_TRUE(level.getCompletionHint().empty());
    GLevelGoals* goals = played.configuration->getGoals();
    for (u32 i = 0; i < goals->getCount(); ++i)
        EXPECT_TRUE(goals->get(i)->isDone(level)) << "goal " << i;
    EXPECT_GE(level.getMoney(), 60000.f);
    EXPECT_GE(level.getRating(), 20.f);
    s32 campings = 0;
    for (u32 i = 0; i < level.getBuildingCount(); ++i)
        campings += level.getBuilding(i)->isOwned() && isCamping(level.getBuilding(i));
    EXPECT_GE(campings, 3);
    EXPECT_GT(played.manager->days, 0);
    EXPECT_FALSE(level.getActionsHistory().empty());

    // The clock stands still once the level is over; the traffic drives on.
    const f32 endedAt = level.getPlayTime();
    for (u32 s = 0; s < 500; ++s)
        played.step();
    EXPECT_EQ(level.getPlayTime(), endedAt);
    EXPECT_EQ(played.manager->completions, 1);
    expectOnlyMissingPictures(played.log.text());
}

namespace {

u32 countNodes(const BaseNode* node)
{
    u32 n = 1;
    for (u32 i = 0; i < node->getChildCount(); ++i)
        n += countNodes(node->getChild(i));
    return n;
}

// A player who never stops: every half second an action of each kind on a
// place drawn at random (most are refused, which must change nothing), and
// the requests the level answers sent at their most frequent.
class BusyPlayer {
public:
    explicit BusyPlayer(PlayedLevel& level) : played(level), draws(new RandomGenerator)
    {
        draws->seed(99);
        for (auto it = played.catalogue->getBuildings().getIterator(); !it.atEnd(); ++it)
            if (it.getValue()->getLevel() == 1)
                firstLevels.push_back(it.getValue().get());
        for (auto it = played.catalogue->getUniqUpgrades().getIterator(); !it.atEnd(); ++it)
            uniqTypes.push_back(it.getValue()->getType());
    }

    void act(u32 t)
    {
        GGameLevelScene& level = *played.level;
        level.setMoney(1.0e6f);
        const GLevelConfiguration& rules = *played.configuration;
        if (level.getMaterialsDeliveryLeft() < 0.f && level.getMaterials() < 400.f)
            level.buyMaterials(rules.getMaterialsOffers()[draws->nextFast() % rules.getMaterialsOffers().size()].get());
        if (level.getWorkersDeliveryLeft() < 0.f && level.getHiredWorkers() < 40)
            level.buyWorkers(rules.getWorkersOffers()[draws->nextFast() % rules.getWorkersOffers().size()].get());
        for (s32 k = 0; k < 12; ++k) {
            GBuildingNode* b = level.getBuilding(draws->nextFast() % level.getBuildingCount());
            switch (draws->nextFast() % 14) {
            case 0:
            case 1:
                level.buildBuilding(b, firstLevels[draws->nextFast() % firstLevels.size()]);
                break;
            case 2: level.upgradeBuilding(b, draws->nextFast() % 2 == 1); break;
            case 3: level.instantUpgradeBuilding(b); break;
            case 4:
                if (!uniqTypes.empty())
                    level.buildUniqUpgrade(b, uniqTypes[draws->nextFast() % uniqTypes.size()]);
                break;
            case 5: level.repairBuilding(b); break;
            case 6: level.cleanBuilding(b); break;
            case 7: level.restoreBuilding(b); break;
            case 8:
                if (draws->nextFast() % 4 == 0)
                    level.destroyBuilding(b);
                break;
            case 9:
                if (draws->nextFast() % 4 == 0)
                    level.sellBuilding(b);
                break;
            case 10: level.buyBuilding(b); break;
            case 11: level.lowBallBuilding(b, 1.5f); break;
            case 12: level.activateFeature(b, s32(draws->nextFast() % 3)); break;
            case 13: level.acceptBuyRequest(b); break;
            }
        }
        if (t % 2000 == 0) {
            RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
            level.onBrokenRequest(broken.get());
            RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
            level.onDirtyRequest(dirty.get());
            RefPtr<GMoneyLetterRequestEvent> letter(new GMoneyLetterRequestEvent);
            letter->moneyRange = core::vector2df(100.f, 900.f);
            letter->waitTimeRange = core::vector2df(1000.f, 4000.f);
            level.onMoneyLetterRequest(letter.get());
            RefPtr<GSellBuildingRequestEvent> sale(new GSellBuildingRequestEvent);
            level.onSellRequest(sale.get());
        }
        if (t % 20000 == 0) {
            RefPtr<GWeatherRequestEvent> rain(new GWeatherRequestEvent(3000, 9000));
            level.onWeatherRequest(rain.get());
        }
        // A short pause now and then: the traffic drives on through it.
        if (t % 45000 == 0 || t % 45000 == 3000) {
            RefPtr<GPauseRequestEvent> pause(new GPauseRequestEvent(t % 45000 == 0));
            level.onPauseRequest(pause.get());
        }
    }

    PlayedLevel& played;
    RefPtr<RandomGenerator> draws;
    std::vector<const GBuildingDescription*> firstLevels;
    std::vector<NameId> uniqTypes;
};

} // namespace

TEST(LevelOnePlayed, TenBusyMinutesLetEveryEffectComeAndGoWithinBoundedNodes)
{
    // A goal no play meets keeps the level running.
    PlayedLevel played(4242, "<Objective Type=\"Money\" Value=\"1000000000\"/>", "MoneyLetters");
    ASSERT_TRUE(played.level);
    GGameLevelScene& level = *played.level;
    BusyPlayer player(played);
    ASSERT_FALSE(player.firstLevels.empty());
    u32 peakFirstHalf = 0, peakSecondHalf = 0, mostTasks = 0, mostLetters = 0, mostCars = 0;
    bool rained = false;
    const u32 start = countNodes(&level);
    for (u32 t = 0; t < 10u * 60u * 1000u; t += 20) {
        if (t % 500 == 0)
            player.act(t);
        played.step();
        if (t % 1000 == 0) {
            u32& peak = t < 5u * 60u * 1000u ? peakFirstHalf : peakSecondHalf;
            peak = core::max_(peak, countNodes(&level));
            mostTasks = core::max_(mostTasks, level.getTaskCount());
            mostLetters = core::max_(mostLetters, level.getMoneyLetterCount());
            mostCars = core::max_(mostCars, level.getCargoLayer() ? level.getCargoLayer()->getChildCount() : 0u);
            rained = rained || level.getRainLeft() > 0;
        }
        ASSERT_GE(level.getMaterials(), 0.f) << "at " << t << " ms";
        ASSERT_GE(level.getFreeWorkers(), 0) << "at " << t << " ms";
    }
    // Everything came...
    EXPECT_GE(mostTasks, 5u) << "many tasks at once";
    EXPECT_GE(mostLetters, 1u) << "money letters";
    EXPECT_GE(mostCars, 5u) << "traffic and task vehicles";
    EXPECT_TRUE(rained);
    EXPECT_GT(level.getActionsHistory().size(), 20u);
    // ...and went: the nodes come and go with the buildings and their work
    // (some templates are larger than others), they do not pile up.
    EXPECT_LE(peakSecondHalf, 2 * peakFirstHalf) << "nodes at the start " << start;
    EXPECT_LT(peakSecondHalf, 1500u);
    expectOnlyMissingPictures(played.log.text());
}
