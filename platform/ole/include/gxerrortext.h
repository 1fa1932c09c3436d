// The system's texts of error codes.
#pragma once

#include "wintypes.h"

#include <string>

namespace gx::ole {

// The system's text of an error code, as the system's message table words it ("Type mismatch.",
// "Parameter not optional." ...); "Error 0x8XXXXXXX." for a code it has no text for. The dispatcher
// tells a failure with it when the member told nothing of its own.
GX_API std::u16string SystemErrorText(HRESULT hr);

} // namespace gx::ole
