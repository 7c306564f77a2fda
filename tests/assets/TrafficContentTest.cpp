// The level's traffic as the default content gives it: every car that a
// level's "NeutralCar" road names is a car template of the levels' template
// collection, with the Body and BodyColor whose "Rotation" shows frame k at
// 10 x k ms (pictures of the traffic atlas), one colour state fewer than
// BodyColor's states, one load state fewer than Cargo's, and "Start".

#include "ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/nodes/GCarNode.h"
#include "game/ui/GameSceneFiles.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

using namespace engine;
using namespace enginetest;

namespace {

// The rotation of a part: 36 held keys 10 ms apart, key k showing the
// part's picture k.
void expectRotation(BaseNode* part, const char* picture, const std::string& where)
{
    Animator* animator = part->getStateAnimator(NameId("Rotation"));
    ASSERT_TRUE(animator) << where << " turns";
    Base* item = animator->getItem(0);
    ASSERT_TRUE(item && item->isKindOf(KeyFrame::TYPE_ID)) << where << ": its first item is a key-frame animation";
    const core::array<KeyFrameKey>& keys = static_cast<KeyFrame*>(item)->getKeys();
    ASSERT_EQ(keys.size(), 36u) << where;
    for (u32 k = 0; k < 36; ++k) {
        EXPECT_EQ(keys[k].t, k == 0 ? 0u : 10u) << where << " key " << k;
        EXPECT_EQ(keys[k].i, -1) << where << " key " << k << " holds";
        char name[48];
        std::snprintf(name, sizeof name, "Traffic/%s%04u.png", picture, k);
        ASSERT_EQ(keys[k].values.size(), 1u);
        EXPECT_NE(std::string(keys[k].values[0]->toString().c_str()).find(name), std::string::npos) << where << " key " << k << " shows " << name;
    }
}

// States named prefix1 ... prefix(n-1) for a part of n states.
void expectLooks(BaseNode* part, const std::string& prefix, const std::string& where)
{
    const u32 states = part->getStateAnimators().size();
    ASSERT_GE(states, 2u) << where << " has a look";
    for (u32 k = 1; k < states; ++k)
        EXPECT_TRUE(part->getStateAnimator(NameId((prefix + std::to_string(k)).c_str())))
            << where << " has " << prefix << k;
}

} // namespace

TEST(TrafficContent, EveryCarTheLevelsRoadsNameIsACompleteCarTemplate)
{
    ContentOnDisk disk(&gameNodeFactory());
    disk.loadAllAtlases();
    LogCapture log;
    RefPtr<BaseNode> root(disk.content->getSceneNode(game::SceneFiles::LevelTemplates));
    ASSERT_TRUE(root);
    auto* templates = nodeCast<TemplateCollectionNode>(root.get());
    ASSERT_TRUE(templates);

    std::set<std::string> named;
    for (const std::string& file : contentFiles("LevelPaths.xml")) {
        const XmlElement document = readContentXml(file);
        for (const XmlElement* path : document.all("Path")) {
            if (path->attribute("ID") != "NeutralCar")
                continue;
            std::stringstream cars(path->attribute("Cars"));
            for (std::string car; std::getline(cars, car, ';');)
                named.insert(car);
        }
    }
    ASSERT_FALSE(named.empty()) << "the levels have neutral traffic";

    for (const std::string& name : named) {
        auto* car = nodeCast<game::GCarNode>(templates->getTemplate(NameId(name.c_str())));
        ASSERT_TRUE(car) << name << " is a GCarNode template";
        EXPECT_FALSE(car->isVisible()) << name << ": the spawner shows its clones";
        EXPECT_TRUE(car->getStateAnimator(NameId("Start"))) << name << " has Start";
        ASSERT_TRUE(car->getBody() && car->getBodyColor()) << name << " has Body and BodyColor sprites";
        expectRotation(car->getBody(), "CarBody", name + " Body");
        expectRotation(car->getBodyColor(), "CarPaint", name + " BodyColor");
        expectLooks(car->getBodyColor(), "color", name + " BodyColor");
        BaseNode* cargo = car->findChild(NameId("Cargo"), 1);
        ASSERT_TRUE(cargo && cargo->isKindOf(ENT_SPRITE_NODE)) << name << " has a Cargo sprite";
        expectLooks(cargo, "cargo", name + " Cargo");
    }
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}
