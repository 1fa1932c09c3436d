// The host's query library (`querydb`), loaded by the file name of string 5006 for one query and
// freed when the loader goes: Graphics.QuerySet and the Layer's query use it.
#pragma once

#include "gxmodule.h"

class CSdkQueryLib {
public:
    using Compile = HRESULT (*)(BSTR query, LONG* handle);
    using Evaluate = int (*)(LONG handle, GraphicStruct* graphic);
    using Destroy = void (*)(LONG handle);

    CSdkQueryLib() = default;
    ~CSdkQueryLib();
    CSdkQueryLib(const CSdkQueryLib&) = delete;
    CSdkQueryLib& operator=(const CSdkQueryLib&) = delete;

    // 1 when the library was loaded and its three entry points found, else 0.
    int Load();

    HMODULE module = nullptr;
    Compile compile = nullptr;
    Evaluate evaluate = nullptr;
    Destroy destroy = nullptr;
};

namespace gxauto {
// How often a query library was loaded and freed in this process.
struct QueryLibraryUse {
    long loads;
    long frees;
};
QueryLibraryUse QueryLibraryCounts();
} // namespace gxauto
