// The form library's edit and combo-box fields typed into as a user types: the input is a script for
// one field of a kind (its first byte: integer, real, date, time, bank, text, free combo box, list-only
// combo box) of keys, characters, SetText calls and commits, the messages pumped after each step.
// Findings: a pump that does not go idle (the fields that correct themselves by posting keys must
// settle), and a commit that succeeds while the field's value does not validate again in its own
// format, or fails without a report.
#include "ui/combofields.h"

#include "gx_fuzz.h"

#include <gxwin.h>

#include <memory>
#include <string>

namespace {

constexpr int kMostMessagesPerStep = 4000;

INT_PTR CALLBACK FieldsDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// An empty dialog made in memory.
HWND MakeDialog() {
    alignas(4) static WORD tmpl[16] = {};
    auto* header = reinterpret_cast<DLGTEMPLATE*>(tmpl);
    header->style = WS_POPUP;
    header->cx = 200;
    header->cy = 100;
    return CreateDialogIndirectParamA(nullptr, header, nullptr, FieldsDialogProc, 0);
}

// Runs the queue until it is idle; a finding when it never is.
void Pump() {
    MSG msg;
    for (int n = 0; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (n >= kMostMessagesPerStep) gxfuzz::Finding("the message pump does not go idle");
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Whether the committed field's value, in its own default format, validates again.
bool ValueValidates(CFrm& field, CCommonD* value) {
    if (!value || value->IsNull()) return true;
    CString text;
    value->Format(text, nullptr);
    return field.Validate(text) != 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    gxfuzz::ByteReader in(data, size);
    const int kind = in.Byte() % 8;

    HWND dialog = MakeDialog();
    if (!dialog) std::abort();
    const bool combo = kind >= 6;
    HWND control = CreateWindowExA(0, combo ? "ComboBox" : "Edit", "", WS_CHILD | WS_TABSTOP | (combo ? CBS_DROPDOWN : 0),
                                   0, 0, 120, 20, dialog, reinterpret_cast<HMENU>(static_cast<uintptr_t>(100)),
                                   nullptr, nullptr);
    {
        std::unique_ptr<CFrm> owner;
        CWnd* window = nullptr;
        CCommonD* value = nullptr;
        auto make = [&](auto* field) {
            owner.reset(field);
            window = field;
        };
        switch (kind) {
        case 0: make(new CEditInt); break;
        case 1: make(new CEditFloat); break;
        case 2: make(new CEditDate); break;
        case 3: make(new CEditTime); break;
        case 4: make(new CEditBank); break;
        case 5: make(new CEditStr); break;
        default: make(new CCBFrm(FALSE, kind == 7)); break;
        }
        CFrm& field = *owner;
        if (!window->SubclassWindow(control)) std::abort();
        if (kind != 4) value = field.GetValue();
        if (auto* box = dynamic_cast<CCBFrm*>(window)) {
            for (const char* item : {"Arial", "Arial Black", "Courier", "Times"})
                box->AddString(item);
            value = nullptr;
        }
        SetActiveWindow(dialog);
        SetFocus(control);
        Pump();

        while (!in.AtEnd()) {
            const uint8_t op = in.Byte();
            switch (op) {
            case 1: gx::PressKey(VK_LEFT); break;
            case 2: gx::PressKey(VK_RIGHT); break;
            case 3: gx::PressKey(VK_HOME, in.Byte() & 1 ? gx::kShift : gx::kNoModifier); break;
            case 4: gx::PressKey(VK_END, in.Byte() & 1 ? gx::kShift : gx::kNoModifier); break;
            case 5: gx::PressKey(VK_DELETE); break;
            case 6: gx::PressKey(VK_BACK); break;
            case 9: gx::PressKey(VK_RETURN); break;
            case 10: gx::PressKey(VK_DOWN); break;
            case 11: gx::PressKey(VK_F4); break;
            case 7: {
                std::string text;
                for (uint8_t c = in.Byte(); c != 0 && text.size() < 16; c = in.Byte())
                    text += static_cast<char>(c);
                field.SetText(text.c_str());
                break;
            }
            case 8: {
                const size_t reports = gx::MessageBoxLog().size();
                const bool committed = field.Commit();
                if (committed && !field.IsUnvalidated() && !ValueValidates(field, value))
                    gxfuzz::Finding("a committed value does not validate in its own format");
                if (!committed && gx::MessageBoxLog().size() == reports)
                    gxfuzz::Finding("a commit failed without a report");
                gx::ClearMessageBoxLog();
                break;
            }
            default:
                gx::TypeText(std::string(1, static_cast<char>(op)));
                break;
            }
            Pump();
        }
        DestroyWindow(dialog);
        Pump();
        CWnd::DeleteTempMap();
    }
    gx::ClearMessageBoxLog();
    gx::ClearBeepLog();
    return 0;
}
