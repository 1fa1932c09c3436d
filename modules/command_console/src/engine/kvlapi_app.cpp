#include "kvlapi_app.h"

int appSplitValues(const char*, VARIANT*, int*) { return 0; }
int appSplitPoints(const char*, VARIANT*) { return 0; }
int appTextToPoint(const CStringTree&, int, double*, double*, double*) { return 0; }
int appPrefixMode(char) { return 4; }
CString appNormalizeInput(const char*, BOOL) { return CString(); }
void appShortenNumberText(CString&) {}
void appCutAfterLastDigit(char*) {}
char* appReadIntlSettings() { static char area[4] = {'.', 0, ',', 0}; return area; }
int appClassifyInput(HWND, const char*, VARIANT*) { return 0; }
int appGetModeWord() { return KVL_MODE_PLAIN_VALUES; }
