// Reads one element of the class picked by the first byte (bit 7: a 3D file), with its linkages,
// from the rest of the input, then writes it back into memory. Every input ends in an element or a
// filter exception.
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffsettings.h"
#include "v7/isffstream.h"
#include "v7/isfftables.h"

#include "filtererror.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

template <class T>
void ReadAndWrite(CIsffStream& in, int is3D) {
    const CRecHeader& header = in.ReadRecordHeader();
    if (header.GetHeaderWord() == 0xFFFF) return;
    auto element = std::make_unique<T>(header);
    element->Read(in);
    CIsffOutStream out;
    out.OpenMemory();
    out.Set3D(is3D);
    out.SetUorFactor(in.GetUorFactor());
    element->Write(out);
    out.GetMemoryData();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int is3D = data[0] >> 7;
    CIsffStream in;
    in.OpenBuffer(data + 1, size - 1);
    in.Set3D(is3D);
    in.SetUorFactor(1000);
    try {
        switch ((data[0] & 0x7F) % 14) {
        case 0: ReadAndWrite<CIsffLine>(in, is3D); break;
        case 1: ReadAndWrite<CIsffShape>(in, is3D); break;
        case 2: ReadAndWrite<CIsffComplexShape>(in, is3D); break;
        case 3: ReadAndWrite<CIsffArc>(in, is3D); break;
        case 4: ReadAndWrite<CIsffText>(in, is3D); break;
        case 5: ReadAndWrite<CIsffTextNode>(in, is3D); break;
        case 6: ReadAndWrite<CIsffUnknown>(in, is3D); break;
        case 7: ReadAndWrite<CIsffColorMap>(in, is3D); break;
        case 8: ReadAndWrite<CIsffNamedLevel>(in, is3D); break;
        case 9: ReadAndWrite<CIsffLevelSymbology>(in, is3D); break;
        case 10: ReadAndWrite<CIsffSettings>(in, is3D); break;
        case 11: ReadAndWrite<CIsffMsTcb>(in, is3D); break;
        case 12: ReadAndWrite<CIsffTagSet>(in, is3D); break;
        default: ReadAndWrite<CIsffTag>(in, is3D); break;
        }
    } catch (CExceptionKvw* e) {
        e->Delete();
    }
    return 0;
}
