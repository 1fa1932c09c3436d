// Loads the input as a DXF file through the DWG toolkit stand-in on DgnTranslator's own hooks (the
// buffered read stream and the stdio file functions), saves the database and loads that again:
// every input ends in a database or a toolkit error, and a saved database reloads to the same records
// (its save gives the same bytes).
#include "dwgdb/dwgdb.h"

#include "import/toolkitio.h"

#include "fuzztoolkit.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct DbCloser {
    void operator()(TkDatabase* db) const { TkCloseDatabase(db); }
};
using Db = std::unique_ptr<TkDatabase, DbCloser>;

std::string FileBytes(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    return bytes;
}

// Saves the database beside the input and answers the bytes ("" when the save refused it).
std::string Save(TkDatabase* db, const std::string& folder, const char* name) {
    const std::string path = folder + name;
    std::remove(path.c_str());
    if (!TkSaveFile(db, path.c_str(), 0, 7, 1, 12, 1, 1)) {
        if (TkLastError() != TK_ERR_INCONSISTENT || FileBytes(path).size()) gxfuzz::Finding("a save failed");
        return "";
    }
    return FileBytes(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gxfuzz::StartToolkit();
        TkAcceptAllVersions(1);
        TkInstallStandardLoadCallbacks();
        return true;
    }();
    (void)started;
    const std::string input = gxfuzz::WriteScratchFile("in.dxf", data, size);
    const std::string folder = input.substr(0, input.size() - 6);
    Db db(TkLoadFile(input.c_str(), 1, 0));
    if (!db) {
        if (TkLastError() == TK_OK) gxfuzz::Finding("a load failed without an error");
        return 0;
    }
    const std::string first = Save(db.get(), folder, "first.dxf");
    if (first.empty()) return 0; // the database check refused what the file held
    Db again(TkLoadFile((folder + "first.dxf").c_str(), 1, 0));
    if (!again)
        gxfuzz::Finding("a saved database does not load: error " + std::to_string(TkLastError()) + " line " +
                    std::to_string(TkErrorLine()),
                first);
    const std::string second = Save(again.get(), folder, "second.dxf");
    if (second != first) gxfuzz::Finding("a saved database reloads to other records", first, second);
    return 0;
}
