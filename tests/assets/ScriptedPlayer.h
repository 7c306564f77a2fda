#pragma once
// The fixed strategy of a scripted player, through the level's own actions:
// it builds only the kinds the level offers and the player's upgrades
// allow, builds and upgrades what the goals name on the player's empty
// lots, grows the hotels and decorations for the rating, income and guests
// goals, orders materials and workers when short, mends what breaks and
// cleans what gets dirty, then saves up for the money goals. It plays a
// level through any Played that holds the level (level), its configuration,
// the buildings catalogue and the player's upgrades for it (RefPtrs), and
// the count of 20 ms steps taken (steps).

#include "tests/assets/PlayedLevel.h"

#include "game/meta/GLevelScores.h"
#include "game/meta/GShopPurchases.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace playedlevel {

// The configuration file of the level of the name ("level1").
inline std::string levelConfigurationText(const std::string& name)
{
    return readContentText(("levels/" + name + "/LevelConfiguration.xml").c_str());
}

// "a;b;c" with the entry of index set, zeros before it.
inline std::string withEntry(const std::string& list, s32 index, s32 value)
{
    std::vector<std::string> items;
    for (size_t from = 0; !list.empty() && from <= list.size();) {
        size_t to = list.find(';', from);
        if (to == std::string::npos)
            to = list.size();
        items.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    while (s32(items.size()) <= index)
        items.push_back("0");
    items[size_t(index)] = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ";" : "") + items[i];
    return out;
}

// The medal of a level completed in seconds (3 gold, 2 silver, 1 bronze)
// and the money and rating it brings.
inline s32 medalFor(const GLevelScore& score, f32 seconds)
{
    return seconds <= f32(score.goldTime) ? 3 : seconds <= f32(score.silverTime) ? 2 : 1;
}
inline s32 medalMoney(const GLevelScore& score, s32 medal)
{
    return medal == 3 ? score.goldMoney : medal == 2 ? score.silverMoney : score.bronzeMoney;
}
inline s32 medalRating(const GLevelScore& score, s32 medal)
{
    return medal == 3 ? score.goldRating : medal == 2 ? score.silverRating : score.bronzeRating;
}

// One goal of the level's file as the script reads it.
struct Goal {
    std::string type;
    s32 value = 0;
    std::vector<NameId> kinds;
    std::vector<s32> features; // HaveConcurrentFeatures: the feature of each kind
};

inline std::vector<Goal> readGoals(const std::string& text)
{
    std::vector<Goal> goals;
    RefPtr<XmlReader> reader = xmlReaderOn(text);
    while (reader && reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element || reader->getNodeName() != core::stringw(L"Objective"))
            continue;
        Goal goal;
        goal.type = core::stringc(reader->getAttributeValue(L"Type")).c_str();
        goal.value = s32(std::atof(core::stringc(reader->getAttributeValue(L"Value")).c_str()));
        const std::string kinds = core::stringc(reader->getAttributeValue(L"BuildingTypes")).c_str();
        size_t from = 0;
        while (from < kinds.size()) {
            size_t to = kinds.find(';', from);
            if (to == std::string::npos)
                to = kinds.size();
            if (to > from)
                goal.kinds.push_back(NameId(kinds.substr(from, to - from).c_str()));
            from = to + 1;
        }
        const std::string features = core::stringc(reader->getAttributeValue(L"FeatureIndices")).c_str();
        for (size_t at = 0; at < features.size(); ++at)
            if (std::isdigit(static_cast<unsigned char>(features[at])) && (at == 0 || !std::isdigit(static_cast<unsigned char>(features[at - 1]))))
                goal.features.push_back(std::atoi(features.c_str() + at));
        goals.push_back(goal);
    }
    return goals;
}

template <class Played>
class ScriptedPlayer {
public:
    ScriptedPlayer(Played& played, const std::string& configuration)
        : played(played), level(*played.level), goals(readGoals(configuration))
    {
    }

    bool offered(const GBuildingDescription* kind) const
    {
        if (!kind)
            return false;
        const core::array<NameId>& list = played.configuration->getAvailableBuildings();
        bool listed = false;
        for (u32 i = 0; i < list.size(); ++i)
            listed = listed || list[i] == kind->getName();
        return listed && played.upgrades->isBuildingAllowed(kind->getName());
    }

    // The first level of the kind's line (Camping1 for Camping3).
    const GBuildingDescription* firstOf(const GBuildingDescription* kind) const
    {
        for (bool changed = true; kind && kind->getLevel() > 1 && changed;) {
            changed = false;
            for (auto it = played.catalogue->getBuildings().getIterator(); !it.atEnd(); ++it)
                if (it.getValue()->getNextLevelName() == kind->getName()) {
                    kind = it.getValue().get();
                    changed = true;
                    break;
                }
        }
        return kind;
    }

    // Whether the line of `from` leads up to `to`.
    bool leadsTo(const GBuildingDescription* from, const GBuildingDescription* to) const
    {
        for (s32 guard = 0; from && guard < 8; ++guard) {
            if (from == to)
                return true;
            from = played.catalogue->findBuilding(from->getNextLevelName());
        }
        return false;
    }

    s32 owned(NameId name) const
    {
        s32 n = 0;
        for (u32 i = 0; i < level.getBuildingCount(); ++i) {
            const GBuildingNode* b = level.getBuilding(i);
            n += b->isOwned() && b->getDescription() && b->getDescription()->getName() == name;
        }
        return n;
    }

    GBuildingNode* emptyLot() const
    {
        for (u32 i = 0; i < level.getBuildingCount(); ++i) {
            GBuildingNode* b = level.getBuilding(i);
            if (b->isOwned() && b->getDescription() && b->getDescription()->getLevel() == 0 &&
                b->getDescription()->getName() == NameId("BuildingPlace") && b->isVisible())
                return b;
        }
        return nullptr;
    }

    // Money kept back for repairs and deliveries.
    f32 reserve() const { return 4000.f + 0.02f * played.configuration->getInitMoney(); }

    void restock(f32 materialsNeeded, bool workersNeeded, bool fromReserve = false)
    {
        const GLevelConfiguration& rules = *played.configuration;
        if (level.getMaterials() < materialsNeeded && level.getMaterialsDeliveryLeft() < 0.f) {
            const GDeliveryOffer* best = nullptr;
            for (u32 i = 0; i < rules.getMaterialsOffers().size(); ++i) {
                const GDeliveryOffer* offer = rules.getMaterialsOffers()[i].get();
                if (offer->price + (fromReserve ? 0.f : reserve()) <= level.getMoney() &&
                    (!best || offer->amount <= materialsNeeded * 2.f + 200.f))
                    best = offer;
            }
            if (best)
                level.buyMaterials(best);
        }
        if (workersNeeded && level.getWorkersDeliveryLeft() < 0.f && !rules.getWorkersOffers().empty() &&
            rules.getWorkersOffers()[0]->price + reserve() <= level.getMoney())
            level.buyWorkers(rules.getWorkersOffers()[0].get());
    }

    // Builds the kind on an empty lot, or upgrades a building of its line
    // towards it; true when something was started.
    bool bringUp(const GBuildingDescription* kind, bool allowNew = true)
    {
        if (!kind)
            return false;
        for (u32 i = 0; i < level.getBuildingCount(); ++i) {
            GBuildingNode* b = level.getBuilding(i);
            const GBuildingDescription* d = b->getDescription();
            if (!b->isOwned() || !b->isWorking() || !d || d == kind || d->getLevel() == 0 || !leadsTo(d, kind))
                continue;
            const GBuildingDescription* next = played.catalogue->findBuilding(d->getNextLevelName());
            if (!offered(next))
                continue;
            wanted(next);
            return level.upgradeBuilding(b, false);
        }
        const GBuildingDescription* first = firstOf(kind);
        GBuildingNode* lot = emptyLot();
        if (!allowNew || !lot || !offered(first))
            return false;
        if (first->getBuildRequiredRating() > level.getRating()) {
            ratingWanted = true;
            return false;
        }
        wanted(first);
        return level.buildBuilding(lot, first);
    }

    // The best kind of a type (0 hotels, 3 decorations) the money allows.
    const GBuildingDescription* bestOf(s32 type, f32 budget) const
    {
        const GBuildingDescription* best = nullptr;
        for (auto it = played.catalogue->getBuildings().getIterator(); !it.atEnd(); ++it) {
            const GBuildingDescription* d = it.getValue().get();
            if (d->getType() != type || d->getLevel() != 1 || !offered(d) || d->getBuildMoneyCost() > budget ||
                d->getBuildRequiredRating() > level.getRating())
                continue;
            if (!best || d->getBuildMoneyCost() > best->getBuildMoneyCost())
                best = d;
        }
        return best;
    }

    // The cheapest upgrade of an owned working building.
    bool upgradeSomething(f32 budget)
    {
        GBuildingNode* pick = nullptr;
        f32 cost = 0.f;
        for (u32 i = 0; i < level.getBuildingCount(); ++i) {
            GBuildingNode* b = level.getBuilding(i);
            if (!b->isOwned() || !b->isWorking() || !b->getDescription() || b->getDescription()->getLevel() == 0)
                continue;
            const GBuildingDescription* next = played.catalogue->findBuilding(b->getDescription()->getNextLevelName());
            if (!offered(next) || next->getBuildMoneyCost() > budget)
                continue;
            if (!pick || next->getBuildMoneyCost() < cost) {
                pick = b;
                cost = next->getBuildMoneyCost();
            }
        }
        if (!pick)
            return false;
        wanted(played.catalogue->findBuilding(pick->getDescription()->getNextLevelName()));
        return level.upgradeBuilding(pick, false);
    }

    void wanted(const GBuildingDescription* kind)
    {
        materialsWanted = core::max_(materialsWanted, kind->getBuildMaterialsCost());
        workersWanted = workersWanted || level.getHiredWorkers() < kind->getBuildWorkersCost(played.configuration.get());
    }

    // What the player does every half second.
    void play()
    {
        materialsWanted = 0.f;
        workersWanted = false;
        ratingWanted = false;
        bool mending = false;
        for (u32 i = 0; i < level.getBuildingCount(); ++i) {
            GBuildingNode* b = level.getBuilding(i);
            if (!b->isOwned())
                continue;
            if (b->getServiceState() == ESV_BROKEN)
                mending = !level.repairBuilding(b) || mending;
            else if (b->getServiceState() == ESV_DIRTY)
                mending = !level.cleanBuilding(b) || mending;
        }
        // What is broken is mended first: the materials for it, from the reserve.
        if (mending) {
            materialsWanted = 60.f;
            restock(materialsWanted, false, true);
            return;
        }
        GLevelGoals* list = played.configuration->getGoals();
        f32 moneyTarget = 0.f;
        bool growing = false, decorating = false, typed = false;
        for (u32 i = 0; i < list->getCount() && i < goals.size(); ++i) {
            if (list->get(i)->isDone(level))
                continue;
            const Goal& goal = goals[i];
            if (goal.type == "Money") {
                moneyTarget = f32(goal.value);
            } else if (goal.type == "Rating") {
                growing = decorating = true;
            } else if (goal.type == "Income" || goal.type == "GuestsCount") {
                growing = true;
            } else if (goal.type == "Workers") {
                workersWanted = workersWanted || level.getHiredWorkers() < goal.value;
            } else if (goal.type == "HaveEachTypeBuildingsCount") {
                for (NameId name : goal.kinds)
                    if (owned(name) < goal.value) {
                        typed = true;
                        bringUp(played.catalogue->findBuilding(name));
                        break;
                    }
            } else if (goal.type == "HaveConcurrentFeatures") {
                // A building of each kind, then its feature started.
                for (size_t k = 0; k < goal.kinds.size() && k < goal.features.size(); ++k) {
                    GBuildingNode* b = nullptr;
                    for (u32 p = 0; p < level.getBuildingCount() && !b; ++p) {
                        GBuildingNode* c = level.getBuilding(p);
                        if (c->isOwned() && c->getDescription() && c->getDescription()->getName() == goal.kinds[k])
                            b = c;
                    }
                    if (!b) {
                        typed = true;
                        bringUp(played.catalogue->findBuilding(goal.kinds[k]));
                    } else if (b->isWorking() && b->hasFeature(goal.features[k])) {
                        const NameId feature =
                            b->getDescription()->getActiveFeatures()[u32(goal.features[k])].featureName;
                        if (played.upgrades->isFeatureAllowed(goal.kinds[k], feature))
                            level.activateFeature(b, goal.features[k]);
                    }
                }
            } else if (!goal.kinds.empty()) {
                // The buildings of the player already on their way to the goal.
                const GBuildingDescription* kind = played.catalogue->findBuilding(goal.kinds[0]);
                s32 there = 0, coming = 0;
                for (u32 p = 0; p < level.getBuildingCount(); ++p) {
                    const GBuildingNode* b = level.getBuilding(p);
                    const GBuildingDescription* d = b->getDescription();
                    if (!b->isOwned() || !d || d->getLevel() == 0)
                        continue;
                    bool listed = false;
                    for (NameId n : goal.kinds)
                        listed = listed || d->getName() == n;
                    there += listed;
                    coming += !listed && leadsTo(d, kind);
                }
                typed = true;
                if (goal.type == "TypedHistoryActionsCount")
                    bringUp(kind, there < goal.value);
                else
                    bringUp(kind, there + coming < goal.value);
            }
        }
        // A kind the goals name that needs more rating: the rating first.
        if (ratingWanted) {
            growing = decorating = true;
            typed = false;
        }
        // Once the other goals are met, only what pays back before the money goal is built.
        f32 budget = level.getMoney() - reserve();
        if (moneyTarget > 0.f && !growing && !typed)
            budget = moneyTarget - level.getMoney() > 10.f * level.getDailyIncome()
                         ? core::min_(budget, 0.3f * (moneyTarget - level.getMoney()))
                         : 0.f;
        if (!typed && (growing || moneyTarget > 0.f) && budget > 0.f) {
            GBuildingNode* lot = emptyLot();
            const GBuildingDescription* kind = nullptr;
            if (lot && decorating && (played.steps / 25) % 3 == 0)
                kind = bestOf(3, budget);
            if (lot && !kind)
                kind = bestOf(0, budget);
            if (lot && kind) {
                wanted(kind);
                level.buildBuilding(lot, kind);
            } else {
                upgradeSomething(budget);
            }
        }
        restock(materialsWanted, workersWanted);
    }

    // Plays until the level is completed or limitMs have passed: a move
    // every half second, each 20 ms followed by one step of the game (step).
    template <class Step>
    void playFor(u32 limitMs, Step step)
    {
        for (u32 t = 0; t < limitMs && !level.isCompleted(); t += 20) {
            if (t % 500 == 0)
                play();
            step();
        }
    }

    Played& played;
    GGameLevelScene& level;
    std::vector<Goal> goals;
    f32 materialsWanted = 0.f;
    bool workersWanted = false;
    bool ratingWanted = false;
};


// The shop upgrades that open the features the goals of the level of the
// name start, bought through the shop's rules with the score of the levels
// passed.
inline void buyWhatTheGoalsNeed(const std::string& name, Parameters& profile, const GLevelScores& scores)
{
    const std::vector<Goal> goals = readGoals(levelConfigurationText(name));
    RefPtr<GUpgradesConfiguration> shop = loadContent<GUpgradesConfiguration>("levels/common/UpgradesConfiguration.xml");
    RefPtr<GBuildingsConfiguration> catalogue =
        loadContent<GBuildingsConfiguration>("levels/common/BuildingsConfiguration.xml");
    GShopPurchases purchases(shop.get(), &scores);
    for (const Goal& goal : goals) {
        for (size_t k = 0; k < goal.kinds.size() && k < goal.features.size(); ++k) {
            const GBuildingDescription* kind = catalogue->findBuilding(goal.kinds[k]);
            ASSERT_TRUE(kind && goal.features[k] >= 0 && u32(goal.features[k]) < kind->getActiveFeatures().size());
            const GBuildingFeature wanted{goal.kinds[k], kind->getActiveFeatures()[u32(goal.features[k])].featureName};
            for (auto it = shop->getUpgrades().getIterator(); !it.atEnd(); ++it) {
                const GUpgrade& upgrade = *it.getValue();
                bool opens = false;
                for (u32 f = 0; f < upgrade.AllowsBuildingFeature.size(); ++f)
                    opens = opens || upgrade.AllowsBuildingFeature[f] == wanted;
                if (!opens || getBoughtUpgrades(*shop, profile).linear_search(upgrade.Name) >= 0)
                    continue;
                // Without a profile file the purchase stays in memory.
                const GPurchaseResult bought = purchases.buy(upgrade.Name, NameId(), &profile);
                EXPECT_TRUE(bought == GPurchaseResult::Bought || bought == GPurchaseResult::SaveFailed)
                    << upgrade.Name.getString().c_str() << ": " << toString(bought);
            }
        }
    }
}


} // namespace playedlevel
