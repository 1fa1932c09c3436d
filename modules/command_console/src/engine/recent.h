// The recent actions: every action, and the distinct recent ones (newest at the head).
#pragma once

#include <afx.h>

struct KVLRECENACTION {
    int kind = 0; // 1 command or keyword, 7 numbers or points, 8 expression or value text ...
    int id = 0;   // the command id, 0 or -1 for inputs
    CString text;
};

// The distinct recent actions kept: an older one goes from the tail.
inline constexpr int kRecentListCapacity = 100;

void recentAdd(int kind, int id, const char* text);
// The head or the tail of the all-actions list (all = 1) or of the recent list (all = 0).
POSITION recentFirst(int all);
POSITION recentLast(int all);
// The entry at *position, which then moves toward older (recentNext) or newer (recentPrev) entries;
// (POSITION)-1 stands for the head (recentNext) or the tail (recentPrev). FALSE for an empty list or
// a null position.
BOOL recentNext(POSITION* position, int* kind, int* id, CString* text, int all);
BOOL recentPrev(POSITION* position, int* kind, int* id, CString* text, int all);
// How many entries the list holds.
INT_PTR recentCount(int all);
// Forgets every action (tests start from empty lists).
void recentClear();

// A tool command: kind 1, an id from 32772 to 33999 and a text that is none of the five keywords.
bool recentIsToolCommand(int kind, int id, const char* text);
// "*Cancel*" or "*Enter*", in any case.
bool recentIsCancelOrEnter(const char* text);
