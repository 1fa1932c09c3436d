// The command line's parser functions: items to numbers and points, the display form of a line and
// the classification of a typed line into a result code with its payload.
#pragma once

#include <afx.h>
#include <oaidl.h>
#include <windows.h>

class CStringTree;

// Result codes of appClassifyInput.
enum {
    KVL_INPUT_NONE = 0,
    KVL_INPUT_COMMAND = 1,
    KVL_INPUT_OPTION = 2,
    KVL_INPUT_FIELD = 3,
    KVL_INPUT_FIELD_VALUE = 5,
    KVL_INPUT_POINTS = 7,
    KVL_INPUT_EXPRESSION = 8,
};

// Mode-word bits read from the host whenever points are converted.
enum {
    KVL_MODE_PLAIN_VALUES = 0x1000,
    KVL_MODE_RELATIVE = 0x2000,
};

int appSplitValues(const char* text, VARIANT* out, int* computed);
int appSplitPoints(const char* text, VARIANT* out);
int appTextToPoint(const CStringTree& tree, int index, double* x, double* y, double* z);
int appPrefixMode(char mark);
CString appNormalizeInput(const char* text, BOOL spaceAfterSeparator);
void appShortenNumberText(CString& text);
void appCutAfterLastDigit(char* buffer);
// The module's 4-byte area: decimal separator, 0, list separator, 0.
char* appReadIntlSettings();
int appClassifyInput(HWND sender, const char* text, VARIANT* out);
// The host's mode word (KVL_MODE_PLAIN_VALUES without the host's interface).
int appGetModeWord();
