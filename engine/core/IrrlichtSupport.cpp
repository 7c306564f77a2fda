// Definitions that Irrlicht's header templates declare but leave to the
// Irrlicht library, which the engine does not link.

#include "engine/core/Types.h"

#include <fast_atof.h>

namespace irr {
namespace core {

irr::core::stringc LOCALE_DECIMAL_POINTS(".");
const matrix4 IdentityMatrix(matrix4::EM4CONST_IDENTITY);

} // namespace core
} // namespace irr
