// Whether a trailing space typed in the console's input submits it: a command or word is complete at
// its first space; under the numbers rule a number waits for a second value ("12 5 ").
#include "submitonspace.h"

#include <cctype>
#include <cstring>

int appShouldSubmitOnSpace(const char* text, int busy, int numbersRule) {
    if (!text || !*text || busy) return 0;
    const size_t length = std::strlen(text);
    if (text[length - 1] != ' ') return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p || !std::isdigit(static_cast<unsigned char>(*p)) || !numbersRule) return 1;
    for (const char* q = text; q < text + length - 1; ++q)
        if (*q == ' ' || *q == '\t') return 1;
    return 0;
}
