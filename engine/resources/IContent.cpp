#include "engine/resources/IContent.h"

namespace engine {

core::stringc contentTypeToString(u32 type)
{
    core::stringc text;
    for (u32 i = 0; i < 4; ++i) {
        const char c = char((type >> (8 * i)) & 0xFF);
        text.append(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text;
}

IContent* IContent::createInstance() { return nullptr; }

} // namespace engine
