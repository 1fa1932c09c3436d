// The part-script reader over any bytes: the class array keeps one word per byte up to the first NUL
// and a last 0, with only the reader's bits, and nothing past the text is read or written.
#include "exprlib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const size_t length = std::strlen(text.data());
    std::vector<WORD> classes(length + 2, 0xA5A5);
    KVExprSpace space("PPM_SYNTAX_COLORING");
    {
        KVExprReadEx reader(&space, text.data(), classes.data());
        reader.ReadComFile();
    }
    space.CollectGarbage();
    for (size_t i = 0; i < length; ++i)
        if (classes[i] & ~0x1FF)
            std::abort();
    if (classes[length] != 0 || classes[length + 1] != 0xA5A5)
        std::abort();
    return 0;
}
