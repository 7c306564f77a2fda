#include "engine/core/DeviceEvents.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// A small family in which one concrete event is the parent kind of another.
class CEventTestBase : public EventType<CEvent, 54, EET_NODE> {
public:
    explicit CEventTestBase(s32 eventValue) : EventType(EEC_NODE), value(eventValue) {}
    s32 getValue() const { return value; }

private:
    s32 value;
};

class CEventTestChild : public EventType<CEventTestBase, 55> {
public:
    using EventType::EventType;
};

struct KindCase {
    const char* name;
    RefPtr<CEvent> event;
    u32 typeId;
    u32 category;
    std::vector<u32> accepted;
    std::vector<u32> rejected;
};

} // namespace

TEST(CEvent, AnswersTypeIdCategoryAndKinds)
{
    const KindCase cases[] = {
        {"video driver releasing", RefPtr<CEvent>(new CEventDeviceVideoDriverReleasing()), 10, 1, {10, 1, 0}, {2, 11}},
        {"display mode changed", RefPtr<CEvent>(new CEventDeviceDisplayModeChanged(32, 1024, 768)), 14, 1,
         {14, 1, 0}, {2, 3}},
        {"update", RefPtr<CEvent>(new CEventSystemFlowUpdate(10)), 17, 2, {17, 2, 0}, {1, 18, 3}},
        {"close request", RefPtr<CEvent>(new CEventSystemFlowCloseRequest()), 22, 2, {22, 2, 0}, {1, 23}},
        {"mouse move", RefPtr<CEvent>(new CEventInputMouseMove(1, 2)), 24, 8, {24, 5, 3, 0}, {8, 4, 25}},
        {"right button down", RefPtr<CEvent>(new CEventInputMouseRightButtonDown(1, 2)), 26, 8, {26, 5, 3, 0},
         {25, 8, 27}},
        {"middle button up", RefPtr<CEvent>(new CEventInputMouseMiddleButtonUp(1, 2)), 30, 8, {30, 5, 3, 0},
         {27, 28}},
        {"wheel", RefPtr<CEvent>(new CEventInputMouseWheel(1, 2, 1.0f)), 34, 8, {34, 5, 3, 0}, {8}},
        {"key down", RefPtr<CEvent>(new CEventInputKeyDown(L'a', 65, false, false, false)), 35, 4, {35, 4, 3, 0},
         {8, 5, 36}},
        {"key up", RefPtr<CEvent>(new CEventInputKeyUp(0, 16, true, false, false)), 36, 4, {36, 4, 3, 0}, {35, 5}},
        {"derived concrete event", RefPtr<CEvent>(new CEventTestChild(7)), 55, 32, {55, 54, 8, 0}, {56, 32, 5}},
    };
    for (const KindCase& c : cases) {
        EXPECT_EQ(c.event->getTypeId(), c.typeId) << c.name << ": type id";
        EXPECT_EQ(c.event->getCategory(), c.category) << c.name << ": category bit";
        EXPECT_EQ(c.event->getReferenceCount(), 1) << c.name << ": created with count 1";
        EXPECT_EQ(c.event->getClassName(), core::stringw(L"#thisClassName")) << c.name << ": shared class name";
        for (u32 id : c.accepted)
            EXPECT_TRUE(c.event->isKindOf(id)) << c.name << " is of kind " << id;
        for (u32 id : c.rejected)
            EXPECT_FALSE(c.event->isKindOf(id)) << c.name << " is not of kind " << id;
    }
}

TEST(CEvent, ConcreteClassesExposeTheirTypeIdStatically)
{
    EXPECT_EQ(CEventSystemFlowUpdate::TYPE_ID, 17u) << "the update event's class id is 17";
    EXPECT_EQ(CEventInputMouseLeftButtonDown::TYPE_ID, 25u) << "left button down is 25";
    EXPECT_EQ(CEventInputMouseLeftButtonUp::TYPE_ID, 28u) << "left button up is 28";
    EXPECT_EQ(CEventTestChild::TYPE_ID, 55u) << "a derived event has its own id";
    CEventTestChild child(9);
    EXPECT_EQ(child.getValue(), 9) << "a derived event keeps its parent's payload";
}

TEST(CEvent, CarriesPayloads)
{
    CEventInputKeyDown noCharacter(0, 0x70, false, true, false);
    EXPECT_EQ(noCharacter.getCharacter(), 0) << "a key that gives no character carries character 0";
    EXPECT_EQ(noCharacter.getVirtualKey(), 0x70) << "the virtual key is kept";
    EXPECT_TRUE(noCharacter.isCtrlDown()) << "modifier flags are kept";
    EXPECT_FALSE(noCharacter.isShiftDown() || noCharacter.isAltDown()) << "unset modifiers stay unset";

    CEventInputKeyUp highCharacter(0xE9, 0xDE, true, false, true);
    EXPECT_EQ(highCharacter.getCharacter(), 0xE9) << "characters above 0x7F are not sign-extended";

    CEventInputMouseWheel towardsUser(10, -3, -1.0f);
    EXPECT_EQ(towardsUser.getDelta(), -1.0f) << "one notch towards the user is -1";
    EXPECT_EQ(towardsUser.getX(), 10) << "wheel x";
    EXPECT_EQ(towardsUser.getY(), -3) << "wheel y may lie outside the client area";

    CEventDeviceDisplayModeChanged mode(16, 800, 600);
    EXPECT_EQ(mode.getDepth(), 16u) << "depth";
    EXPECT_EQ(mode.getWidth(), 800u) << "width";
    EXPECT_EQ(mode.getHeight(), 600u) << "height";

    CEventSystemFlowApplicationActivated activated(true);
    EXPECT_TRUE(activated.isActive()) << "the activation flag is kept";
    CEventSystemFlowUpdate update(200);
    EXPECT_EQ(update.getElapsed(), 200u) << "the update carries its milliseconds";

    const CEventInputMouseButtonDown& anyButton = CEventInputMouseMiddleButtonDown(4, 5);
    EXPECT_EQ(anyButton.getX(), 4) << "every button-down event is a CEventInputMouseButtonDown";
}
