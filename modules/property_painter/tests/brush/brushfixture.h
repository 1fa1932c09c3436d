// What the brush editor tests share: a drawing with brush styles and graphics that use them, the
// host's frame, the pane made as the brush editor tool makes it, scripted message-box answers and
// the module's codes sent through the application's notify manager.
#pragma once

#include <brush/brusheditor.h>
#include <treefixture.h>
#include <resource.h>
#include <varianttest.h>

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/styles.h>
#include <draggers/toolstrings.h>
#include <gxwin.h>
#include <hostfixture.h>
#include <hostframe.h>
#include <hosttools.h>
#include <notifymanager.h>
#include <proppages.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace brushtest {

// A hatch pattern's values.
struct PatternValues {
    // The angle is in radians here, while the hatch page's field shows degrees, so tests comparing
    // the two convert with M_PI / 180.
    double angle = 0, x = 0, y = 0, dx = 0, dy = 0;
    std::vector<double> dashes;
};

// Reads the pattern at a zero-based index by walking the style's list from its start. An index
// past the end gives all zeros and no dashes instead of a failure, so a test that expects zeros
// should also check PatternCount.
inline PatternValues ReadPattern(TableStruct* table, LONG style, int index = 0) {
    PatternValues v;
    HostPosition cursor = 0;
    BrushPatternStruct* p = BrushStyleGetFirstPattern(table, style, &cursor);
    for (int i = 0; p && i < index; ++i)
        p = BrushStyleGetNextPattern(table, style, &cursor);
    int count = 0;
    const double* dashes = nullptr;
    if (p) BrushPatternGetData(p, &v.angle, &v.x, &v.y, &v.dx, &v.dy, &count, &dashes);
    // The dashes are copied, so the result stays as it was when the pattern is edited later. With
    // no pattern the count is 0 and the range is empty.
    v.dashes.assign(dashes, dashes + count);
    return v;
}

inline int PatternCount(TableStruct* table, LONG style) {
    int n = 0;
    HostPosition cursor = 0;
    for (auto* p = BrushStyleGetFirstPattern(table, style, &cursor); p; p = BrushStyleGetNextPattern(table, style, &cursor))
        ++n;
    return n;
}

// The names of the table's entries in table order (hidden ones with their leading bytes shown as '^').
inline std::vector<std::string> EntryNames(TableStruct* table) {
    std::vector<std::string> out;
    HostPosition cursor = 0;
    for (TableEntry id = TableEntryFirst(table, &cursor); id; id = TableEntryNext(table, &cursor)) {
        // Zeroed for each entry, so no text from the previous name can remain behind a shorter
        // one.
        char name[260] = {};
        TableEntryGetName(table, id, name, sizeof name);
        std::string text = name;
        for (char& c : text)
            if (c == '\x02') c = '^';
        out.push_back(text);
    }
    return out;
}

// Relies on EntryNames having turned the \x02 byte into '^', and looks at the first character
// alone.
inline int HiddenEntries(TableStruct* table) {
    int n = 0;
    for (const auto& name : EntryNames(table))
        if (!name.empty() && name[0] == '^') ++n;
    return n;
}

// A closed square using a brush style, in the model.
inline GraphicStruct* AddFilledSquare(DrawingStruct* drawing, LONG style, double at = 0) {
    // The square is 4 by 4 and `at` moves it along x: 10 gives the corners (10,0), (14,0), (14,4)
    // and (10,4).
    GraphicStruct* g = GraphicNewEx(drawing, 0, GRAPHIC_KIND_PLAIN);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}}) {
        VertexStruct* v = VertexNewEx(x + at, y, 0.0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    // The closing side comes from this flag; the first corner is not added a second time.
    GraphicRecSetClosed(g, GRAPHIC_CLOSED);
    GraphicSetBrushStyle(g, style);
    GraphicAdd(DrawingGetModelRoot(drawing), g);
    return g;
}

// Sends a module code the way the pick tools do: on the application's notify manager.
inline void SendCode(DWORD code, std::vector<VARIANT> values) {
    CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp());
    ASSERT_NE(manager, nullptr);
    // Notify gets a null pointer for a code without values, since an empty vector's data() need
    // not be null.
    manager->Notify(code, WORD(values.size()), values.empty() ? nullptr : values.data());
    // The values are released here once Notify has returned, so a caller hands over its Bstr()
    // arguments and must not clear them itself.
    for (VARIANT& v : values)
        VariantClear(&v);
}

using varianttest::I4;
using varianttest::R8;

// Widens plain ASCII text byte by byte into 16-bit units. The caller owns the string until it is
// cleared, which SendCode does.
inline VARIANT Bstr(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    v.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), UINT(wide.size()));
    return v;
}

// Records every code the module's notify manager carries.
class CodeRecorder : public CNotifyCallback {
public:
    struct Code {
        DWORD code;
        // The string arguments alone, in their order. Numbers are left out, so an index here is
        // not the argument's index.
        std::vector<std::string> texts;
    };
    void OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) override {
        Code c{code, {}};
        for (WORD i = 0; i < count; ++i) {
            if (args[i].vt == VT_BSTR && args[i].bstrVal) {
                std::string text;
                for (const OLECHAR* p = args[i].bstrVal; *p; ++p)
                    text.push_back(char(*p));
                c.texts.push_back(text);
            }
        }
        codes.push_back(c);
    }
    // Codes sent as a sequence are not recorded; a test on `codes` sees those sent singly.
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    std::vector<Code> codes;
};

// Holds one drawing with the hatch style "Bricks", the host's frame and at most one pane. Tests
// open the pane themselves, act on its controls by messages as a user would, then read the style
// table, the message boxes and the recorded codes.
class BrushEditorTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        table_ = BrushStyleGetHandle(drawing_);
        ASSERT_NE(table_, nullptr);
        hatch_ = BrushStyleNew(table_, "Bricks", BRUSH_KIND_HATCH);
        const double dashes[] = {0.5, -0.25};
        BrushStyleAddPattern(table_, hatch_, BrushPatternNew(0.5, 1, 2, 0.25, 1.5, 2, dashes));
        // New patterns go to the front, so this plain one is index 0 in the page's list and the
        // dashed one added before it is index 1.
        BrushStyleAddPattern(table_, hatch_, BrushPatternNew(0.0, 0, 0, 0, 1, 0, nullptr));
        frame_ = AppGetWindow(app_);
        ASSERT_TRUE(frame_);
        ShowWindow(frame_, SW_SHOW);
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        // Each box's text is logged and answered with the next scripted answer, or with the box's
        // default once the script runs out. With one IDNO queued, the first box gets No and the
        // second its default.
        gx::SetMessageBoxResponder([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes_.push_back(text);
            if (answers_.empty()) return gx::MessageBoxDefaultAnswer(type);
            const int a = answers_.front();
            answers_.pop_front();
            return a;
        });
        manager_ = AppGetNotifyManager(app_);
        // Registered before a test opens a pane, so codes sent during opening are recorded too.
        recorderCookie_ = manager_->Advise(&recorder_);
    }
    void TearDown() override {
        // The pane goes first, while its drawing, frame and notify manager still exist.
        ClosePane();
        manager_->Unadvise(recorderCookie_);
        // The responder captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        gx::SetMessageBoxResponder({});
        gx::PumpMessages();
        // Takes requests left over from this test so that the next one starts with none.
        HostTakeRunToolRequests();
        DrawingTest::TearDown();
    }
    // The pane as the brush editor tool makes it, docked in the frame's column.
    CEditBrushstyleDlg* OpenPane() {
        // The fixture owns the pane. Call ClosePane before opening another, because the pointer is
        // overwritten.
        pane_ = new CEditBrushstyleDlg(CWnd::FromHandle(frame_), drawing_, frame_);
        EXPECT_TRUE(pane_->CreateFromTemplate());
        return pane_;
    }
    void ClosePane() {
        // Makes a second call harmless: a test may close the pane itself and TearDown then does
        // nothing here.
        if (!pane_) return;
        pane_->PrepareClose();
        delete pane_;
        pane_ = nullptr;
    }
    HWND Item(int id) const { return GetDlgItem(pane_->m_hWnd, id); }
    // The hatch page is a window of its own, and GetDlgItem searches direct children, so Item
    // would not find these controls.
    HWND PageItem(int id) const { return GetDlgItem(pane_->m_hatch->m_hWnd, id); }
    bool Enabled(HWND w) const { return IsWindowEnabled(w) != FALSE; }
    std::string Text(HWND w) const {
        char text[260] = {};
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    std::vector<std::string> ListTexts() const {
        std::vector<std::string> out;
        const int n = int(SendMessageA(Item(IDC_BS_LIST), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // CB_GETLBTEXT takes no buffer size, so listed names must stay under 260 bytes.
            char text[260] = {};
            SendMessageA(Item(IDC_BS_LIST), CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            out.push_back(text);
        }
        return out;
    }
    // Selects a listed style as the user does.
    void SelectListed(const char* name) {
        const auto index = SendMessageA(Item(IDC_BS_LIST), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
        ASSERT_NE(index, CB_ERR) << name;
        SendMessageA(Item(IDC_BS_LIST), CB_SETCURSEL, WPARAM(index), 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand;
        // without it the pane would keep the old style.
        SendMessageA(pane_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BS_LIST, CBN_SELCHANGE), LPARAM(Item(IDC_BS_LIST)));
    }
    void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }
    // Types into a field and leaves it, as a user does.
    void Type(HWND field, const char* text) {
        SetFocus(field);
        SetWindowTextA(field, text);
        // Losing the focus is what makes the page check the field and store or refuse its text.
        SetFocus(nullptr);
    }
    // Empty when no box was shown, which lets a test compare an accepted input with "".
    std::string LastBox() const { return boxes_.empty() ? std::string() : boxes_.back(); }
    std::string Str(UINT id) const { return BrushString(id); }

    TableStruct* table_ = nullptr;
    // The style in the table. The pane edits a copy, m_working, so tests of unsaved changes read
    // that one.
    LONG hatch_ = 0;
    HWND frame_ = nullptr;
    CEditBrushstyleDlg* pane_ = nullptr;
    std::deque<int> answers_;
    std::vector<std::string> boxes_;
    CNotifyManager* manager_ = nullptr;
    CodeRecorder recorder_;
    DWORD recorderCookie_ = 0;
};

// A picture of a window in test-output/brush_editor, read back by pngcheck.
inline void SavePicture(HWND window, const char* name) {
    // Lets pending paints finish before the picture is taken.
    gx::PumpMessages();
    propertytreetest::SavePicture(window, name, "brush_editor");
}

} // namespace brushtest
