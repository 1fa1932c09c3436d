// The bridge's error codes: Windows system error numbers in a Dgn8::Error, made with the bridge's
// source file and line (informative only; errors compare by code).
#pragma once

#include "dgnlib/base.h"

#include <cstdint>

namespace br2 {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2; // the toolkit reported its error 182
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kInvalidData = 13;
inline constexpr uint32_t kNotSupported = 50;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kInvalidCategory = 117; // the element type cannot become a block
inline constexpr uint32_t kCallNotImplemented = 120;
inline constexpr uint32_t kNoData = 232;
inline constexpr uint32_t kServiceSpecific = 1066; // the solid converter failed
inline constexpr uint32_t kNotFound = 1168;
inline constexpr uint32_t kInternalError = 1359; // also every toolkit error but 0 and 182
inline constexpr uint32_t kInvalidIndex = 1413;
inline constexpr uint32_t kInvalidDatatype = 1804;
inline constexpr uint32_t kNotInitialised = 4002;
inline constexpr uint32_t kNoInterface = 0x80004002; // E_NOINTERFACE

// A toolkit error number as a bridge code: 0 -> 0, 182 -> 2, any other -> 1359.
uint32_t MapToolkitError(int toolkitError);

// The toolkit's failure code: its last error, cleared, then mapped.
Dgn8::Error ToolkitFailure(const char* file, int line);

} // namespace br2

#define BR2_ERROR(code) ::Dgn8::Error((code), __FILE__, __LINE__)
#define BR2_TOOLKIT_FAILURE() ::br2::ToolkitFailure(__FILE__, __LINE__)
