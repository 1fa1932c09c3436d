// Block names and external-reference paths of a drawing's blocks.
#include "appapi.h"
#include "coredb/records.h"

#include <gxwin.h>

#include <filesystem>
#include <string>
#include <system_error>

extern "C" {

int DrawingGetUniqueBlockName(DrawingStruct*, TableStruct* blocks, char* buf, int size, int) {
    if (!blocks || !buf || size <= 0) return 0;
    // Some name of the form is free: the table holds fewer entries than there are numbers.
    for (unsigned long n = 1;; ++n) {
        const std::string name = "Block" + std::to_string(n);
        if (BlocksFindBlock(blocks, name.c_str())) continue;
        if (static_cast<int>(name.size()) >= size) {
            *buf = '\0';
            return 0;
        }
        return hostdb::CopyText(name, buf, size);
    }
}

HRESULT DWGXRefBlockSetPath(DrawingStruct* drawing, const char* name, const char* path) {
    TableStruct* blocks = BlocksFromDrawing(drawing);
    GraphicStruct* root = name && path ? BlockGetGraphic(blocks, BlocksFindBlock(blocks, name)) : nullptr;
    if (!root || !(root->flags & GRAPHIC_FLAG_XREF)) return E_INVALIDARG;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(gx::ToNativePath(path), ec)) return HRESULT(0x80070006); // E_HANDLE
    // The old content goes; the new file fills the block (an unreadable one leaves it empty).
    while (GraphicStruct* child = root->first)
        GraphicDispose(&child);
    hostdb::RareOf(root).xrefPath = path;
    std::string buffer = path;
    char message[260] = {};
    ReadXRef(name, drawing, drawing ? drawing->app : nullptr, buffer.data(), 0, 0, message, sizeof message, 0, 0, 0);
    return S_OK;
}

} // extern "C"
