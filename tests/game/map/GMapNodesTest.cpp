// The map's own nodes: the location button's look and the drifting cloud.

#include "tests/game/map/MapTestGame.h"

#include "game/map/GMapCloudNode.h"
#include "game/map/GMapLocationButton.h"

#include "engine/core/Properties.h"
#include "engine/scene/SpriteNode.h"

#include <cmath>

using namespace maptest;

// Checks which look the button plays for a mix of enabled, selected and hovered, then that none is
// played once its district is hidden.
TEST(GMapLocationButton, ShowsItsEnabledSelectedAndHoveredLookAndFreezesItInAHiddenDistrict)
{
    RefPtr<GMapLocationButton> button(new GMapLocationButton(ContentId(), nullptr, nullptr));
    StateProbe* look = addChild<StateProbe>(button.get(), "Look");
    struct Case {
        bool enabled, selected, hovered;
        const char* state;
    };
    // Hover outranks selection: an enabled, selected and hovered button plays "NormalHover", not
    // "Selected". Selection does not show on a disabled button, which plays "Normal".
    const Case cases[] = {{false, false, true, "UnableHover"}, {false, true, false, "Normal"},
                          {true, true, true, "NormalHover"},   {true, true, false, "Selected"},
                          {true, false, true, "NormalHover"},  {true, false, false, "Normal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.enabled ? "enabled" : "disabled") + (c.selected ? ", selected" : "") +
                     (c.hovered ? ", hovered" : ""));
        button->setSelected(c.selected);
        button->setHovered(c.hovered);
        // Each setter may play a look of its own, so the expected state is compared after the last
        // of the three.
        button->setEnabled(c.enabled);
        EXPECT_EQ(look->last(), std::string("play ") + c.state);
    }
    button->setInHiddenDistrict(true);
    // Emptying the record makes a single look played by the two setters below show up.
    look->states.clear();
    button->setEnabled(false);
    button->setHovered(false);
    EXPECT_TRUE(look->states.empty()) << "a location under clouds keeps its look";

    // Its level key is saved and copied.
    button->setAssociatedLevelName("level7");
    RefPtr<BaseNode> copy(button->clone(nullptr, nullptr));
    EXPECT_EQ(nodeCast<GMapLocationButton>(copy.get())->getAssociatedLevelName(), core::stringc("level7"));
}

TEST(GMapCloudNode, CirclesItsCloudAndKeepsItsAngleInRangeWhateverItIsGiven)
{
    // Both ends of the range are kept values: 720 comes back as 360, but -720 as 0. The huge
    // angles take their expected value from fmod, since subtracting 360 from 1e30f leaves the
    // float unchanged.
    const std::pair<f32, f32> angles[] = {{0.f, 0.f},       {360.f, 360.f}, {720.f, 360.f},   {370.f, 10.f},
                                          {-10.f, 350.f},   {-720.f, 0.f},  {1e30f, std::fmod(1e30f, 360.f)}, {-1e30f, 360.f - std::fmod(1e30f, 360.f)},
                                          {123456789.f, std::fmod(123456789.f, 360.f)}};
    for (const auto& [given, kept] : angles) {
        const f32 wrapped = GMapCloudNode::wrapAngle(given);
        EXPECT_GE(wrapped, 0.f) << given;
        EXPECT_LE(wrapped, 360.f) << given;
        EXPECT_NEAR(wrapped, kept, 1e-3) << given;
    }
    // NaN fails every comparison, so a range check alone would let it through; it has to come back
    // as 0.
    EXPECT_EQ(GMapCloudNode::wrapAngle(std::nanf("")), 0.f);

    RefPtr<GMapCloudNode> cloud(new GMapCloudNode(ContentId(), nullptr, nullptr));
    EXPECT_FALSE(cloud->update(30)) << "without its sprite it has nothing to move";
    SpriteNode* sprite = addChild<SpriteNode>(cloud.get(), "Cloud");
    cloud->onLoaded();
    cloud->setEllipseSize(40.f, 20.f);
    cloud->setAngularVelocity(90.f);
    // The cloud needs a parent to keep moving, as the last check of this test shows.
    RefPtr<BaseNode> holder(new BaseNode(ContentId(), nullptr, nullptr));
    holder->addChild(cloud.get());
    // Ten steps of 100 ms at 90 degrees a second make 90 degrees, so X is 40 * cos 90 = 0 and Y is
    // 20 * sin 90 = 20.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(cloud->update(100));
    EXPECT_NEAR(sprite->getPosition().X, 0.f, 1e-3);
    EXPECT_NEAR(sprite->getPosition().Y, 20.f, 1e-3) << "a quarter turn in a second";
    // Another 3 seconds add 270 degrees. The full turn stays at 360 instead of starting over at 0,
    // and the sprite is back at X = 40.
    for (int i = 0; i < 30; ++i)
        cloud->update(100);
    EXPECT_NEAR(cloud->getAngle(), 360.f, 1e-3);
    EXPECT_NEAR(sprite->getPosition().X, 40.f, 1e-3);

    // A scene file's huge angle is brought in range at once.
    BaseNode* map = holder.get();
    cloud->setAngle(3e9f);
    // Without velocity the update adds nothing to the angle, so the check below sees the wrapping
    // of 3e9f alone.
    cloud->setAngularVelocity(0.f);
    EXPECT_TRUE(cloud->update(30));
    EXPECT_LE(cloud->getAngle(), 360.f);
    // Once its map has let it go, it stops.
    map->removeChild(cloud.get());
    EXPECT_FALSE(cloud->update(30)) << "a cloud without its map leaves the timers";
}
