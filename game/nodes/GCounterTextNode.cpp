/*
 * Runs a displayed number from one value to another on timer ticks. setStartCounting begins the
 * count and shows the first value, render attaches the counting node to its scene's timer manager,
 * and update advances the elapsed time and shows the value for it. The flag counting alone decides
 * whether render and update act; startCounting is the stored property, which can be true with no
 * count running.
 */
#include "game/nodes/GCounterTextNode.h"

#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"

namespace game {

GCounterTextNode::GCounterTextNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = 30;
}

GCounterTextNode::~GCounterTextNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GCounterTextNode::getClassPropertyTable()
{
    // StartCounting's default is true so that only false is ever written; a
    // file or a copy sets the flag alone, without starting the count.
    static const PropertyTable table =
        PropertyTable::derivedFrom(TextNode::getClassPropertyTable())
            .add<&GCounterTextNode::startValue>("StartValue", 0)
            .add<&GCounterTextNode::endValue>("EndValue", 100)
            .add<&GCounterTextNode::countingTime>("CountingTime", 1000)
            .add<&GCounterTextNode::setStartCounting, &GCounterTextNode::startCounting>("StartCounting", true)
            .loadedThrough<&GCounterTextNode::startCounting>()
            .add<&GCounterTextNode::elapsed>("LifeTime", 0)
            .add<&GCounterTextNode::valueDisplayMode>("ValueDisplayMode", s32(EDM_GROUPED));
    return table;
}

void GCounterTextNode::setStartCounting(bool start)
{
    if (!start) {
        counting = false;
        startCounting = false;
        return;
    }
    if (counting)
        return;
    elapsed = 0;
    if (countingTime <= 0) {
        startCounting = false;
        showValue(endValue);
        return;
    }
    startCounting = true;
    counting = true;
    showValue(startValue);
}

void GCounterTextNode::render(RenderList& renderList)
{
    TextNode::render(renderList);
    if (!counting)
        return;
    if (TimerManager* timers = getSceneTimerManager()) {
        // Joined only when the manager differs, so repeated renders leave a running timer alone
        // and a node moved to another scene changes over.
        if (getTimerManager() != timers)
            setTimerManager(timers);
    }
}

bool GCounterTextNode::update(u32 elapsedMs)
{
    if (!counting)
        return false;
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // Summed in 64 bits because elapsedMs is unsigned and may exceed the s32 range. With 30 ms
    // ticks and a CountingTime of 1000, the 33rd tick reaches 990 and the 34th, at 1020, ends the
    // count.
    const s64 total = s64(elapsed) + s64(elapsedMs);
    if (countingTime <= 0 || total > countingTime) {
        elapsed = countingTime > 0 ? countingTime : 0;
        counting = false;
        startCounting = false;
        showValue(endValue);
        // Still true: the next tick finds counting false and returns false, unless a new count has
        // been started by then.
        return true;
    }
    elapsed = s32(total);
    // The difference of two s32 values can overflow s32, but f64 holds it exactly.
    const f64 span = f64(endValue) - f64(startValue);
    showValue(truncateToS32(f64(startValue) + span * f64(elapsed) / f64(countingTime)));
    return true;
}

void GCounterTextNode::showValue(s32 value)
{
    switch (valueDisplayMode) {
    case EDM_GROUPED:
        setText(formatNumberGrouped(value, getThousandsDelimiter()));
        break;
    case EDM_MONEY:
        if (const Dictionary* dictionary = EngineServices::getInstance()->getDictionary())
            setText(dictionary->format("MoneyDollar", formatNumberGrouped(value, getThousandsDelimiter()), L"", L"",
                                       L""));
        break;
    case EDM_MIN_SEC:
        setText(formatTimeMinSec(static_cast<u32>(value)));
        break;
    default:
        break;
    }
}

} // namespace game
