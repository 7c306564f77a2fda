// Reads a saved game (<SaveData> around a level's <GameProgress>) from
// arbitrary bytes the way the gameplay screen does: only a complete save of
// the level being played is read, into a small running level, which then
// runs for a few seconds. A damaged or hostile save is refused or clamped:
// nothing crashes or hangs, and the level's stores stay numbers.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/FileObjects.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/SceneManager.h"

#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace game;

namespace {

const char* const Catalogue =
    "<BuildingsConfiguration>"
    "<Building><Properties><string Name=\"Name\" Value=\"BuildingPlace\"/></Properties></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel1\"/><int Name=\"Level\" Value=\"1\"/>"
    "<float Name=\"Income\" Value=\"100\"/><int Name=\"GuestsCount\" Value=\"10\"/>"
    "<string Name=\"NextLevelName\" Value=\"Hotel2\"/></Properties></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel2\"/><int Name=\"Level\" Value=\"2\"/>"
    "<float Name=\"Income\" Value=\"200\"/></Properties></Building>"
    "</BuildingsConfiguration>";

const char* const Configuration =
    "<Level><Properties><int Name=\"DayLength\" Value=\"1\"/><float Name=\"InitMoney\" Value=\"1000\"/>"
    "<int Name=\"InitWorkersCount\" Value=\"3\"/></Properties>"
    "<Objectives><Objective Type=\"Money\" Value=\"1000000000\"/></Objectives></Level>";

template <class Thing>
RefPtr<Thing> readText(const char* text)
{
    RefPtr<MemoryFile> file(
        new MemoryFile(const_cast<char*>(text), static_cast<s32>(strlen(text)), L"text.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    RefPtr<Thing> thing(new Thing);
    thing->load(reader.get());
    return thing;
}

void check(const GGameLevelScene& level)
{
    if (!std::isfinite(level.getMoney()) || !(level.getMaterials() >= 0.f) || level.getFreeWorkers() < 0 ||
        !std::isfinite(level.getPlayTime()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static RefPtr<GBuildingsConfiguration> catalogue = readText<GBuildingsConfiguration>(Catalogue);
    RefPtr<GLevelConfiguration> configuration = readText<GLevelConfiguration>(Configuration);

    enginefuzz::InputFile input(data, size, L"s000001");
    RefPtr<XmlReader> check1(new XmlReader(input.file.get()));
    // The level index the seeds are saved from.
    if (!GGamePlayScene::isCompleteSave(check1.get(), 4))
        return 0;

    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    RefPtr<GGameLevelScene> level(new GGameLevelScene(ContentId(), nullptr, manager.get()));
    ControlNode* layer = new ControlNode(ContentId(), nullptr, manager.get());
    layer->setName(NameId("Buildings"));
    level->addChild(layer);
    layer->drop();
    const char* kinds[] = {"BuildingPlace", "Hotel1"};
    for (u32 i = 0; i < 2; ++i) {
        GBuildingNode* place = new GBuildingNode(ContentId(), nullptr, manager.get());
        place->setName(NameId(("Place" + std::to_string(i + 1)).c_str()));
        place->setTemplateName(NameId(kinds[i]));
        place->setOwned(true);
        layer->addChild(place);
        place->drop();
    }
    level->onLoaded();
    level->setBuildingsConfiguration(catalogue.get());
    level->setLevelConfiguration(configuration.get());
    level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());

    input.file->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    s32 hint = 0;
    GGamePlayScene::restoreSave(reader.get(), level.get(), hint);
    check(*level);
    for (s32 tick = 0; tick < 100; ++tick) {
        level->update(20);
        manager->update(0);
        check(*level);
    }
    return 0;
}
