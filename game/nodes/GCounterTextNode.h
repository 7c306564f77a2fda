#pragma once
// GCounterTextNode: a text that shows a whole number and, once started,
// runs it from StartValue to EndValue over CountingTime ms, every 30 ms of
// the timer manager of the scene it belongs to. The HUD, the panels and the
// headquarters set the two values and start it with setStartCounting(true).
//
// The count joins the scene's timer manager at the first render pass after
// the start, that is once all ancestors are visible (the node itself may be
// hidden), and goes on while they are hidden afterwards. Each tick shows
// StartValue + (EndValue - StartValue) x elapsed / CountingTime, truncated
// toward zero; the tick that passes CountingTime shows EndValue and ends the
// count. A CountingTime of 0 or less shows EndValue at once.
//
// setStartCounting(true) while a count runs changes nothing (a moving
// target only moves EndValue); at any other time it starts a new count from
// StartValue, also on a node whose StartCounting came true from a file or a
// copy: loading and copying store the flag but never start a count.
//
// ValueDisplayMode: 0 the number grouped by the game's thousands delimiter,
// 1 that number inside the dictionary text "MoneyDollar" (the text stays
// as it is while no dictionary is loaded), 2 the number as milliseconds
// written "MM:SS"; any other mode leaves the text alone.
//
// Reflected properties (after TextNode's): "StartValue" (0), "EndValue"
// (100), "CountingTime" (1000), "StartCounting" (false; saved only as
// false, so a saved counter never comes back started), "LifeTime" (the ms
// counted so far, 0) and "ValueDisplayMode" (0). Class name
// "GCounterTextNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/TextNode.h"

namespace game {

class GCounterTextNode : public NodeClass<GCounterTextNode, TextNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_COUNTER_TEXT_NODE;
    static constexpr char CLASS_NAME[] = "GCounterTextNode";

    enum EDisplayMode : s32 {
        EDM_GROUPED = 0,
        EDM_MONEY = 1,
        EDM_MIN_SEC = 2,
    };

    GCounterTextNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GCounterTextNode() override;

    // TextNode's, then joins the scene's timer manager while counting.
    void render(RenderList& renderList) override;
    // One tick of the count; false once it has ended (detaches).
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    void setStartCounting(bool start);
    bool isStartCounting() const { return startCounting; }
    bool isCounting() const { return counting; }

    s32 getStartValue() const { return startValue; }
    void setStartValue(s32 value) { startValue = value; }
    s32 getEndValue() const { return endValue; }
    void setEndValue(s32 value) { endValue = value; }
    s32 getCountingTime() const { return countingTime; }
    void setCountingTime(s32 ms) { countingTime = ms; }
    s32 getValueDisplayMode() const { return valueDisplayMode; }
    void setValueDisplayMode(s32 mode) { valueDisplayMode = mode; }
    s32 getElapsed() const { return elapsed; }

    // Shows value in the display mode.
    void showValue(s32 value);

private:
    s32 startValue = 0;
    s32 endValue = 100;
    s32 countingTime = 1000;
    bool startCounting = false;
    bool counting = false;
    s32 valueDisplayMode = EDM_GROUPED;
    s32 elapsed = 0;
};

} // namespace game
