// The application's snap modes while a boolean tool runs: whole graphics are picked, so the tool
// adjusts bits 0 (value 1) and 8 (value 256) of the snap-mode word when it starts and puts them back
// when it ends. Each write is one put of SnapModes, in the order below; a failing get or put is
// answered at once.
#pragma once

#include "zemogx.h"

#include <cstdint>

namespace regionbool {

// saved: the snap modes read when the tool started. 0 writes 1 and goes on with what is read back;
// 256 and values below 0 write nothing; bit 0 set beside others writes 1; then, unless the current
// value is 256, bit 8 with a current value above 256 writes it without bit 8, anything else writes
// 256 and the current value.
HRESULT ForceSnapModes(IApplication* app, int32_t saved);

// saved 0 writes back what is read now; 256 writes nothing; bit 8 beside others writes 1 and
// saved - 257 (bit 0 set) or saved - 256; anything else writes 256, then saved and 1 (bit 0 clear)
// or saved - 1.
HRESULT RestoreSnapModes(IApplication* app, int32_t saved);

} // namespace regionbool
