#include "engine/scene/ValueRange.h"

#include "engine/scene/NodeProperties.h"

namespace engine {

namespace {

struct RangeKeys {
    const core::stringc minValue{"MinValue"};
    const core::stringc maxValue{"MaxValue"};
    const core::stringc value{"Value"};
};

const RangeKeys& rangeKeys()
{
    static const RangeKeys keys;
    return keys;
}

} // namespace

void saveValueRange(Properties* properties, const ValueRange& range)
{
    const RangeKeys& key = rangeKeys();
    const ValueRange start;
    if (range.minValue != start.minValue)
        properties->addFloat(key.minValue, range.minValue);
    if (range.maxValue != start.maxValue)
        properties->addFloat(key.maxValue, range.maxValue);
    if (range.value != start.value)
        properties->addFloat(key.value, range.value);
}

void loadValueRange(Properties* properties, ValueRange& range)
{
    const RangeKeys& key = rangeKeys();
    loadPropertyValue(properties, key.minValue, range.minValue);
    loadPropertyValue(properties, key.maxValue, range.maxValue);
    loadPropertyValue(properties, key.value, range.value);
}

} // namespace engine
