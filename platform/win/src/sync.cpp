// Critical sections over a recursive mutex, and the code pages the conversions handle.
#include "windows.h"

#include <mutex>

// Backs each section with a heap-allocated recursive mutex, so a thread may enter again if it
// leaves as often. Initialization must precede entering, and deletion frees the mutex once no
// thread uses it.
void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (section) section->lock = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    static_cast<std::recursive_mutex*>(section->lock)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section) return;
    delete static_cast<std::recursive_mutex*>(section->lock);
    section->lock = nullptr;
}

BOOL IsValidCodePage(UINT codePage) {
    return codePage == 1252 || codePage == CP_UTF8;
}
