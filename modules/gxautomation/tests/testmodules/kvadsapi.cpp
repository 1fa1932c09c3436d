// A LISP module for the tests: "kvwads_interpret" answers 5100 and "= " followed by the expression
// (or "nil" for none); an expression starting with "(error" answers 5101 and the text "error".
// Result texts are freed with "_acad_free", which counts them.
#include "wintypes.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int g_freed = 0;
} // namespace

GX_EXPORT int kvwads_interpret(const char* expression, char** result) {
    const bool error = expression && std::strncmp(expression, "(error", 6) == 0;
    const std::string text = error ? "error" : expression ? std::string("= ") + expression : "nil";
    *result = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(*result, text.c_str(), text.size() + 1);
    return error ? 5101 : 5100;
}

GX_EXPORT void _acad_free(void* text) {
    if (text) ++g_freed;
    std::free(text);
}

// How many texts were freed so far.
GX_EXPORT int kvadsapi_freed() {
    return g_freed;
}
