// The class of the host's tool runner, which "wrapkvapp.dll" registers (its interface is
// IHostToolRunner).
#pragma once

#include <hostcom.h>

DEFINE_GUID(CLSID_KvlToolRunner, 0x6A481816, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
