// Menus from MENU resources: the classic and the extended template, turned into run-time menus.
#include "gxwin.h"
#include "windows.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Reads a template's little-endian fields; a read past the end marks the reader failed.
class TemplateReader {
public:
    // Borrows the bytes without copying them, so they must stay valid for as long as the reader is
    // used.
    TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Failure is sticky and failed reads yield 0, so a caller can read several fields and check
    // once afterwards.
    bool failed() const { return failed_; }
    size_t offset() const { return pos_; }

    // Take has already moved the position, so the two bytes lie just behind it: 34 12 in hex reads
    // as 0x1234.
    uint32_t Word() { return Take(2) ? uint32_t(data_[pos_ - 2]) | uint32_t(data_[pos_ - 1]) << 8 : 0; }
    uint32_t Dword() {
        // Read in its own statement because the operands of | have no fixed order, and the low
        // word must be taken first.
        const uint32_t low = Word();
        return low | Word() << 16;
    }
    // A NUL-terminated UTF-16 text, as ANSI.
    std::string Text() {
        std::u16string wide;
        for (;;) {
            const uint32_t unit = Word();
            if (failed_ || unit == 0) break;
            wide.push_back(static_cast<char16_t>(unit));
        }
        return gx::WideToAnsi(wide);
    }
    void Align4() {
        // Rounds up to a multiple of 4 from the start of the template: 5 becomes 8, 8 stays 8.
        const size_t aligned = (pos_ + 3) & ~size_t{3};
        if (aligned > size_) {
            failed_ = true;
            return;
        }
        pos_ = aligned;
    }
    void SkipTo(size_t offset) {
        if (offset > size_) {
            failed_ = true;
            return;
        }
        pos_ = offset;
    }

private:
    bool Take(size_t n) {
        // The position never passes size_, so the subtraction cannot wrap, whereas adding n to the
        // position could overflow.
        if (failed_ || size_ - pos_ < n) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
};

constexpr uint32_t kClassicPopup = 0x10;
constexpr uint32_t kClassicEnd = 0x80;
constexpr uint32_t kExPopup = 0x01;
constexpr uint32_t kExEnd = 0x80;
// Templates nest popups; a deeper one is taken as malformed rather than walked.
constexpr int kMaxDepth = 64;

void AppendItem(HMENU menu, UINT type, UINT state, UINT id, HMENU popup, const std::string& text) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.fType = type;
    info.fState = state;
    info.wID = id;
    info.hSubMenu = popup;
    info.dwTypeData = const_cast<LPSTR>(text.c_str());
    // The item count is one past the last position, so InsertMenuItemA finds no item there and
    // appends.
    InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

// Reads the items of one menu level into `menu`; false when the template ends early.
bool ReadItems(TemplateReader& r, HMENU menu, bool extended, int depth) {
    if (depth > kMaxDepth) return false;
    for (;;) {
        UINT type = 0, state = 0, id = 0;
        bool popup = false, last = false;
        if (extended) {
            type = r.Dword();
            state = r.Dword();
            id = r.Dword();
            const uint32_t info = r.Word();
            popup = info & kExPopup;
            last = info & kExEnd;
        } else {
            const uint32_t flags = r.Word();
            popup = flags & kClassicPopup;
            last = flags & kClassicEnd;
            state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
            // A classic popup has no id field; reading one would swallow the first character of
            // its text.
            if (!popup) id = r.Word();
        }
        std::string text = r.Text();
        if (extended) r.Align4();
        // A classic separator is an item with id 0 and no text.
        if (!extended && !popup && id == 0 && text.empty()) type = MF_SEPARATOR;
        // Must be checked on each round: past the end the flags read as 0, so the last item would
        // never be seen.
        if (r.failed()) return false;
        HMENU sub = nullptr;
        if (popup) {
            if (extended) r.Dword(); // the popup's help id
            sub = CreatePopupMenu();
            if (!ReadItems(r, sub, extended, depth + 1)) {
                // The submenu is not attached to its parent yet, so destroying the parent would
                // not reach it.
                DestroyMenu(sub);
                return false;
            }
        }
        AppendItem(menu, type & MF_SEPARATOR, state, id, sub, text);
        // Tested only now because the last item of a level may itself be a popup whose items had
        // to be read first.
        if (last) return true;
    }
}

} // namespace

extern "C" {

HMENU LoadMenuA(HINSTANCE instance, LPCSTR menuName) {
    HRSRC found = FindResourceA(instance, menuName, RT_MENU);
    if (!found) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL loaded = LoadResource(instance, found);
    const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
    // Null data gets size 0, so the first read fails and the load ends with ERROR_INVALID_DATA.
    TemplateReader r(data, data ? SizeofResource(instance, found) : 0);
    const uint32_t version = r.Word();
    const uint32_t offset = r.Word();
    const bool extended = version == 1;
    // The offset counts from the end of the four bytes just read: an offset of 4 puts the first
    // item at byte 8.
    if (extended) r.SkipTo(4 + size_t{offset});
    HMENU menu = CreateMenu();
    const bool ok = !r.failed() && ReadItems(r, menu, extended, 0);
    // Released only after ReadItems, as the reader works directly on the resource's bytes.
    FreeResource(loaded);
    if (!ok) {
        // Also destroys the submenus already attached to the half-built menu.
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

} // extern "C"
