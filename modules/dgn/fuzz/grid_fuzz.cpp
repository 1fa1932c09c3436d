// The cell grid driven by a script of a user's events: keys with Ctrl and Shift (typed into the focused
// window or taken by the grid itself), clicks and drags at points, right clicks with a menu choice,
// scroll requests, find requests, typed cell texts, focus changes and resets, over a small table with
// every value kind, missing values, hidden columns and an owner that refuses some moves. Findings: a
// pump that does not go idle, and a broken invariant of the grid after an event (the current cell
// among the scrolling cells or -1, the top row and left column not before the fixed ones, at most one
// editor shown, at most 40 line items). Crashes, sanitizer reports and escaping exceptions are found
// by libFuzzer itself.
#include "ui/cellmanager.h"

#include "gx_fuzz.h"

#include <gxwin.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMostMessagesPerEvent = 20000;
constexpr int kMostEvents = 64;
constexpr UINT kGrid = 1093, kButton = 1094, kEdit = 1095;

uint8_t g_menuChoice = 0;

// An owner that refuses moves onto one row or one column.
class CFuzzGrid : public CCellManager {
public:
    using CCellManager::CCellManager;
    int refuseRow = -1, refuseColumn = -1;
    BOOL OnCellChanging(CCellChange& change) override {
        return change.to.row != refuseRow && change.to.column != refuseColumn;
    }
    BOOL OnDeleteRows() override { return FALSE; }
};

// The commands of a menu and its submenus, in order.
void Commands(HMENU menu, std::vector<UINT>& out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            Commands(sub, out);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)) out.push_back(id);
    }
}

void Pump() {
    MSG msg;
    for (int n = 0; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (n >= kMostMessagesPerEvent) gxfuzz::Finding("the message pump does not go idle");
        if (msg.message == WM_QUIT) continue;
        HWND dialog = msg.hwnd;
        while (dialog && (GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD))
            dialog = GetParent(dialog);
        if (dialog && IsDialogMessageA(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Check(CCellManager& grid) {
    const int rows = grid.GetRowCount(), columns = grid.GetColumnCount();
    if (grid.m_currentRow != -1 && (grid.m_currentRow < grid.m_fixedRows || grid.m_currentRow >= rows))
        gxfuzz::Finding("the current row " + std::to_string(grid.m_currentRow) + " is no scrolling row");
    if (grid.m_currentColumn != -1 &&
        (grid.m_currentColumn < grid.m_fixedColumns || grid.m_currentColumn >= columns))
        gxfuzz::Finding("the current column " + std::to_string(grid.m_currentColumn) + " is no scrolling column");
    if (grid.m_topRow < grid.m_fixedRows) gxfuzz::Finding("the top row lies among the fixed rows");
    if (grid.m_leftColumn < grid.m_fixedColumns) gxfuzz::Finding("the left column lies among the fixed columns");
    int shown = 0;
    for (HWND child = GetWindow(grid.GetSafeHwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) ++shown;
    if (shown > 1) gxfuzz::Finding("more than one editor is shown");
    if (grid.GetCount() > CCellManager::kMaxLineItems) gxfuzz::Finding("more than 40 line items");
}

// A table of a title row and `rows` rows of every value kind; `gaps` leaves values out.
void Fill(CRecordDArray& table, int rows, uint8_t gaps) {
    auto* titles = new CRecordD;
    for (const char* title : {"Text", "Real", "Count", "Date", "Time", "Other"}) {
        auto* text = new CStringD;
        text->Set(title);
        titles->Add(text);
    }
    table.Add(titles);
    for (int r = 1; r <= rows; ++r) {
        auto* record = new CRecordD;
        auto* text = new CStringD;
        text->Set(r % 3 ? "abc" : "ABC");
        record->Add(text);
        record->Add(new CFloatD(r * 0.25));
        auto* count = new CIntD(r);
        count->SetBounds(0, 50);
        record->Add(count);
        auto* date = new CDateD;
        date->Set(CDateI(1 + r % 28, 1 + r % 12, 2000 + r));
        record->Add(date);
        auto* time = new CTimeD;
        time->Set(CTimeI(r % 24, r % 60, 0));
        record->Add(time);
        if ((gaps >> (r % 8)) & 1) record->RemoveRange(1 + r % 4, 4); // values left out
        table.Add(record);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        gx::SetMenuResponder([](HMENU menu, UINT, POINT) -> UINT {
            std::vector<UINT> commands;
            Commands(menu, commands);
            if (g_menuChoice == 0 || commands.empty()) return 0;
            return commands[(g_menuChoice - 1) % commands.size()];
        });
        return true;
    }();
    (void)ready;
    if (size < 4) return 0;
    gxfuzz::ByteReader in(data, size);
    const int rows = 1 + in.Byte() % 24;
    const uint8_t options = in.Byte();
    const uint8_t gaps = in.Byte();
    const uint8_t hidden = in.Byte();

    alignas(4) static WORD tmpl[16] = {};
    auto* header = reinterpret_cast<DLGTEMPLATE*>(tmpl);
    header->style = WS_POPUP | WS_VISIBLE;
    header->cx = 200;
    header->cy = 160;
    {
        CDialog dialog;
        if (!dialog.CreateIndirect(header)) std::abort();
        const HWND dlg = dialog.GetSafeHwnd();
        auto child = [&](const char* cls, DWORD style, UINT id, RECT r) {
            return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, dlg,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
        };
        child("Edit", WS_BORDER, kEdit, RECT{210, 10, 290, 30});
        child("ListBox", WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED, kGrid, RECT{10, 10, 200, 150});
        child("Button", BS_PUSHBUTTON, kButton, RECT{10, 200, 80, 220});
        CRecordDArray table;
        Fill(table, rows, gaps);
        int style = options & 0x7F;
        if (options & 0x80) style |= GRID_AUTO_SELECT;
        auto grid = std::make_unique<CFuzzGrid>(1, (options >> 3) & 1, (options >> 4) & 1, style, 1 + (options >> 5 & 1),
                                                1);
        grid->refuseRow = gaps % 7 == 3 ? 2 : -1;
        grid->refuseColumn = hidden % 5 == 4 ? 3 : -1;
        const int widths[6] = {6, 8, 5, 10, 8, 4};
        grid->Init(&dialog, kGrid, &table, rows + 1, 6, widths);
        grid->SetFixedRows(1);
        if (options & 0x40) grid->SetFixedColumns(1);
        for (int c = 0; c < 6; ++c)
            if ((hidden >> c) & 1) grid->SetColumnPixels(c, 0);
        SetActiveWindow(dlg);
        SetFocus(GetDlgItem(dlg, static_cast<int>(kEdit)));
        Pump();
        Check(*grid);

        static const int kKeys[] = {VK_TAB,  VK_RETURN, VK_ESCAPE, VK_SPACE, VK_PRIOR, VK_NEXT, VK_END,
                                    VK_HOME, VK_LEFT,   VK_RIGHT,  VK_UP,    VK_DOWN,  VK_INSERT, VK_DELETE};
        auto point = [&] {
            const int x = in.Byte(), y = in.Byte();
            return POINT{x, y};
        };
        for (int events = 0; !in.AtEnd() && events < kMostEvents; ++events) {
            const uint8_t op = in.Byte();
            switch (op % 11) {
            case 0: { // a key to the focus window
                const uint8_t k = in.Byte();
                gx::PressKey(kKeys[k % 14], (k >> 4) & 3);
                break;
            }
            case 1: { // a key the grid takes itself, with Ctrl or Shift held
                const uint8_t k = in.Byte();
                BYTE keys[256], saved[256];
                GetKeyboardState(saved);
                std::copy(saved, saved + 256, keys);
                if (k & 0x10) keys[VK_CONTROL] = 0x80;
                if (k & 0x20) keys[VK_SHIFT] = 0x80;
                SetKeyboardState(keys);
                grid->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(kKeys[k % 14]), 1);
                SetKeyboardState(saved);
                break;
            }
            case 2: { // a click
                const POINT p = point();
                const unsigned keys = in.Byte() & (MK_SHIFT | MK_CONTROL);
                gx::MouseDown(gx::MouseButton::Left, p, keys);
                gx::MouseUp(gx::MouseButton::Left, p, keys);
                break;
            }
            case 3: { // a drag
                const POINT from = point(), to = point();
                gx::MouseDown(gx::MouseButton::Left, from);
                gx::MouseMove(to, MK_LBUTTON);
                gx::MouseUp(gx::MouseButton::Left, to);
                break;
            }
            case 4: { // a right click and a choice in the menu (0: none)
                const POINT p = point();
                g_menuChoice = in.Byte();
                gx::MouseDown(gx::MouseButton::Right, p);
                gx::MouseUp(gx::MouseButton::Right, p);
                break;
            }
            case 5: { // a scroll request
                const uint8_t b = in.Byte();
                gx::ScrollBarInput(grid->GetSafeHwnd(), b & 1 ? SB_HORZ : SB_VERT, (b >> 1) % 9, in.Byte() % 48);
                break;
            }
            case 6: { // a find request through an open find dialog
                const uint8_t f = in.Byte();
                CFindReplaceDialog* dialogOpen = f & 1 ? grid->m_pFindColumn : grid->m_pFindRow;
                if (!dialogOpen) {
                    grid->SendMessage(WM_COMMAND, f & 1 ? IDS_GRID_FIND_COLUMN : IDS_GRID_FIND_ROW, 0);
                    break;
                }
                const HWND find = dialogOpen->GetSafeHwnd();
                gx::FindDialogSetText(find, (f & 2) ? "abc" : (f & 4) ? "ABC" : "1");
                gx::FindDialogSetOptions(find, (f & 8) != 0, (f & 16) != 0);
                if (f & 32)
                    gx::FindDialogClose(find);
                else
                    gx::FindDialogFindNext(find);
                break;
            }
            case 7: { // a typed text
                std::string text;
                for (uint8_t c = in.Byte(); c != 0 && text.size() < 8; c = in.Byte())
                    text += static_cast<char>(c);
                gx::TypeText(text);
                break;
            }
            case 8: { // the focus elsewhere
                const uint8_t w = in.Byte() % 3;
                SetFocus(w == 0 ? grid->GetSafeHwnd() : GetDlgItem(dlg, static_cast<int>(w == 1 ? kEdit : kButton)));
                break;
            }
            case 9: // the grid emptied, then loaded again
                if (grid->Reset(FALSE)) {
                    grid->Init(&dialog, kGrid, &table, rows + 1, 6, widths);
                    grid->SetFixedRows(1);
                }
                break;
            default: // a command of the menu, as from a merged menu
                grid->SendMessage(WM_COMMAND, 30017 + in.Byte() % 12, 0);
                break;
            }
            Pump();
            Check(*grid);
        }
        ReleaseCapture();
        SetFocus(nullptr);
        grid.reset();
        dialog.DestroyWindow();
        Pump();
        CWnd::DeleteTempMap();
    }
    gx::ClearMessageBoxLog();
    gx::ClearMenuLog();
    return 0;
}
