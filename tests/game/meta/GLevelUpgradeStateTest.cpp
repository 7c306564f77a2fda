/*
 * Checks which buildings, features and modifier lists a level offers, given an upgrade catalogue,
 * a level index and a player's profile. An upgrade counts as active when it is free or bought and
 * the level index has reached its Level. Calling init works this out and also writes newly opened
 * free buildings back into the profile, so the Parameters object serves as both input and output.
 * The queries afterwards read the state that init prepared. Profile and level configuration may
 * both be null.
 */
#include "game/meta/GLevelUpgradeState.h"

#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/ProfileStore.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

// Builds a catalogue from bare Upgrade elements. The caller must keep the returned pointer alive
// while a state is being initialised from it, because only a raw pointer is handed on.
RefPtr<GUpgradesConfiguration> catalogue(const std::string& body)
{
    RefPtr<GUpgradesConfiguration> upgrades(new GUpgradesConfiguration);
    EXPECT_TRUE(
        upgrades->load(enginetest::xmlReaderOn("<UpgradesConfiguration>" + body + "</UpgradesConfiguration>").get()));
    return upgrades;
}

// A price of 0 makes the upgrade free, so it needs no entry in BoughtUpgrades. The content goes in
// as raw XML after the three values, which lets a test add buildings, features or modifiers.
std::string upgrade(const char* name, s32 price, s32 level, const std::string& content = "")
{
    return std::string("<Upgrade><Name Value=\"") + name + "\"/><Price Value=\"" + std::to_string(price) +
           "\"/><Level Value=\"" + std::to_string(level) + "\"/>" + content + "</Upgrade>";
}

// Creates a profile with no parent store, so the strings can be inspected in memory without any
// file being written.
RefPtr<Parameters> profile(const char* bought, s32 maxUnlocked, const char* justBought)
{
    RefPtr<Parameters> parameters(new Parameters(nullptr));
    parameters->setString("BoughtUpgrades", bought);
    parameters->setInt("MaxUnlockedLevelIndex", maxUnlocked);
    parameters->setString("JustBoughtUpgrades", justBought);
    return parameters;
}

// The level configuration comes last here so that it can be left out, while init expects it
// second. Passing null means that no level restricts the buildings.
RefPtr<GLevelUpgradeState> stateFor(const GUpgradesConfiguration* upgrades, s32 levelIndex, Parameters* player,
                                    const GLevelConfiguration* level = nullptr)
{
    RefPtr<GLevelUpgradeState> state(new GLevelUpgradeState);
    state->init(upgrades, level, levelIndex, player);
    return state;
}

} // namespace

TEST(GLevelUpgradeState, EmptyCatalogueAllowsNothing)
{
    RefPtr<GUpgradesConfiguration> empty = catalogue("");
    RefPtr<Parameters> player = profile("Ghost; Bought2", 4, "");
    // Level 9 is far beyond the start, so an empty result here comes from the empty catalogue and
    // not from a level that is still too low.
    RefPtr<GLevelUpgradeState> state = stateFor(empty.get(), 9, player.get());
    EXPECT_TRUE(state->getAllowedBuildings().empty());
    EXPECT_TRUE(state->getAllowedFeatures().empty());
    EXPECT_TRUE(state->getLevelModifiers().empty());
    EXPECT_TRUE(state->isUpgradeBought("Bought2")) << "names the catalogue lacks still count as bought";
    EXPECT_FALSE(state->isUpgradeActive("Bought2"));
    EXPECT_FALSE(state->isBuildingAllowed("Camping1"));
}

TEST(GLevelUpgradeState, UpgradesTakeEffectFromTheirLevel)
{
    // The four upgrades cover the combinations: free and reached, free but later, bought but
    // later, and reached but not paid for.
    RefPtr<GUpgradesConfiguration> upgrades =
        catalogue(upgrade("FreeAtStart", 0, 0, "<AllowsBuilding Value=\"Camping1\"/>") +
                  upgrade("FreeLater", 0, 5, "<AllowsBuilding Value=\"Casino1\"/>") +
                  upgrade("Bought", 300, 2, "<AllowsBuildingFeature Building=\"Casino1\" FeatureName=\"Roulette\"/>") +
                  upgrade("NotBought", 300, 0, "<AllowsBuilding Value=\"Hostel1\"/>"));
    RefPtr<Parameters> player = profile("Bought", 1, "");
    // Index 1 lies just below the Level 2 of the bought upgrade and 4 just below the Level 5 of
    // FreeLater, so an off-by-one in either comparison shows up here.
    for (s32 index : {0, 1, 4}) {
        RefPtr<GLevelUpgradeState> state = stateFor(upgrades.get(), index, player.get());
        EXPECT_TRUE(state->isUpgradeActive("FreeAtStart")) << "level " << index;
        EXPECT_TRUE(state->isBuildingAllowed("Camping1")) << "level " << index;
        EXPECT_FALSE(state->isBuildingAllowed("Casino1")) << "level " << index;
        EXPECT_FALSE(state->isBuildingAllowed("Hostel1")) << "an upgrade not bought allows nothing";
        EXPECT_EQ(state->isFeatureAllowed("Casino1", "Roulette"), index >= 2) << "level " << index;
    }
    // Level 5 equals the Level of FreeLater, so the limit is inclusive. The profile's highest
    // unlocked level is still 1, which does not hold the upgrade back.
    RefPtr<GLevelUpgradeState> late = stateFor(upgrades.get(), 5, player.get());
    EXPECT_TRUE(late->isBuildingAllowed("Casino1"));
    EXPECT_TRUE(late->isUpgradeBought("FreeLater"));
    // The building comes first and the feature second; the swapped pair must not match.
    EXPECT_FALSE(late->isFeatureAllowed("Roulette", "Casino1"));
}

TEST(GLevelUpgradeState, NewlyReachableFreeBuildingsJoinJustBought)
{
    // With level 2 unlocked and level 3 starting, just the free upgrades of Level 3 count as new.
    // OpensLater is one level too late and PaidNext costs money, so neither RollerCoaster1 nor
    // Fountain1 may appear.
    RefPtr<GUpgradesConfiguration> upgrades =
        catalogue(upgrade("OpensNext", 0, 3, "<AllowsBuilding Value=\"Casino1\"/><AllowsBuilding Value=\"Hostel1\"/>") +
                  upgrade("AlsoNext", 0, 3, "<AllowsBuilding Value=\"Casino1\"/>") +
                  upgrade("OpensLater", 0, 4, "<AllowsBuilding Value=\"RollerCoaster1\"/>") +
                  upgrade("PaidNext", 10, 3, "<AllowsBuilding Value=\"Fountain1\"/>"));
    RefPtr<Parameters> player = profile("", 2, "Hostel1; Camping1");
    // The returned state is dropped at once, since the effect under test is what init writes into
    // the profile. Hostel1 was already listed and Casino1 is opened by two upgrades, yet both end
    // up in the text once.
    stateFor(upgrades.get(), 3, player.get());
    EXPECT_STREQ(player->getString("JustBoughtUpgrades").c_str(), "Hostel1;Camping1;Casino1")
        << "each building once, after the names already there";
}

TEST(GLevelUpgradeState, SharedBuildingsOnceFeaturesPerActiveEntryAndEveryModifierList)
{
    RefPtr<GUpgradesConfiguration> upgrades = catalogue(
        upgrade("First", 10, 0,
                "<AllowsBuilding Value=\"Casino1\"/><AllowsBuildingFeature Building=\"Casino1\" FeatureName=\"Show\"/>"
                "<LevelModifiers><Modifier Type=\"RatingInc\" Value=\"2\"/></LevelModifiers>") +
        upgrade("Second", 10, 0,
                "<AllowsBuilding Value=\"Casino1\"/>"
                "<LevelModifiers><Modifier Type=\"BuildTimeM\" Value=\"1.5\"/></LevelModifiers>"));
    // First is listed twice to show which results are merged. The active list keeps three entries
    // and the feature list two, but the shared building and the modifier lists appear without
    // repeats.
    RefPtr<Parameters> player = profile("First;Second;First", 0, "");
    RefPtr<GLevelUpgradeState> state = stateFor(upgrades.get(), 0, player.get());
    EXPECT_EQ(state->getAllowedBuildings().size(), 1u);
    EXPECT_EQ(state->getActiveUpgrades().size(), 3u);
    EXPECT_EQ(state->getAllowedFeatures().size(), 2u) << "an upgrade listed twice gives its features twice";

    const core::array<RefPtr<GLevelModifiers>> lists = state->getLevelModifiers();
    ASSERT_EQ(lists.size(), 2u) << "each modifier list once";
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    // Both lists are applied to one configuration, and they change different fields, so each value
    // proves that its own list was delivered.
    for (u32 i = 0; i < lists.size(); ++i)
        lists[i]->applyAll(*level);
    EXPECT_FLOAT_EQ(level->getModifiers().ratingIncrease, 2.f);
    EXPECT_FLOAT_EQ(level->getModifiers().buildTimeFactor, 1.5f);

    // A reload of the catalogue while the level runs leaves the lists working.
    EXPECT_TRUE(upgrades->load(enginetest::xmlReaderOn("<UpgradesConfiguration/>").get()));
    // The catalogue is now empty, so these lists can only come from references the state has kept
    // for itself.
    const core::array<RefPtr<GLevelModifiers>> after = state->getLevelModifiers();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]->getCount(), 1u);
}

TEST(GLevelUpgradeState, LevelWithoutBuildableKindsAndPlayerWithoutProfile)
{
    RefPtr<GUpgradesConfiguration> upgrades =
        catalogue(upgrade("Free", 0, 0, "<AllowsBuilding Value=\"Camping1\"/>") +
                  upgrade("FreeNext", 0, 0, "<AllowsBuildingFeature Building=\"A\" FeatureName=\"B\"/>"));
    // A configuration that names no buildable kinds closes building altogether, which differs from
    // passing no configuration at all. Features are not subject to this limit.
    RefPtr<GLevelConfiguration> noBuildings(new GLevelConfiguration);
    RefPtr<GLevelUpgradeState> closed = stateFor(upgrades.get(), 0, nullptr, noBuildings.get());
    EXPECT_FALSE(closed->isBuildingAllowed("Camping1")) << "an empty AvailableBuildingsForBuild lets no kind in";
    EXPECT_TRUE(closed->isFeatureAllowed("A", "B"));
    EXPECT_TRUE(closed->isUpgradeActive("Free")) << "free upgrades count without a profile";

    RefPtr<GLevelConfiguration> someBuildings(new GLevelConfiguration);
    EXPECT_TRUE(someBuildings->load(
        enginetest::xmlReaderOn(
            "<Level><Properties><string Name=\"AvailableBuildingsForBuild\" Value=\"Hostel1\"/></Properties></Level>")
            .get()));
    // Only Hostel1 is on the list, yet Camping1 is allowed: the state checks whether the list is
    // empty, not whether the building is named in it.
    EXPECT_TRUE(stateFor(upgrades.get(), 0, nullptr, someBuildings.get())->isBuildingAllowed("Camping1"));
}
