// The counter text: its ticks on the scene's timer manager, starting and
// stopping, the display modes, and how saving, loading and copying treat a
// started count.

#include "game/nodes/GCounterTextNode.h"

#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/scene/SceneNode.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;
using namespace enginetest;

namespace {

// Narrows each wide character by a plain cast, which is enough for the ASCII digits, signs and
// letters shown in these tests.
std::string textOf(const GCounterTextNode* node)
{
    std::string text;
    for (u32 i = 0; i < node->getText().size(); ++i)
        text += char(node->getText()[i]);
    return text;
}

// A counter in a scene with a timer manager of its own; render runs the
// scene's render pass, which attaches a started count.
struct CountingScene {
    // The scene and this struct each hold the counter, so the tests can read it whatever the scene
    // does with it.
    CountingScene() : counter(new GCounterTextNode(ContentId(), nullptr, nullptr)) { scene.add(counter.get()); }
    void render()
    {
        RenderList items;
        scene.scene->render(items);
    }
    // The texts after each of count ticks of 30 ms.
    std::vector<std::string> ticks(u32 count)
    {
        std::vector<std::string> texts;
        for (u32 i = 0; i < count; ++i) {
            // A tick moves the text just for a counter that an earlier render attached to this
            // timer manager. Without that render the ticks pass it by.
            scene.timers->update(30);
            texts.push_back(textOf(counter.get()));
        }
        return texts;
    }
    TestScene scene;
    RefPtr<GCounterTextNode> counter;
};

} // namespace

TEST(GCounterTextNode, CountsEveryThirtyMillisecondsFromStartToEndAndStops)
{
    struct Case {
        s32 start, end, time;
        std::vector<std::string> firstTicks; // shown at the start, then tick by tick
        const char* why;
    };
    // A value is start + (end - start) * elapsed / time with the fraction dropped, so 0 to 10 in
    // 100 ms shows 3, 6 and 9, and 120 ms is past the end. In the last row the difference,
    // 4,294,967,295, does not fit an s32. A thousandth of it added to the start gives
    // -2,143,188,680.705, shown without its fraction.
    const Case cases[] = {
        {0, 100, 1000, {"0", "3", "6", "9"}, "up by 3 every 30 ms"},
        {100, 0, 1000, {"100", "97", "94"}, "down as well"},
        {0, 10, 100, {"0", "3", "6", "9", "10"}, "the tick past the time shows the end"},
        {-5, 5, 60, {"-5", "0", "5", "5"}, "through zero, the end kept"},
        {7, 1000000, 0, {"1,000,000", "1,000,000"}, "no time shows the end at once"},
        {7, 42, -50, {"42", "42"}, "nor does a negative time"},
        {-2147483647 - 1, 2147483647, 30000, {"-2,147,483,648", "-2,143,188,680"}, "the whole int range"},
    };
    for (const Case& c : cases) {
        CountingScene f;
        f.counter->setStartValue(c.start);
        f.counter->setEndValue(c.end);
        f.counter->setCountingTime(c.time);
        // The values have to be set before the start, because the start itself writes the first
        // text.
        f.counter->setStartCounting(true);
        // Read before any render or tick: the start value, or the end value when the time is 0 or
        // less, must already be there.
        std::vector<std::string> shown{textOf(f.counter.get())};
        f.render();
        // The first entry was shown by the start, so one tick fewer than there are entries is run.
        const std::vector<std::string> more = f.ticks(u32(c.firstTicks.size() - 1));
        shown.insert(shown.end(), more.begin(), more.end());
        EXPECT_EQ(shown, c.firstTicks) << c.why;
    }

    // Nothing is set here, so this count runs on the defaults, 0 to 100 in 1000 ms.
    CountingScene f;
    f.counter->setStartCounting(true);
    f.render();
    // 36 ticks are 1080 ms, two more than the count needs, which gives it time to detach. Index 32
    // is the 33rd tick, at 990 ms.
    const std::vector<std::string> all = f.ticks(36);
    EXPECT_EQ(all[32], "99") << "at 990 ms";
    EXPECT_EQ(all[33], "100") << "at the tick that passes 1000 ms";
    EXPECT_FALSE(f.counter->isCounting());
    EXPECT_FALSE(f.counter->isStartCounting());
    EXPECT_EQ(f.counter->getTimerManager(), nullptr) << "detached at the tick after the end";
}

TEST(GCounterTextNode, StartsOnlyWhenNotCountingAndStopsWhereItIs)
{
    CountingScene f;
    f.counter->setStartCounting(true);
    f.render();
    f.ticks(10);
    f.counter->setEndValue(200);
    f.counter->setStartCounting(true);
    // After 11 ticks, 330 ms, the count stands at 200 * 0.33 = 66. A restart would show 6 here.
    // The end value is read on each tick, so a change takes effect in the middle of a count.
    EXPECT_EQ(f.ticks(1)[0], "66") << "a second start does not restart: the count runs on to the new end";
    f.counter->setStartCounting(false);
    // Stopping also takes the counter off the timer manager, so later ticks cannot change its
    // text.
    EXPECT_EQ(f.ticks(2), (std::vector<std::string>{"66", "66"})) << "stopped, the text keeps the last value";
    EXPECT_EQ(f.counter->getTimerManager(), nullptr);
    f.counter->setStartCounting(true);
    // No render has run since the new start, so this text comes from the start itself.
    EXPECT_EQ(textOf(f.counter.get()), "0") << "a new start shows the start value at once";
}

TEST(GCounterTextNode, CountsOnlyOnceItsAncestorsAreShown)
{
    CountingScene f;
    RefPtr<BaseNode> parent(new BaseNode(ContentId(), nullptr, nullptr));
    f.scene.add(parent.get());
    // The two counters differ in what is hidden: this one is visible under a hidden parent, while
    // the other is itself hidden under the visible scene.
    RefPtr<GCounterTextNode> hidden(new GCounterTextNode(ContentId(), parent.get(), nullptr));
    parent->setVisible(false);
    hidden->setStartCounting(true);
    f.counter->setVisible(false);
    f.counter->setStartCounting(true);
    f.render();
    f.ticks(3);
    EXPECT_EQ(textOf(hidden.get()), "0") << "under a hidden parent the start value stays";
    EXPECT_EQ(hidden->getTimerManager(), nullptr);
    // Three ticks of 30 ms give 9, so the counter's own visibility does not hold it back. What
    // decides is whether the render pass finds its ancestors shown.
    EXPECT_EQ(textOf(f.counter.get()), "9") << "a hidden node under a shown parent counts";
    parent->setVisible(true);
    // This one render attaches the waiting counter. Its time runs from here and not from the start
    // call, so the two ticks below give 6 and the three earlier ones do not count.
    f.render();
    parent->setVisible(false);
    f.ticks(2);
    EXPECT_EQ(textOf(hidden.get()), "6") << "once attached it counts on while hidden";
}

TEST(GCounterTextNode, ShowsGroupedNumbersMoneyAndMinutes)
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    ASSERT_NE(dictionary, nullptr);
    // The pattern for money: "#p" is replaced by the grouped number, so 25000 becomes "$25,000".
    dictionary->setText("MoneyDollar", L"$#p");
    struct Case {
        s32 mode;
        s32 value;
        const char* text;
    };
    // Mode 0 groups digits, and -123 shows that the sign does not bring in a delimiter. Mode 1 is
    // money. Mode 2 takes milliseconds, so 65000 is 65 seconds, "01:05". An unknown mode such as 7
    // leaves the text alone.
    const Case cases[] = {
        {0, 1234567, "1,234,567"}, {0, -1234, "-1,234"}, {0, -123, "-123"}, {0, 0, "0"},
        {1, 25000, "$25,000"},     {2, 65000, "01:05"},  {2, 3599000, "59:59"}, {7, 5, "before"},
    };
    for (const Case& c : cases) {
        RefPtr<GCounterTextNode> node(new GCounterTextNode(ContentId(), nullptr, nullptr));
        // A known text beforehand lets the last row show that nothing was written.
        node->setText(L"before");
        node->setValueDisplayMode(c.mode);
        node->showValue(c.value);
        EXPECT_EQ(textOf(node.get()), c.text) << "mode " << c.mode << ", value " << c.value;
    }
    setThousandsDelimiter(L'.');
    RefPtr<GCounterTextNode> node(new GCounterTextNode(ContentId(), nullptr, nullptr));
    node->showValue(1234567);
    // The delimiter is shared by the whole game, so the comma is put back for the tests that
    // follow. The node keeps its text, as it was formatted when the value was shown.
    setThousandsDelimiter(L',');
    EXPECT_EQ(textOf(node.get()), "1.234.567") << "the game's delimiter";
}

TEST(GCounterTextNode, AStartedCountIsNeverSavedLoadedOrCopiedAsRunning)
{
    CountingScene f;
    f.counter->setStartValue(10);
    f.counter->setEndValue(20);
    f.counter->setCountingTime(300);
    f.counter->setValueDisplayMode(2);
    // The count has to be running while it is saved, as the elapsed 60 ms and the true flag are
    // what the checks look for.
    f.counter->setStartCounting(true);
    f.render();
    f.ticks(2);

    RefPtr<Properties> saved(new Properties());
    f.counter->saveProperties(saved.get());
    // A negative index means that the key is absent. Leaving out a true flag keeps a loaded
    // counter from looking started while no count runs.
    EXPECT_LT(saved->findIndex("StartCounting"), 0) << "a true StartCounting is never written";
    EXPECT_EQ(saved->getInt("LifeTime"), 60);
    EXPECT_EQ(saved->getInt("CountingTime"), 300);
    f.counter->setStartCounting(false);
    RefPtr<Properties> stopped(new Properties());
    f.counter->saveProperties(stopped.get());
    EXPECT_GE(stopped->findIndex("StartCounting"), 0) << "false is";
    RefPtr<GCounterTextNode> plain(new GCounterTextNode(ContentId(), nullptr, nullptr));
    RefPtr<Properties> defaults(new Properties());
    // A fresh node shows which keys are left out at their defaults, among them an elapsed time of
    // 0.
    plain->saveProperties(defaults.get());
    EXPECT_LT(defaults->findIndex("StartValue"), 0);
    EXPECT_LT(defaults->findIndex("LifeTime"), 0);

    // A file that says StartCounting true (as no save does) stores the flag
    // without a count; a later start still starts.
    RefPtr<Properties> file(new Properties());
    file->addBool("StartCounting", true);
    file->addInt("EndValue", 50);
    file->addInt("StartValue", 5);
    CountingScene loaded;
    loaded.counter->setText(L"as it was");
    loaded.counter->loadProperties(file.get());
    // Two separate states: the stored flag, which loading sets, and the running count, which just
    // a start call sets.
    EXPECT_TRUE(loaded.counter->isStartCounting());
    EXPECT_FALSE(loaded.counter->isCounting());
    EXPECT_EQ(textOf(loaded.counter.get()), "as it was") << "loading changes no text";
    loaded.render();
    // The render and tick prove that the loaded flag alone neither attaches the counter nor
    // touches its text.
    EXPECT_EQ(loaded.ticks(1)[0], "as it was");
    // A start is ignored while a count runs, not while the flag is set. If the flag decided, this
    // call would do nothing and the counter could not be started.
    loaded.counter->setStartCounting(true);
    EXPECT_TRUE(loaded.counter->isCounting()) << "a start after loading starts";
    EXPECT_EQ(textOf(loaded.counter.get()), "5");

    RefPtr<BaseNode> copy(loaded.counter->clone(nullptr, nullptr));
    GCounterTextNode* counterCopy = nodeCast<GCounterTextNode>(copy.get());
    ASSERT_NE(counterCopy, nullptr);
    // The copy takes over the flag and the values but not the running state, so it needs a start
    // call of its own, just like a loaded counter.
    EXPECT_TRUE(counterCopy->isStartCounting());
    EXPECT_FALSE(counterCopy->isCounting()) << "a copy does not run";
    EXPECT_EQ(counterCopy->getEndValue(), 50);
    counterCopy->setStartCounting(true);
    EXPECT_TRUE(counterCopy->isCounting()) << "and starts when told to";

    // The key is present but holds a string, which sets the end value to 0. The start value is
    // missing from these properties and so keeps its 5.
    RefPtr<Properties> wrong(new Properties());
    wrong->addString("EndValue", "many");
    loaded.counter->loadProperties(wrong.get());
    EXPECT_EQ(loaded.counter->getEndValue(), 0) << "a value of another kind gives 0";
    EXPECT_EQ(loaded.counter->getStartValue(), 5) << "an absent key leaves the field";
}
