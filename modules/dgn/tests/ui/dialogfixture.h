// The DGN options dialogs' tests: a clean host whose INI file the dialogs edit, DGNSETUP run with a
// responder that looks into the dialog's controls, and readers of what a section holds.
#pragma once

#include "ui/dgnexportdialog.h"
#include "ui/dgnimportdialog.h"

#include "translatorfixture.h"

#include <coredb.h>
#include <gtest/gtest.h>
#include <gxwin.h>
#include <hostapp.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" int DGNSETUP(AppStruct* app, int import);

namespace dgndialogs {

class DialogTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes_.push_back(text);
            return IDOK;
        });
    }

    void SetIni(const char* section, const char* key, const char* value) {
        dbWritePrivateProfileString(section, key, value, Ini().c_str());
    }
    // The section's keys and values in their order, "key=value" joined by "|"; "" without the section.
    std::string Section(const char* section) const {
        std::vector<char> keys(1 << 16);
        dbGetPrivateProfileString(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), Ini().c_str());
        std::string out;
        for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) {
            char value[8192] = "";
            dbGetPrivateProfileString(section, k, "", value, sizeof value, Ini().c_str());
            out += (out.empty() ? "" : "|") + std::string(k) + "=" + value;
        }
        return out;
    }
    std::string Value(const char* section, const char* key) const {
        char value[8192] = "";
        dbGetPrivateProfileString(section, key, "(absent)", value, sizeof value, Ini().c_str());
        return value;
    }

    // DGNSETUP of a direction with `act` acting in the dialog; answers DGNSETUP's answer.
    int RunSetup(int import, const std::function<void(HWND)>& act) {
        gx::SetDialogResponder([&](HWND dialog, const std::string& name) {
            EXPECT_EQ(name, import ? "IDD_DGN_IMP" : "IDD_DGNEXPORT");
            act(dialog);
        });
        const int answer = DGNSETUP(app_, import);
        gx::SetDialogResponder(nullptr);
        return answer;
    }

    template <class T>
    static T* Control(HWND dialog, int id) {
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(GetDlgItem(dialog, id)));
    }
    static std::string Text(HWND window) {
        char text[256] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static std::string Text(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
    // A cell's text in its default format, "" for a missing or null one.
    static std::string Cell(CCellManager* grid, int row, int column) {
        CCommonD* cell = grid ? grid->GetCell(row, column) : nullptr;
        if (!cell || cell->IsNull()) return "";
        CString text;
        cell->Format(text, nullptr);
        return text.GetString();
    }
    // The selected item of a combo box, "" without a selection.
    static std::string Selected(HWND dialog, int id) {
        const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
        if (at < 0) return "";
        char text[256] = "";
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Opens the grid's editor on a cell, types `text` over its whole text (Delete for none) and closes it.
    static void EditCell(CCellManager* grid, int row, int column, const char* text) {
        ASSERT_TRUE(grid);
        grid->SetFocus();
        grid->BeginEditAt(row, column, -1, -1);
        gx::PumpMessages();
        ASSERT_TRUE(grid->m_pActiveEditor);
        CWnd* editor = grid->m_pActiveEditor->GetWindow();
        ASSERT_TRUE(editor);
        editor->SetFocus();
        editor->SendMessage(EM_SETSEL, 0, -1);
        if (*text)
            gx::TypeText(text);
        else
            gx::PressKey(VK_DELETE);
        gx::PumpMessages();
        EXPECT_TRUE(grid->CommitEdit());
        gx::PumpMessages();
    }

    std::vector<std::string> boxes_;
};

} // namespace dgndialogs
