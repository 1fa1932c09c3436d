// The prompt line: nothing is shown yet.
#include "prompt.h"

void promptShow(const char*, int) {}

void promptSetToolPrompt(void*, const char*) {}

void promptSetExtraPrompt(const char*, int) {}

void promptNewLine() {}

void promptRefreshAfterCommand(int) {}

void promptShowMessage(const char*, int) {}
