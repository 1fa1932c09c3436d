// Runs arbitrary bytes as a part script into a fresh drawing. The input is split at the byte 0x1E into
// the script run ("a.ppm") and the files it may include ("b.ppm", "c.ppm", "d.ppm"). No crash, no
// leak; the answer is null or a part in model space holding what the script made, and the label
// names the script and the identifier asked for. The run reports a syntax error only in a file whose
// reader finds one.
#include <appapi.h>
#include <coredb.h>
#include <exprcalc.h>
#include <hostapp.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <exprlib.h>
#include <stdlib.h>

namespace ppmrunfuzz {

// The scripts go to a folder in memory where there is one: rewriting files on a disk each input would
// take most of the time.
const std::string& Folder() {
    static const std::string dir = [] {
        char shm[] = "/dev/shm/gx-ppm-run-XXXXXX";
        if (mkdtemp(shm)) return std::string(shm);
        char tmp[] = "/tmp/gx-ppm-run-XXXXXX";
        if (!mkdtemp(tmp)) std::abort();
        return std::string(tmp);
    }();
    return dir;
}

std::string Write(const char* name, const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

// Notes the syntax errors the run reports in the four files of the input (not in other files an
// include may reach).
class Context : public CKVPSMGeomContext {
public:
    explicit Context(DrawingStruct* d) : CKVPSMGeomContext(d) {}
    void error_line(const RValue& message, int) override {
        const std::string text = message.text();
        const bool syntax = text.rfind("syntax error", 0) == 0 || text == "the statement is not finished";
        if (syntax && (files.empty() || files.back().size() == 5)) syntaxReported = true; // "b.ppm" ...
    }
    void enter_file(const char* name) override { files.push_back(name); }
    void leave_file() override {
        if (!files.empty()) files.pop_back();
    }
    std::vector<std::string> files;
    bool syntaxReported = false;
};

} // namespace ppmrunfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const char* const kNames[] = {"a.ppm", "b.ppm", "c.ppm", "d.ppm"};
    std::string path;
    bool readerFindsSyntaxError = false;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* at = start < size ? static_cast<const uint8_t*>(std::memchr(data + start, 0x1E, size - start)) : nullptr;
        const size_t end = i < 3 && at ? size_t(at - data) : size;
        const size_t from = start < size ? start : size;
        const std::string written = ppmrunfuzz::Write(kNames[i], data + from, end - from);
        if (i == 0) path = written;
        // The reader reads each file up to its first NUL, as the run does.
        const std::string text(reinterpret_cast<const char*>(data) + from, end - from);
        KVExprReadEx reader(nullptr, text.c_str(), nullptr);
        readerFindsSyntaxError |= !reader.ReadComFile();
        start = end + 1;
    }
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* d = HostDrawingNew(app);
    {
        ppmrunfuzz::Context context(d);
        char* label = nullptr;
        GraphicStruct* part = KVCheckAndInsertParaSymbol(d, path.c_str(), &context, 0, "x", &label);
        if (part && (GraphicRecParent(part) != DrawingGetModelRoot(d) || GraphicCount(part) < 1))
            gxfuzz::Finding("the part is not in model space or holds nothing");
        if (!label || std::strcmp(label, "a.ppm|x") != 0) gxfuzz::Finding("the label does not name the script");
        DBAPIDisposeEx(label);
        RValue value;
        context.get_result(value);
        if (value.kind() == RValue::kGraphic && value.graphic() && !part)
            gxfuzz::Finding("a graphic value outlives the part that was not kept");
        // The run sees a syntax error only where the reader (and so the editor's colouring) does.
        if (context.syntaxReported && !readerFindsSyntaxError)
            gxfuzz::Finding("the run reports a syntax error the reader does not see");
    }
    HostDrawingClose(&d);
    HostClearDbCalls(); // the host's log of notify calls would grow from input to input
    return 0;
}
