// The pool of reusable events: a free slot is rebuilt for the next send, a
// held event keeps its slot and its payload, nested sends each get their
// own event, and sends nested deeper than the slots get plain new events.

#include "engine/core/EventPool.h"

#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

class CEventPoolTest : public EventType<CEvent, 56, EET_NODE> {
public:
    explicit CEventPoolTest(s32 eventValue) : EventType(EEC_NODE), value(eventValue) {}
    s32 getValue() const { return value; }

private:
    s32 value;
};

} // namespace

TEST(EventPool, ReusesAFreeEventAndNeverOneThatIsHeld)
{
    static EventPool<CEventPoolTest, 2> pool;
    CEventPoolTest* first = nullptr;
    {
        const RefPtr<CEventPoolTest> event = pool.take(1);
        first = event.get();
        EXPECT_EQ(event->getReferenceCount(), 2) << "the pool's reference and the sender's";
    }
    {
        const RefPtr<CEventPoolTest> again = pool.take(2);
        EXPECT_EQ(again.get(), first) << "a sent event is free again";
        EXPECT_EQ(again->getValue(), 2) << "and carries the new payload";
        EXPECT_EQ(again->getReferenceCount(), 2);
    }

    // A receiver keeps the next one, as a posting queue would.
    RefPtr<CEventPoolTest> kept = pool.take(3);
    const RefPtr<CEventPoolTest> other = pool.take(4);
    EXPECT_NE(other.get(), kept.get()) << "a held event keeps its slot";
    {
        const RefPtr<CEventPoolTest> beyond = pool.take(5);
        EXPECT_NE(beyond.get(), kept.get());
        EXPECT_NE(beyond.get(), other.get());
        EXPECT_EQ(beyond->getReferenceCount(), 1) << "with every slot busy the event is a plain new one";
    }
    EXPECT_EQ(kept->getValue(), 3) << "the held event's payload is left alone";
    EXPECT_EQ(other->getValue(), 4);
    kept = nullptr;
    const RefPtr<CEventPoolTest> reused = pool.take(6);
    EXPECT_EQ(reused->getValue(), 6);
    EXPECT_EQ(reused.get(), first) << "released, the slot serves again";
}
