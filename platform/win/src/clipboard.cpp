// The clipboard: one per process, opened by one window at a time, holding one global block per
// format; the blocks it is given become its own and are freed when replaced or emptied.
#include "window.h"

#include <map>

#ifndef ERROR_CLIPBOARD_NOT_OPEN
// Implements the clipboard calls over one process-wide table from format to block. Emptying,
// setting and getting data need an open clipboard and otherwise fail with
// ERROR_CLIPBOARD_NOT_OPEN; the queries work at any time. Closing keeps the data and the owner.
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

namespace {

struct Clipboard {
    // Separate from opener, because a null window may open the clipboard too.
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> data;
};

Clipboard& Board() {
    static auto* board = new Clipboard;
    return *board;
}

bool IsOpen() {
    if (Board().open) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

void Release(HANDLE block) {
    if (block) GlobalFree(static_cast<HGLOBAL>(block));
}

} // namespace

extern "C" {

BOOL OpenClipboard(HWND owner) {
    Clipboard& c = Board();
    // The same window may open it again, but opens are not counted: one close ends them all.
    if (c.open && c.opener != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.opener = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!IsOpen()) return FALSE;
    Board().open = false;
    Board().opener = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!IsOpen()) return FALSE;
    Clipboard& c = Board();
    for (auto& [format, block] : c.data)
        Release(block);
    c.data.clear();
    // Ownership passes to the opener here, not when the clipboard is opened.
    c.owner = c.opener;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!IsOpen()) return nullptr;
    // Checked before the slot is created, so the table never holds a null block and the format
    // count stays right.
    if (!data || format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE& slot = Board().data[format];
    // Setting the same handle again must not free the block being stored.
    if (slot && slot != data) Release(slot);
    slot = data;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!IsOpen()) return nullptr;
    const auto& data = Board().data;
    const auto it = data.find(format);
    // The block stays the clipboard's; the caller must not free it.
    return it == data.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return Board().data.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    return static_cast<int>(Board().data.size());
}

HWND GetClipboardOwner() {
    return Board().owner;
}

HWND GetOpenClipboardWindow() {
    return Board().open ? Board().opener : nullptr;
}

} // extern "C"
