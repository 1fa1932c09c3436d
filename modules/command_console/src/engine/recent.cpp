// The recent actions: nothing is recorded yet.
#include "recent.h"

void recentAdd(int, int, const char*) {}

POSITION recentFirst(int) {
    return nullptr;
}

POSITION recentLast(int) {
    return nullptr;
}

BOOL recentNext(POSITION*, int*, int*, CString*, int) {
    return FALSE;
}

BOOL recentPrev(POSITION*, int*, int*, CString*, int) {
    return FALSE;
}
