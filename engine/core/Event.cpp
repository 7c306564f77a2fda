#include "engine/core/Event.h"

namespace engine {

const core::stringw& CEvent::getClassName() const
{
    static const core::stringw name(L"#thisClassName");
    return name;
}

} // namespace engine
