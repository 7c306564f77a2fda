#pragma once
// KeyFrame: the animator item that moves reflected properties of its target
// node through a list of keys over time: positions, scales, colours, frames,
// any property the target's class publishes. The template (a Properties
// collection) names the animated properties and their kinds, in order;
// during playback its values are the working values handed to the target,
// so they hold the values last applied. Each key holds one value per
// template entry, the length t (ms) of the segment that leads to it from the
// previous key (key 0's t counts only in getTime and getDuration), an
// optional jump g to another key, where playback continues once this key is
// reached (a jump back makes a loop), and the curve i of its segment: -1
// hold (the previous key's values until this key, then this key's at once),
// 0 linear, 1 to 30 the easing curves of Easing.h.
//
// As a timeline item it is called by its timer manager every Period ms (20
// by default) and reports its end, or its first loop, to its Animator; a
// looping KeyFrame goes on playing until it is stopped. As a start or end
// item it only sets the values of its start time. TimeShift (ms) is where
// start (0) begins: a negative TimeShift starts at a random point of the
// animation.
//
// A jump to an index at or past the last key ends the animation like the
// last key; a jump below 0 other than -1 is no jump. A loop whose segments
// take no time cannot advance: playback stays at the key it jumps to (and
// says so once in the log), instead of running round it for ever.
//
// Copies of a key share their value objects. In a scene file:
//   <Animator Type="KeyFrame" Name="Move" Period="20" TimeShift="0">
//       <Properties> <vector3d Name="Position" Value="0;0;0" /> </Properties>
//       <KeyFrame t="0" Value0="0;0;0" />
//       <KeyFrame t="500" g="0" i="3" Value0="100;0;0" />
//   </Animator>

#include "engine/core/Properties.h"
#include "engine/scene/AnimatorItem.h"

namespace engine {

struct KeyFrameKey {
    core::array<RefPtr<CPropertyData>> values;
    u32 t = 0;
    s32 g = -1;
    s32 i = -1;
};

class KeyFrame : public ClassIdentity<KeyFrame, Base> {
public:
    static constexpr u32 TYPE_ID = EAIT_KEY_FRAME;
    static constexpr char CLASS_NAME[] = "KeyFrame";

    KeyFrame();
    ~KeyFrame() override;

    void setTarget(BaseNode* node) override;
    void start(f32 timeMs, bool apply) override;
    // segmentTime plus the t of keys 0 to the current key.
    f32 getTime() const override;
    // The sum of every key's t.
    s32 getDuration() const override;
    bool stop(bool jumpToEnd, bool notify) override;
    void readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                 const core::stringw& elementName) override;
    void writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName) override;
    Base* clone(BaseNode* node, SceneManager* sceneManager) override;
    bool update(u32 elapsedMs) override;

    // Open to code that holds the item (for example to retarget a move);
    // setTarget maps the template to the target's properties again.
    // The keys are shared with the item's clones until one is changed: the
    // non-const form gives this item a list of its own first.
    core::array<KeyFrameKey>& getKeys();
    const core::array<KeyFrameKey>& getKeys() const { return keyList->keys; }
    const Properties* getTemplate() const { return properties.get(); }
    void setTemplate(Properties* collection)
    {
        noteChanged();
        properties = RefPtr<Properties>::share(collection);
        workingValuesShared = false;
    }
    s32 getCurrentKey() const { return currentKey; }
    f32 getSegmentTime() const { return segmentTime; }
    s32 getTimeShift() const { return timeShift; }
    void setTimeShift(s32 shiftMs)
    {
        noteChanged();
        timeShift = shiftMs;
    }
    void setPeriod(u32 periodMs)
    {
        noteChanged();
        Base::setPeriod(periodMs);
    }

    // On by default: the common kinds (int, float, color, vector2d,
    // vector3d) interpolate through their typed forms, the same arithmetic
    // without the values' virtual calls. Off, every value takes its own
    // interpolate (for tests that compare the two).
    static void setTypedInterpolation(bool on);

private:
    struct KeyList : ReferenceCounted {
        core::array<KeyFrameKey> keys;
    };

    // Moves key index k and the time s since it through the keys that s
    // covers, following jumps; true when a jump went back (a loop).
    bool advance(s32& k, f32& s);
    void applyKey(s32 k);
    void interpolateAt(s32 k, u32 elapsedInSegment);
    void setTargetProperty(u32 entry, const RefPtr<CPropertyData>& value);
    // The kinds that setTypedInterpolation covers; false for any other
    // kind (changed left as it is).
    static bool interpolateTyped(const CPropertyData& a, const CPropertyData& b, CPropertyData& out, f32 progress,
                                 EasingFunction ease, bool& changed);
    // The working values, this item's own before it writes to them.
    Properties* ownWorkingValues();

    core::array<s32> propertyMap;
    // The property table of the target's class, taken when it is bound.
    const PropertyTable* targetTable = nullptr;
    RefPtr<KeyList> keyList;
    s32 currentKey = 0;
    f32 segmentTime = 0.f;
    RefPtr<Properties> properties;
    // The working values are still shared with the item this was cloned
    // from (or with its clones): the first write copies them.
    bool workingValuesShared = false;
    s32 timeShift = 0;
    bool reportedTimelessLoop = false;
};

} // namespace engine
