// Loads the input as a DXF file through the DWG toolkit stand-in (its read stream), saves the
// database and loads that again: every input ends in a database or a toolkit error, and a saved
// database reloads to the same records (its save gives the same bytes).
#include "dwgdb/dwgdb.h"

#include "dxftesthooks.h"
#include "dxftestdb.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Finding(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\n----\n%s\n----\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        dxftest::StartToolkit(true);
        return true;
    }();
    (void)started;
    auto& files = dxftest::MemoryFiles();
    files["mem:in.dxf"].assign(reinterpret_cast<const char*>(data), size);
    dxftest::Db db(TkLoadFile("mem:in.dxf", 1, 0));
    if (!db) {
        if (TkLastError() == TK_OK) Finding("a load failed without an error", "", "");
        return 0;
    }
    std::string first = dxftest::SaveBytes(db.get(), "mem:first.dxf");
    if (first.empty()) {
        // The database check refused what the file held: a toolkit error, nothing written.
        if (TkLastError() != TK_ERR_INCONSISTENT || files.count("mem:first.dxf")) Finding("a save failed", "", "");
        return 0;
    }
    dxftest::Db again(TkLoadFile("mem:first.dxf", 1, 0));
    if (!again) Finding(("a saved database does not load: error " + std::to_string(TkLastError()) + " line " +
                         std::to_string(TkErrorLine()))
                            .c_str(),
                        first, "");
    std::string second = dxftest::SaveBytes(again.get(), "mem:second.dxf");
    if (second != first) Finding("a saved database reloads to other records", first, second);
    return 0;
}
