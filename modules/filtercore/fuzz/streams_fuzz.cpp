// Reads arbitrary bytes through the typed input stream in both modes and both byte orders, with a
// sequence of value types chosen by the input itself. Every failure must be a filter exception; any
// other exception, crash or sanitizer report is a fault.
#include "filtererror.h"
#include "streams/inpstream.h"
#include "streams/memorybuff.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
bool ReadOne(CInputStream& in) {
    T value{};
    in >> value;
    return in.good();
}

void ReadAll(const uint8_t* data, size_t size, int binary, int bigEndian) {
    if (size == 0) return;
    // The first byte chooses the sequence of types; the rest is the stream.
    const uint8_t plan = data[0];
    auto* buffer = new CMemoryBuffWithPosition;
    buffer->SetBuffer(data + 1, size - 1);
    CInputStream in(binary, bigEndian);
    in.AttachBuffer(buffer);
    try {
        for (unsigned step = 0; step < 4096; ++step) {
            bool ok = true;
            switch ((plan + step * 7) % 12) {
            case 0:
                ok = ReadOne<char>(in);
                break;
            case 1:
                ok = ReadOne<unsigned char>(in);
                break;
            case 2:
                ok = ReadOne<signed char>(in);
                break;
            case 3:
                ok = ReadOne<unsigned short>(in);
                break;
            case 4:
                ok = ReadOne<short>(in);
                break;
            case 5:
                ok = ReadOne<unsigned int>(in);
                break;
            case 6:
                ok = ReadOne<int>(in);
                break;
            case 7:
                ok = ReadOne<unsigned long>(in);
                break;
            case 8:
                ok = ReadOne<long>(in);
                break;
            case 9:
                ok = ReadOne<float>(in);
                break;
            case 10:
                ok = ReadOne<double>(in);
                break;
            default:
                in.CheckState();
                break;
            }
            if (!ok) break;
        }
    } catch (CExceptionKvw* e) {
        e->Delete();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int binary = 0; binary < 2; ++binary)
        for (int bigEndian = 0; bigEndian < 2; ++bigEndian)
            ReadAll(data, size, binary, bigEndian);
    return 0;
}
