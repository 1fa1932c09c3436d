// The recent actions: every action, and the distinct recent ones (newest at the head).
#pragma once

#include <afx.h>

struct KVLRECENACTION {
    int kind = 0;
    int id = 0;
    CString text;
};

void recentAdd(int kind, int id, const char* text);
POSITION recentFirst(int all);
POSITION recentLast(int all);
BOOL recentNext(POSITION* position, int* kind, int* id, CString* text, int all);
BOOL recentPrev(POSITION* position, int* kind, int* id, CString* text, int all);
