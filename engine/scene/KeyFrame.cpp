// KeyFrame: identity; target and start; advancing, applying and
// interpolating; the update; reading, writing and cloning.

#include "engine/scene/KeyFrame.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneXml.h"

#include <cmath>

namespace engine {

namespace {

const u32 DefaultPeriod = 20;
const s32 LastCurve = 30;

bool typedInterpolation = true;

// The value's own interpolate or interpolateEased, minus its virtual call
// and kind checks (the caller has checked the kinds): ease null for the
// linear curve and for a curve the easings do not know.
template <class Kind>
bool interpolateAs(const CPropertyData& a, const CPropertyData& b, CPropertyData& out, f32 progress,
                   EasingFunction ease)
{
    const Kind& from = static_cast<const Kind&>(a);
    const Kind& to = static_cast<const Kind&>(b);
    Kind& result = static_cast<Kind&>(out);
    return ease ? from.easeTo(to, result, progress, ease) : from.interpolateTo(to, result, progress);
}

// A time in ms as a whole number of ms for the interpolation: negative
// times (a negative shift with nothing to shift over) count as 0.
u32 wholeMs(f32 time)
{
    if (!(time > 0.f))
        return 0;
    if (time >= 4294967295.f)
        return 0xFFFFFFFFu;
    return static_cast<u32>(time);
}

s32 reportedMs(f32 time)
{
    if (!(time > -2147483648.f))
        return time != time ? 0 : -2147483647 - 1;
    if (time >= 2147483647.f)
        return 2147483647;
    return static_cast<s32>(time);
}

core::stringw decimal(s32 value)
{
    return core::stringw(value);
}

// The attribute of a key's value at index in the collection: "Value0",
// "Value1", ...; each made once.
const core::stringw& valueAttribute(u32 index)
{
    static core::array<core::stringw> names;
    while (names.size() <= index)
        names.push_back(core::stringw(L"Value") + decimal(s32(names.size())));
    return names[index];
}

} // namespace

// ---- Identity ----------------------------------------------------------------

KeyFrame::KeyFrame() : keyList(new KeyList())
{
    setPeriod(DefaultPeriod);
}

KeyFrame::~KeyFrame() = default;

core::array<KeyFrameKey>& KeyFrame::getKeys()
{
    noteChanged();
    if (keyList->getReferenceCount() > 1) {
        RefPtr<KeyList> own(new KeyList());
        own->keys = keyList->keys;
        keyList = own;
    }
    return keyList->keys;
}

// ---- Target and start ---------------------------------------------------------

void KeyFrame::setTypedInterpolation(bool on)
{
    typedInterpolation = on;
}

void KeyFrame::setTarget(BaseNode* node)
{
    Base::setTarget(node);
    targetTable = target ? &target->getPropertyTable() : nullptr;
    if (!target || !properties)
        return;
    const PropertyTable& table = *targetTable;
    propertyMap.set_used(0);
    for (u32 i = 0; i < properties->getCount(); ++i)
        propertyMap.push_back(table.find(properties->getNameAt(s32(i))));
    currentKey = 0;
    segmentTime = 0.f;
}

void KeyFrame::start(f32 timeMs, bool apply)
{
    f32 time = timeMs;
    if (time == 0.f) {
        time = f32(timeShift);
        if (timeShift < 0) {
            // A signed 32-bit sum, as the length is read elsewhere.
            const s32 length = getDuration();
            if (length > 0) {
                const u32 draw = EngineServices::getInstance()->getRandomGenerator()->nextFast();
                time = f32(draw % u32(length) + 1);
            }
        }
    }
    segmentTime = time;
    currentKey = 0;
    advance(currentKey, segmentTime);
    if (!properties || !apply)
        return;
    const s32 count = s32(keyList->keys.size());
    if (segmentTime > 0.f && currentKey + 1 < count && keyList->keys[u32(currentKey + 1)].i == -1)
        applyKey(currentKey);
    else
        interpolateAt(currentKey, wholeMs(segmentTime));
}

f32 KeyFrame::getTime() const
{
    f32 time = segmentTime;
    for (s32 k = 0; k <= currentKey && k < s32(keyList->keys.size()); ++k)
        time += f32(keyList->keys[u32(k)].t);
    return time;
}

s32 KeyFrame::getDuration() const
{
    u32 sum = 0;
    for (u32 k = 0; k < keyList->keys.size(); ++k)
        sum += keyList->keys[k].t;
    return static_cast<s32>(sum);
}

bool KeyFrame::stop(bool jumpToEnd, bool notify)
{
    if (jumpToEnd && keyList->keys.size() != 0 && currentKey + 1 < s32(keyList->keys.size()))
        applyKey(s32(keyList->keys.size()) - 1);
    return Base::stop(jumpToEnd, notify);
}

// ---- Advancing, applying and interpolating ----------------------------------

bool KeyFrame::advance(s32& k, f32& s)
{
    const s32 count = s32(keyList->keys.size());
    if (count == 0) {
        k = 0;
        return false;
    }
    if (k < 0)
        k = 0;
    if (k >= count)
        k = count - 1;
    // Most updates stay within the current segment.
    if (k + 1 >= count || f64(s) < f64(keyList->keys[u32(k + 1)].t))
        return false;
    bool looped = false;
    // The walk is deterministic: once it comes back to a key it jumped to,
    // the time one turn takes is known and whole turns are skipped, so long
    // times and short loops cost at most one more turn. A key is marked
    // again when the walk has gone more steps than there are keys without
    // returning to it (it lay before the loop the walk ended up in).
    f64 time = s;
    s32 markedKey = -1;
    f64 markedTime = 0.0;
    u32 stepsSinceMark = 0;
    while (k + 1 < count && time >= f64(keyList->keys[u32(k + 1)].t)) {
        time -= f64(keyList->keys[u32(k + 1)].t);
        ++k;
        ++stepsSinceMark;
        const s32 jump = keyList->keys[u32(k)].g;
        if (jump < 0)
            continue;
        if (jump >= count) {
            k = count - 1;
            break;
        }
        if (k > jump)
            looped = true;
        k = jump;
        if (jump == markedKey) {
            const f64 turn = markedTime - time;
            if (!(turn > 0.0)) {
                if (!reportedTimelessLoop) {
                    reportedTimelessLoop = true;
                    logError(core::stringw(L"KeyFrame \"") + widen(name.getString()) +
                             L"\": a jump loops over keys that take no time; the animation stays at key " +
                             decimal(jump));
                }
                break;
            }
            time = std::fmod(time, turn);
            markedTime = time;
            stepsSinceMark = 0;
        } else if (markedKey < 0 || stepsSinceMark > u32(count)) {
            markedKey = jump;
            markedTime = time;
            stepsSinceMark = 0;
        }
    }
    s = f32(time);
    return looped;
}

void KeyFrame::setTargetProperty(u32 entry, const RefPtr<CPropertyData>& value)
{
    if (target && entry < propertyMap.size())
        targetTable->setAt(target, propertyMap[entry], value);
}

bool KeyFrame::interpolateTyped(const CPropertyData& a, const CPropertyData& b, CPropertyData& out, f32 progress,
                                EasingFunction ease, bool& changed)
{
    const u32 kind = out.getKindId();
    if (a.getKindId() != kind || b.getKindId() != kind)
        return false;
    switch (kind) {
    case EPDT_COLOR:
        changed = interpolateAs<CPropertyDataColor>(a, b, out, progress, ease);
        return true;
    case EPDT_VECTOR3D:
        changed = interpolateAs<CPropertyDataVector3d>(a, b, out, progress, ease);
        return true;
    case EPDT_VECTOR2D:
        changed = interpolateAs<CPropertyDataVector2d>(a, b, out, progress, ease);
        return true;
    case EPDT_FLOAT:
        changed = interpolateAs<CPropertyDataFloat>(a, b, out, progress, ease);
        return true;
    case EPDT_INT:
        changed = interpolateAs<CPropertyDataInt>(a, b, out, progress, ease);
        return true;
    default:
        return false;
    }
}

Properties* KeyFrame::ownWorkingValues()
{
    // Shared since a clone: the values about to be written are the ones a
    // clone would copy.
    if (workingValuesShared) {
        noteChanged();
        if (properties && properties->getReferenceCount() > 1)
            properties.reset(properties->clone());
    }
    workingValuesShared = false;
    return properties.get();
}

void KeyFrame::applyKey(s32 k)
{
    if (!properties || k < 0 || k >= s32(keyList->keys.size()))
        return;
    ownWorkingValues();
    const KeyFrameKey& key = keyList->keys[u32(k)];
    for (u32 i = 0; i < properties->getCount(); ++i) {
        if (i >= propertyMap.size() || propertyMap[i] == -1 || i >= key.values.size() || !key.values[i])
            continue;
        // The working value takes the key's value in place; a copy is
        // made only when there is none of the key's kind to copy into.
        CPropertyData* working = properties->valueAt(i).get();
        if (!working || !working->assign(*key.values[i]))
            properties->setValueAt(s32(i), clonePropertyData(key.values[i]));
        setTargetProperty(i, properties->valueAt(i));
    }
}

void KeyFrame::interpolateAt(s32 k, u32 elapsedInSegment)
{
    if (!properties)
        return;
    const s32 count = s32(keyList->keys.size());
    if (k + 1 >= count || elapsedInSegment == 0) {
        applyKey(k);
        return;
    }
    const KeyFrameKey& from = keyList->keys[u32(k)];
    const KeyFrameKey& to = keyList->keys[u32(k + 1)];
    const u32 length = to.t;
    const u32 elapsed = elapsedInSegment < length ? elapsedInSegment : length;
    if (elapsed == length) {
        applyKey(k + 1);
        return;
    }
    const f32 progress = f32(elapsed) / f32(length);
    const s32 curve = to.i;
    if (curve < 0 || curve > LastCurve)
        return;
    ownWorkingValues();
    const EasingFunction ease = curve == 0 ? nullptr : getEasingFunction(u32(curve));
    for (u32 i = 0; i < properties->getCount(); ++i) {
        if (i >= propertyMap.size() || propertyMap[i] == -1 || i >= from.values.size() || i >= to.values.size())
            continue;
        const RefPtr<CPropertyData>& a = from.values[i];
        const RefPtr<CPropertyData>& b = to.values[i];
        // The working value stays in the collection while it is set: the
        // collection is this item's own and the update holds the item.
        const RefPtr<CPropertyData>& out = properties->valueAt(i);
        if (!a || !b || !out)
            continue;
        bool changed = false;
        if (!typedInterpolation || !interpolateTyped(*a, *b, *out, progress, ease, changed))
            changed = curve == 0 ? a->interpolate(*b, *out, progress)
                                 : a->interpolateEased(*b, *out, progress, u32(curve), 0.f, 0.f);
        if (changed)
            setTargetProperty(i, out);
    }
}

// ---- The update -----------------------------------------------------------------

bool KeyFrame::update(u32 elapsedMs)
{
    if (!target || !getTimerManager() || elapsedMs == 0)
        return true;
    // Setting properties and reporting may release this item's other
    // holders.
    RefPtr<KeyFrame> self = RefPtr<KeyFrame>::share(this);
    const s32 previous = currentKey;
    segmentTime += f32(elapsedMs);
    const bool looped = advance(currentKey, segmentTime);
    const s32 count = s32(keyList->keys.size());
    bool keep = true;
    if (currentKey + 1 < count) {
        if (keyList->keys[u32(currentKey + 1)].i == -1 && currentKey != previous)
            applyKey(currentKey);
        else
            interpolateAt(currentKey, wholeMs(segmentTime));
    } else {
        applyKey(count - 1);
        if (ITimerManager* timers = getTimerManager())
            timers->removeTimer(this);
        keep = false;
    }
    if (playing && (looped || !keep))
        finish(reportedMs(segmentTime), looped);
    // A state that goes on to itself has started this item again from its
    // end report: it is on a timer manager again and plays on.
    return keep || getTimerManager() != nullptr;
}

// ---- Reading, writing and cloning ----------------------------------------------

void KeyFrame::readXml(XmlReader* reader, SceneManager* sceneManager, CContentManager* contentManager,
                       const core::stringw& elementName)
{
    noteChanged();
    // A list of its own: clones made before keep the keys they had.
    keyList.reset(new KeyList());
    properties.reset();
    workingValuesShared = false;
    propertyMap.clear();
    if (!reader)
        return;
    const SceneXmlNames& names = sceneXmlNames();
    const s32 period = reader->getAttributeValueAsInt(names.period, s32(DefaultPeriod));
    setPeriod(period < 0 ? 0u : u32(period));
    timeShift = reader->getAttributeValueAsInt(names.timeShift, 0);
    if (reader->getNodeType() == XmlNodeType::Element && reader->isEmptyElement())
        return;
    // Copied: the name may live in the reader.
    const core::stringw endName = elementName;
    while (reader->read()) {
        if (reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == endName)
            break;
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        if (reader->getNodeName() == L"Properties") {
            properties.reset(new Properties(contentManager));
            properties->readXml(reader, true, names.properties);
        } else if (reader->getNodeName() == L"KeyFrame") {
            KeyFrameKey key;
            const s32 t = reader->getAttributeValueAsInt(names.t, 0);
            key.t = t < 0 ? 0u : u32(t);
            key.g = reader->getAttributeValueAsInt(names.g, -1);
            key.i = reader->getAttributeValueAsInt(names.i, -1);
            if (key.i < -1 || key.i > LastCurve)
                key.i = -1;
            const u32 entries = properties ? properties->getCount() : 0;
            for (u32 j = 0; j < entries; ++j) {
                RefPtr<CPropertyData> value = clonePropertyData(properties->getValueAt(s32(j)));
                if (value)
                    value->fromStringW(reader->getAttributeValue(valueAttribute(j)));
                key.values.push_back(value);
            }
            keyList->keys.push_back(key);
        }
    }
    for (u32 k = 1; k < keyList->keys.size(); ++k) {
        const KeyFrameKey& before = keyList->keys[k - 1];
        const KeyFrameKey& after = keyList->keys[k];
        for (u32 j = 0; j < before.values.size() && j < after.values.size(); ++j) {
            if (before.values[j] && after.values[j])
                before.values[j]->prepareInterpolation(*after.values[j]);
        }
    }
}

void KeyFrame::writeXml(XmlWriter* writer, CContentManager* contentManager, const core::stringw& elementName)
{
    if (!writer)
        return;
    core::array<core::stringw> names;
    core::array<core::stringw> values;
    if (getPeriod() != DefaultPeriod) {
        names.push_back(L"Period");
        values.push_back(core::stringw(getPeriod()));
    }
    if (timeShift != 0) {
        names.push_back(L"TimeShift");
        values.push_back(decimal(timeShift));
    }
    writeItemElement(writer, elementName, names, values);
    if (properties)
        properties->writeXml(writer, false, L"Properties", true);
    for (u32 k = 0; k < keyList->keys.size(); ++k) {
        const KeyFrameKey& key = keyList->keys[k];
        if (key.values.size() == 0)
            continue;
        names.clear();
        values.clear();
        names.push_back(L"t");
        values.push_back(core::stringw(key.t));
        if (key.g != -1) {
            names.push_back(L"g");
            values.push_back(decimal(key.g));
        }
        if (key.i != -1) {
            names.push_back(L"i");
            values.push_back(decimal(key.i));
        }
        for (u32 j = 0; j < key.values.size(); ++j) {
            names.push_back(valueAttribute(j));
            values.push_back(key.values[j] ? key.values[j]->toStringW() : core::stringw());
        }
        writer->writeElement(L"KeyFrame", true, names, values);
        writer->writeLineBreak();
    }
    writer->writeClosingTag(elementName.c_str());
    writer->writeLineBreak();
}

Base* KeyFrame::clone(BaseNode* node, SceneManager* sceneManager)
{
    KeyFrame* copy = new KeyFrame();
    copy->name = name;
    copy->setPeriod(getPeriod());
    copy->timeShift = timeShift;
    if (properties) {
        copy->properties = properties;
        copy->workingValuesShared = workingValuesShared = true;
    }
    copy->keyList = keyList;
    return copy;
}

} // namespace engine
