// Reads an upgrades catalogue from arbitrary bytes, then builds the upgrade
// state of a few levels from it for a profile that bought every record,
// and applies the modifier lists in force.

#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"UpgradesConfiguration.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GUpgradesConfiguration> upgrades(new GUpgradesConfiguration);
    upgrades->load(reader.get());

    core::array<NameId> names;
    const GUpgradesConfiguration::UpgradeMap& records = upgrades->getUpgrades();
    for (GUpgradesConfiguration::UpgradeMap::ConstIterator it = records.getIterator(); !it.atEnd(); ++it) {
        if (upgrades->find(it.getValue()->Name) != it.getValue().get() || !it.getValue()->LevelModifiers)
            __builtin_trap();
        names.push_back(it.getValue()->Name);
    }

    RefPtr<Parameters> profile(new Parameters(nullptr));
    profile->setString("BoughtUpgrades", narrow(joinNameIds(names)));
    profile->setInt("MaxUnlockedLevelIndex", 2);
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    for (s32 levelIndex : {0, 3, 40}) {
        RefPtr<GLevelUpgradeState> state(new GLevelUpgradeState);
        state->init(upgrades.get(), nullptr, levelIndex, profile.get());
        const core::array<RefPtr<GLevelModifiers>> lists = state->getLevelModifiers();
        level->getModifiers().reset();
        for (u32 i = 0; i < lists.size(); ++i)
            lists[i]->applyAll(*level);
        for (u32 i = 0; i < state->getActiveUpgrades().size(); ++i) {
            if (!state->isUpgradeBought(state->getActiveUpgrades()[i]))
                __builtin_trap();
        }
    }
    return 0;
}
