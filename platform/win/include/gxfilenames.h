// File names between the file system's bytes and UTF-16: a byte that starts no UTF-8 character is
// carried as U+DC80..U+DCFF (as Python carries it), so that any name comes back byte for byte.
#pragma once

#include "gxwin.h"

#include <string>
#include <string_view>

namespace gx {

// The file system's bytes of a UTF-16 name.
GX_API std::string FileNameBytes(std::u16string_view name);
// The UTF-16 name of the file system's bytes.
GX_API std::u16string FileNameWide(std::string_view bytes);

} // namespace gx
