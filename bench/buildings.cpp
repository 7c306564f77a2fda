// Recalculating a level of 60 building places (10 rows of 6): every
// place's neighbour effects from every other place's serve areas, then the
// level's sums of income and rating, as the level does after each change.
// Hotels, parks and decorations with serve areas of several records, a
// factory (a negative neighbour), a truck station that removes pollution,
// a place of Type 18 that takes every area's income bonus, and a level
// configuration with modifiers. Cost per recalculation, and the heap
// allocations per recalculation once warm: there must be none.

#include "bench/AllocationCounting.h"

#include "game/level/GBuildingNode.h"
#include "game/level/IBuildingLevel.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/XmlReader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace game;

constexpr u32 Places = 60;

class BenchLevel : public IBuildingLevel {
public:
    u32 getBuildingCount() const override { return static_cast<u32>(places.size()); }
    GBuildingNode* getBuilding(u32 index) const override { return index < places.size() ? places[index].get() : nullptr; }
    GBuildingNode* getOccupyingBuilding() const override { return nullptr; }
    bool isPaused() const override { return false; }
    EventReceiver* getEventReceiver() override { return nullptr; }
    SoundManager* getSoundManager() const override { return nullptr; }
    void addMoneyLetter(GMoneyLetter*) override {}

    std::vector<RefPtr<GBuildingNode>> places;
};

RefPtr<XmlReader> readerOn(const std::string& text, std::vector<char>& bytes)
{
    bytes.assign(text.begin(), text.end());
    RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"bench.xml", false));
    return RefPtr<XmlReader>(new XmlReader(file.get()));
}

std::string area(const char* name, const char* bonuses, const char* points)
{
    std::string records = std::string("<ServeArea Name=\"") + name + "\" " + bonuses + ">";
    for (const char* p = points; *p;) {
        const char* end = std::strchr(p, ' ');
        const std::string point = end ? std::string(p, end) : std::string(p);
        records += "<Area Value=\"" + point + "\"/>";
        if (!end)
            break;
        p = end + 1;
    }
    return records + "</ServeArea>";
}

std::string building(const char* name, s32 type, const char* serveName, const std::string& areas)
{
    return std::string("<Building><Properties><string Name=\"Name\" Value=\"") + name +
           "\"/><int Name=\"Type\" Value=\"" + std::to_string(type) +
           "\"/><int Name=\"Level\" Value=\"1\"/><string Name=\"ServeName\" Value=\"" + serveName +
           "\"/><float Name=\"Income\" Value=\"250\"/><float Name=\"Rating\" Value=\"3\"/>"
           "<int Name=\"GuestsCount\" Value=\"40\"/><float Name=\"SellPrice\" Value=\"12000\"/></Properties>" +
           areas + "</Building>";
}

struct Level {
    Level()
    {
        const char* around = "-1;-1 0;-1 1;-1 -1;0 1;0 -1;1 0;1 1;1";
        const std::string text =
            "<BuildingsConfiguration>" + building("Hotel", 0, "Rooms", area("Lobby", "ServeIncome=\"0.5\"", "1;0 -1;0")) +
            building("Park", 3, "Green",
                     area("Park", "IncomeBonus=\"8\" BrokenIncomeBonus=\"-2\" RatingBonus=\"2\" GuestsMulBonus=\"5\"",
                          around) +
                         area("Bench", "GuestsAddBonus=\"3\" SellPriceBonus=\"4\" JackpotBonus=\"1\"", "0;1 0;-1")) +
            building("Fountain", 3, "Water", area("Fountain", "IncomeBonus=\"5\" RatingBonus=\"1\"", around)) +
            building("Factory", 8, "Smoke", area("Smoke", "IncomeBonus=\"-6\" RatingBonus=\"-2\"", around)) +
            building("TruckStation", 5, "Trucks", area("Trucks", "IncomeBonus=\"2\"", "0;1 1;0")) +
            building("Station", 18, "Rails", "") + "</BuildingsConfiguration>";
        std::vector<char> bytes;
        RefPtr<XmlReader> reader = readerOn(text, bytes);
        catalogue->load(reader.get());
        configuration->getModifiers().truckStationRemovesPollution = true;
        configuration->getModifiers().aquaParkIncomeBonus = 3.f;
        configuration->getModifiers().ratingIncrease = 1.f;
        const char* kinds[6] = {"Hotel", "Park", "Hotel", "Fountain", "Hotel", "Hotel"};
        for (u32 i = 0; i < Places; ++i) {
            const char* kind = kinds[i % 6];
            if (i == 20)
                kind = "Factory";
            else if (i == 33)
                kind = "TruckStation";
            else if (i == 47)
                kind = "Station";
            RefPtr<GBuildingNode> place(new GBuildingNode(ContentId(), nullptr, nullptr));
            place->setLevel(&level);
            place->setPlaceIndex(static_cast<s32>(i));
            place->setOwned(i % 5 != 0);
            place->setDescription(catalogue->findBuilding(NameId(kind)), false, false);
            level.places.push_back(place);
        }
        for (const RefPtr<GBuildingNode>& place : level.places)
            place->setLevelConfiguration(configuration.get());
        level.places[6]->setServiceState(ESV_BROKEN);
        level.places[9]->claimServedNeighbours();
    }

    // One recalculation; returns the sums so that nothing is optimised away.
    f32 recalculate()
    {
        for (const RefPtr<GBuildingNode>& place : level.places)
            place->updateNeighbourEffects();
        f32 income = 0.f, rating = 0.f;
        for (const RefPtr<GBuildingNode>& place : level.places) {
            income += place->getIncome();
            rating += place->getRating();
        }
        return income + rating;
    }

    RefPtr<GBuildingsConfiguration> catalogue{new GBuildingsConfiguration};
    RefPtr<GLevelConfiguration> configuration{new GLevelConfiguration};
    BenchLevel level;
};

void BM_RecalculateSixtyPlaces(benchmark::State& state)
{
    Logger::getLogger()->setMinLevel(ELL_ERROR + 1);
    Level level;
    benchmark::DoNotOptimize(level.recalculate()); // warms the bookkeeping lists
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = enginebench::allocationCount.load(std::memory_order_relaxed);
        benchmark::DoNotOptimize(level.recalculate());
        allocations += enginebench::allocationCount.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations_per_recalculation"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("a warm recalculation allocated");
}

} // namespace

BENCHMARK(BM_RecalculateSixtyPlaces)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
