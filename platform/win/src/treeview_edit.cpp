// The tree view's label editing in place (an Edit child over the label, whose Enter, Escape and loss
// of the focus end it) and its drag images (an item's image and label as its row shows them).
#include "treeview.h"

#include <cstring>
#include <string>

namespace gx::win::treeview {

namespace {

constexpr int kEditId = 1;

// The Edit class's procedure, which every label edit ends in.
WNDPROC g_editClassProc = nullptr;

// The model of the tree an edit belongs to, null when the tree is gone or edits another.
TreeModel* EditOwner(HWND edit, HWND* tree) {
    *tree = GetParent(edit);
    Window* w = Find(*tree);
    if (!w) return nullptr;
    TreeModel& m = ModelOf<TreeModel>(*w);
    return m.edit == edit ? &m : nullptr;
}

// The edit's procedure in front of the Edit class's: it wants every key (so that a dialog leaves it
// Enter and Escape), ends on Enter and on losing the focus, and cancels on Escape.
LRESULT CALLBACK LabelEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC base = g_editClassProc;
    if (!base) return DefWindowProcA(edit, message, wParam, lParam);
    HWND tree = nullptr;
    TreeModel* m = EditOwner(edit, &tree);
    if (!m) return CallWindowProcA(base, edit, message, wParam, lParam);
    switch (message) {
    case WM_GETDLGCODE:
        return CallWindowProcA(base, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            EndLabelEdit(tree, *m, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '\r' || wParam == '\n' || wParam == 0x1B) return 0;
        break;
    case WM_KILLFOCUS: {
        const LRESULT result = CallWindowProcA(base, edit, message, wParam, lParam);
        EndLabelEdit(tree, *m, false);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(base, edit, message, wParam, lParam);
}

} // namespace

HWND BeginLabelEdit(HWND window, TreeModel& m, uint32_t i) {
    EndLabelEdit(window, m, false);
    const uint8_t generation = m.N(i).generation;
    const auto same = [&] { return m.N(i).live && m.N(i).generation == generation; };
    if (m.caret != i && (!SelectItem(window, m, i) || !same())) return nullptr;
    EnsureItemVisible(window, m, i);
    RECT label{};
    if (!same() || !LabelRect(window, m, i, label)) return nullptr;
    char text[260];
    ItemText(window, m, i, text, sizeof text);
    // A little wider than the label, at least as wide as a short word.
    RECT client{};
    GetClientRect(window, &client);
    const LONG right = std::max(label.right + 8, std::min<LONG>(client.right, label.left + 64));
    HWND edit = CreateWindowExA(0, "Edit", text, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, label.left, label.top,
                                right - label.left, label.bottom - label.top, window,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditId)), nullptr, nullptr);
    if (!edit) return nullptr;
    if (Window* w = Find(window); w && w->font)
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(w->font), FALSE);
    m.edit = edit;
    m.editItem = i;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    if (previous != &LabelEditProc) g_editClassProc = previous;
    // The parent may refuse, and may shape the edit (TVM_GETEDITCONTROL) before it shows.
    NMTVDISPINFOA info{};
    DescribeItem(m, i, info.item);
    info.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    info.item.pszText = text;
    info.item.cchTextMax = sizeof text;
    const LRESULT refused = NotifyParent(window, TVN_BEGINLABELEDITA, info.hdr);
    if (!IsWindow(window) || m.edit != edit) return nullptr;
    if (refused || !same()) {
        m.edit = nullptr;
        m.editItem = kNil;
        DestroyWindow(edit);
        return nullptr;
    }
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    return edit;
}

bool EndLabelEdit(HWND window, TreeModel& m, bool cancel) {
    HWND edit = m.edit;
    if (!edit) return false;
    const uint32_t i = m.editItem;
    // The edit is forgotten first: the notification and the destruction below end nothing again.
    m.edit = nullptr;
    m.editItem = kNil;
    const int length = GetWindowTextLengthA(edit);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    const bool hadFocus = GetFocus() == edit;
    ShowWindow(edit, SW_HIDE);
    if (i != kNil && m.N(i).live) {
        const uint8_t generation = m.N(i).generation;
        NMTVDISPINFOA info{};
        DescribeItem(m, i, info.item);
        info.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
        info.item.pszText = cancel ? nullptr : text.data();
        info.item.cchTextMax = cancel ? 0 : static_cast<int>(text.size()) + 1;
        const LRESULT keep = NotifyParent(window, TVN_ENDLABELEDITA, info.hdr);
        if (!cancel && keep && IsWindow(window) && m.N(i).live && m.N(i).generation == generation) {
            Node& n = m.N(i);
            n.textCallback = false;
            n.text = text;
            ItemChanged(window, m);
        }
    }
    if (IsWindow(edit)) {
        if (hadFocus && IsWindow(window)) SetFocus(window);
        DestroyWindow(edit);
    }
    return true;
}

HIMAGELIST CreateDragImage(HWND window, TreeModel& m, uint32_t i) {
    Window* w = Find(window);
    if (!w) return nullptr;
    HDC measure = MeasureContext(window);
    const RowLayout row = LayoutRow(window, *w, m, i, measure);
    if (measure) DeleteDC(measure);
    const int height = RowHeight(window, m);
    const int width = std::max(1, row.labelRight - row.imageLeft);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = picture ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (picture) DeleteObject(picture);
        return nullptr;
    }
    const HGDIOBJ oldBitmap = SelectObject(dc, picture);
    const HGDIOBJ oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
    FillSolid(dc, RECT{0, 0, width, height}, GetSysColor(COLOR_WINDOW));
    if (m.normal) {
        const int image = ItemImage(window, m, i);
        if (image >= 0)
            ImageList_Draw(m.normal, image, dc, 0, (height - row.imageHeight) / 2, ILD_TRANSPARENT);
    }
    if (row.length > 0) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ExtTextOutA(dc, row.labelLeft - row.imageLeft + 2, (height - static_cast<int>(tm.tmHeight)) / 2, 0,
                    nullptr, row.text, static_cast<UINT>(row.length), nullptr);
    }
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR24, 1, 1);
    if (list && ImageList_Add(list, picture, nullptr) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(picture);
    return list;
}

} // namespace gx::win::treeview
