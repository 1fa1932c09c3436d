// The IGES reader alone: reads the input as a file through the same code as a file on disk
// (fmemopen), then destroys whatever was read. Nothing else runs, so that a run tries many inputs;
// what a file that reads becomes through the writer and the translator is fuzz_iges_roundtrip's.
// Any crash, leak or undefined behaviour is a finding.
#include "dbimpl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace IgesLib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) std::abort();
    CIgesDB* db = CIgesDB::Create();
    CIgesDBImpl::Of(db)->Read(f);
    std::fclose(f);
    db->Destroy();
    return 0;
}
