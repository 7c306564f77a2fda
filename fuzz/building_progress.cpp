// Reads a building place's entries of the saved progress from arbitrary
// bytes (one <Properties> element), loads them into a place of a small
// level, runs it for a few ticks, and checks that saving and loading again
// gives the same entries.

#include "game/level/GBuildingNode.h"
#include "game/level/IBuildingLevel.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/Properties.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

namespace {

const char* const Catalogue =
    "<BuildingsConfiguration>"
    "<Building><Properties><string Name=\"Name\" Value=\"BuildingPlace\"/></Properties></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel1\"/><int Name=\"Level\" Value=\"1\"/>"
    "<float Name=\"Income\" Value=\"100\"/><int Name=\"GuestsCount\" Value=\"10\"/></Properties>"
    "<ActiveFeature FeatureName=\"Party\" DurationTime=\"0\" RechargeTime=\"0\"><Feature Type=\"Feature1\"/></ActiveFeature>"
    "<ActiveFeature FeatureName=\"Show\" DurationTime=\"-5\"/>"
    "<ServeArea Name=\"Hall\" IncomeBonus=\"5\"><Area Value=\"1;0\"/></ServeArea></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Casino\"/><int Name=\"Level\" Value=\"1\"/>"
    "<int Name=\"Type\" Value=\"4\"/></Properties></Building>"
    "</BuildingsConfiguration>";

class Level : public IBuildingLevel {
public:
    u32 getBuildingCount() const override { return 2; }
    GBuildingNode* getBuilding(u32 index) const override { return index < 2 ? places[index] : nullptr; }
    GBuildingNode* getOccupyingBuilding() const override { return nullptr; }
    bool isPaused() const override { return false; }
    EventReceiver* getEventReceiver() override { return nullptr; }
    SoundManager* getSoundManager() const override { return nullptr; }
    void addMoneyLetter(GMoneyLetter*) override {}

    GBuildingNode* places[2] = {nullptr, nullptr};
};

RefPtr<GBuildingsConfiguration> catalogue()
{
    static RefPtr<GBuildingsConfiguration> loaded = [] {
        RefPtr<MemoryFile> file(new MemoryFile(const_cast<char*>(Catalogue), static_cast<s32>(strlen(Catalogue)),
                                               L"BuildingsConfiguration.xml", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        RefPtr<GBuildingsConfiguration> c(new GBuildingsConfiguration);
        c->load(reader.get());
        return c;
    }();
    return loaded;
}

core::stringc textOf(const Properties& p)
{
    core::stringc all;
    for (u32 i = 0; i < p.getCount(); ++i) {
        all += p.getNameAt(static_cast<s32>(i));
        all += "=";
        all += p.getString(p.getNameAt(static_cast<s32>(i)));
        all += "\n";
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"Progress.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<Properties> saved(new Properties);
    while (reader->read() && reader->getNodeName() != L"Properties") {
    }
    saved->readXml(reader.get(), false, L"Properties");

    RefPtr<GBuildingsConfiguration> buildings = catalogue();
    RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
    Level level;
    RefPtr<GBuildingNode> place(new GBuildingNode(ContentId(), nullptr, nullptr));
    RefPtr<GBuildingNode> neighbour(new GBuildingNode(ContentId(), nullptr, nullptr));
    level.places[0] = place.get();
    level.places[1] = neighbour.get();
    for (s32 i = 0; i < 2; ++i) {
        GBuildingNode* b = level.places[i];
        b->setLevel(&level);
        b->setPlaceIndex(i);
        b->setLevelConfiguration(configuration.get());
        b->setDescription(buildings->findBuilding(NameId("BuildingPlace")), false, false);
    }
    neighbour->setDescription(buildings->findBuilding(NameId("Hotel1")), false, true);
    place->loadProgress(*saved, *buildings);

    RefPtr<Properties> first(new Properties);
    place->saveProgress(*first);
    RefPtr<GBuildingNode> again(new GBuildingNode(ContentId(), nullptr, nullptr));
    again->setLevel(&level);
    again->loadProgress(*first, *buildings);
    RefPtr<Properties> second(new Properties);
    again->saveProgress(*second);
    if (textOf(*first) != textOf(*second))
        __builtin_trap();

    for (s32 tick = 0; tick < 4; ++tick) {
        place->update(50);
        place->activateFeature(tick % 3 - 1);
        place->updateNeighbourEffects();
        neighbour->updateNeighbourEffects();
        volatile f32 sink = place->getIncome() + place->getRating() + place->getPrice() +
                            static_cast<f32>(place->getOfferPrice()) + place->getSaleProgress() +
                            place->getFeatureTimeFraction(0) + place->getFeatureTimeFraction(1);
        (void)sink;
    }
    place->saveRestoreState();
    place->setDescription(buildings->findBuilding(NameId("Casino")), false, false);
    place->setDescription(buildings->findBuilding(NameId("Hotel1")), true, true);
    place->releaseServedNeighbours();
    return 0;
}
