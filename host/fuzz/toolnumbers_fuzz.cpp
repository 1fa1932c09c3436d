// Reads arbitrary bytes as a typed length and angle (in a drawing of inches and without a drawing),
// then writes each value read back as text into buffers of several sizes: every text terminated
// within its buffer.
#include <coredb.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    const std::string text(reinterpret_cast<const char*>(data), size); // stops at an inner NUL as C text
    for (DrawingStruct* d : {drawing, static_cast<DrawingStruct*>(nullptr)}) {
        double values[5] = {};
        int read = DrawingStdTextToNumeric(d, text.c_str(), &values[0]);
        for (int mode = 0; mode < 4; ++mode)
            read += DrawingStdTextToAngle(d, text.c_str(), &values[mode + 1], mode);
        if (!read) continue;
        for (double v : values)
            for (int bufSize : {0, 1, 2, 8, 64}) {
                char buf[64];
                std::memset(buf, 'x', sizeof buf);
                const int n = DrawingStdNumericToText(d, v, buf, bufSize, 1);
                const int m = DrawingStdAngleToText(d, v, buf, bufSize, 0, 1);
                if (bufSize > 0 && (n >= bufSize || m >= bufSize || std::strlen(buf) >= size_t(bufSize)))
                    __builtin_trap();
            }
    }
    return 0;
}
