// Reads a buildings catalogue from arbitrary bytes, then looks up every
// record by its own name, copies each description and asks its modified
// workers costs and its unique upgrades.

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"BuildingsConfiguration.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GBuildingsConfiguration> catalogue(new GBuildingsConfiguration);
    catalogue->load(reader.get());

    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    level->getModifiers().workersCostReduction = 1.5f;
    volatile u32 sink = 0;
    const GBuildingsConfiguration::BuildingMap& buildings = catalogue->getBuildings();
    for (GBuildingsConfiguration::BuildingMap::ConstIterator it = buildings.getIterator(); !it.atEnd(); ++it) {
        const GBuildingDescription* description = it.getValue().get();
        if (catalogue->findBuilding(description->getName()) != description)
            __builtin_trap();
        RefPtr<GBuildingDescription> copy(description->clone());
        if (copy->getActiveFeatures().size() != description->getActiveFeatures().size() ||
            copy->getLevelModifiers() != description->getLevelModifiers())
            __builtin_trap();
        if (copy->getBuildWorkersCost(level.get()) < 1 || copy->getDestroyWorkersCost(level.get()) < 1)
            __builtin_trap();
        if (GLevelModifiers* modifiers = copy->getLevelModifiers())
            modifiers->applyAll(*level);
        sink = sink + copy->getServeAreas().size() + copy->getOccupiedPoints().size();
        catalogue->findUniqUpgradeFor(NameId(), description->getName());
    }
    const GBuildingsConfiguration::UniqUpgradeMap& upgrades = catalogue->getUniqUpgrades();
    for (GBuildingsConfiguration::UniqUpgradeMap::ConstIterator it = upgrades.getIterator(); !it.atEnd(); ++it) {
        if (catalogue->findUniqUpgrade(it.getValue()->getName()) != it.getValue().get())
            __builtin_trap();
        sink = sink + static_cast<u32>(it.getValue()->getBuildWorkersCost(level.get()));
    }
    return 0;
}
