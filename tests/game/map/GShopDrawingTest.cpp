// What the shop asks of the game around it while it is shown: after a list
// has scrolled, the pointer is sent away and back through the device's
// input, so that the hover follows the rows that moved under it.

#include "tests/game/map/MapTestGame.h"

#include "game/map/GShopScene.h"

#include "engine/core/DeviceEvents.h"
#include "engine/scene/ListNode.h"

using namespace maptest;

namespace {

// The map's game with a cursor, recording the input it is given.
class PointerGame : public MapTestGame {
public:
    bool getCursorPosition(core::vector2di& position) const override
    {
        if (!hasCursor)
            return false;
        position = cursor;
        return true;
    }
    void postInputEvent(CEvent* event) override
    {
        ASSERT_TRUE(event && event->getTypeId() == CEventInputMouseMove::TYPE_ID);
        const CEventInputMouseMove* move = static_cast<const CEventInputMouseMove*>(event);
        moves.push_back(std::to_string(move->getX()) + "," + std::to_string(move->getY()));
    }

    bool hasCursor = true;
    core::vector2di cursor{412, 230};
    std::vector<std::string> moves;
};

} // namespace

TEST(GShopSceneScrolling, AScrolledListSendsThePointerAwayAndBackToTheCursor)
{
    struct Case {
        bool cursor;
        std::vector<std::string> moves;
    };
    for (const Case& c : {Case{true, {"-1000,-1000", "412,230"}}, Case{false, {"-1000,-1000"}}}) {
        SCOPED_TRACE(c.cursor ? "with a cursor" : "without a cursor");
        PointerGame game;
        game.hasCursor = c.cursor;
        RefPtr<GShopScene> shop(new GShopScene(ContentId(), nullptr, nullptr));
        shop->setGameContext(&game);
        BaseNode* scene = addChild<BaseNode>(shop.get(), "Scene");
        ListNode* list = addChild<ListNode>(scene, "UpgradeButtonsList");
        shop->onLoaded();
        RefPtr<CEventValueChanged> scrolled(new CEventValueChanged(list));
        EXPECT_TRUE(shop->onValueChanged(scrolled.get()));
        EXPECT_EQ(game.moves, c.moves);
        shop->setGameContext(nullptr);
    }
}
