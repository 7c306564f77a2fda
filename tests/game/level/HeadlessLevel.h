#pragma once
// A running level headless: a scene manager without a device, the level
// under a parent that keeps the game events it posts, its "Buildings" layer
// with the places added (Place1 and on) and its "CargosNode", and the
// buildings catalogue and the level's rules read from XML texts. A test
// seeds the random generator and gives the manager its templates before it
// makes the level, and sets the level going once the places are in.

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gametest {

using namespace engine;
using namespace game;

// The parent of the level: keeps every game event it is given.
class EventSink : public BaseNode {
public:
    explicit EventSink(SceneManager* manager) : BaseNode(ContentId(), nullptr, manager) { eventMask |= EEC_GAME; }
    bool onEvent(CEvent* event) override
    {
        types.push_back(event->getTypeId());
        return true;
    }
    s32 count(u32 typeId) const
    {
        s32 n = 0;
        for (u32 t : types)
            n += t == typeId;
        return n;
    }
    std::vector<u32> types;
};

struct HeadlessLevel {
    HeadlessLevel() : manager(new SceneManager(ContentId(), nullptr, nullptr)), sink(new EventSink(manager.get())) {}
    ~HeadlessLevel() { sink->drop(); }

    // The manager's template collection, kept as long as the level.
    void useTemplates(RefPtr<TemplateCollectionNode> collection)
    {
        templates = std::move(collection);
        manager->setTemplateCollection(templates.get());
    }

    // The level under the sink, with its empty "Buildings" layer and its
    // "CargosNode".
    void makeLevel()
    {
        level = new GGameLevelScene(ContentId(), nullptr, manager.get());
        sink->addChild(level);
        level->drop();
        layer = new ControlNode(ContentId(), nullptr, manager.get());
        layer->setName(NameId("Buildings"));
        level->addChild(layer);
        layer->drop();
        BaseNode* cargo = new BaseNode(ContentId(), nullptr, manager.get());
        cargo->setName(NameId("CargosNode"));
        level->addChild(cargo);
        cargo->drop();
    }

    // The next place of the layer, of the template (a description's name).
    GBuildingNode* addPlace(const char* templateName, bool owned, const core::vector3df& position)
    {
        GBuildingNode* place = new GBuildingNode(ContentId(), nullptr, manager.get());
        place->setName(NameId(("Place" + std::to_string(layer->getChildren().size() + 1)).c_str()));
        place->setTemplateName(NameId(templateName));
        place->setOwned(owned);
        place->setPosition(position);
        layer->addChild(place);
        place->drop();
        return place;
    }

    // The catalogue and the rules read from their texts.
    void readRules(const std::string& catalogueText, const std::string& rulesText)
    {
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(catalogueText).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(rulesText).get()));
    }

    // The level given the catalogue, the rules and no upgrade, and running.
    void start()
    {
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
        level->setPaused(false);
    }

    GBuildingNode* place(u32 i) const { return level->getBuilding(i); }
    const GBuildingDescription* kind(const char* name) const { return catalogue->findBuilding(NameId(name)); }

    // Ticks of 20 ms, each followed by the delivery of what was posted.
    void run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 20) {
            level->update(20);
            manager->update(0);
        }
    }

    RefPtr<SceneManager> manager;
    EventSink* sink;
    RefPtr<TemplateCollectionNode> templates;
    GGameLevelScene* level = nullptr;
    BaseNode* layer = nullptr;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
};

} // namespace gametest
