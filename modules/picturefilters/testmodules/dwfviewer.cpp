// A write-only translator of a browser viewer's format, for tests: the extension DWF, listed by the
// filter table as the host's own viewer filters are, so that a publication of a viewer record exports
// through it. WRITE writes a small classic DWF file (its header, one comment opcode naming the space
// written and its graphics, and its end) into the given path.
#include "filtererror.h"
#include "filterentry.h"

#include <coredb.h>
#include <coredb/layouts.h>
#include <gxwin.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace dwfviewer {

int Refuse(int code, const std::string& words) {
    FilterSetFailureWords(code, CString(words.c_str()));
    return code;
}

// The name of the drawing's active space: "Model space" or the active paper space's.
std::string ActiveSpaceName(DrawingStruct* drawing) {
    if (DrawingGetSpaceMode(drawing) != 0) return "Model space";
    char name[256] = {};
    DrawingGetPrintSpaceName(drawing, DrawingGetActivePaperSpace(drawing), name, sizeof name);
    return name;
}

int Write(const char* path, GraphicStruct* root, DrawingStruct* drawing) {
    if (path == nullptr || *path == '\0') return Refuse(FILTER_ERR_NOT_OPEN, "no file to write");
    if (drawing == nullptr) return Refuse(FILTER_ERR_API, "no drawing to write into " + std::string(path));
    // The comment's text holds no parenthesis or quote of the name, which would end it.
    std::string space = ActiveSpaceName(drawing);
    for (char& c : space)
        if (c == '(' || c == ')' || c == '"' || c == '\\') c = '_';
    const std::string text = "(DWF V00.55)\n(Comment \"gx test viewer: " + space + ", " +
                             std::to_string(root ? GraphicCount(root) : 0) + " graphics\")\n(EndOfDWF)\n";
    const std::string file = gx::ToNativePath(path);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return Refuse(FILTER_ERR_WRITE, "cannot create " + file + ": " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(file.c_str());
        return Refuse(FILTER_ERR_WRITE, "cannot write " + file);
    }
    return 1;
}

} // namespace dwfviewer

GX_FILTER_MODULE_MAIN()

GX_EXPORT int DWFCHECK(const char* path, int mode) {
    return FilterCheckPath(path, mode);
}

GX_EXPORT int DWFSETUP(AppStruct*, int import) {
    return FilterSetupNothing(import);
}

GX_EXPORT int DWFWRITE(const char* path, int, GraphicStruct* root, DrawingStruct* drawing, AppStruct*, int) {
    FilterSetFailureWords(0, CString());
    return FilterRunGuarded([&] { return dwfviewer::Write(path, root, drawing); });
}

GX_EXPORT int DWFEXPLAIN(int code, char* buffer, int length) {
    return FilterExplainCode(code, buffer, length);
}
