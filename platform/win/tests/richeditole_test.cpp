// The rich edit control's OLE side: the callback's say over pastes and drops, the text document and
// its selection, drop targets and a user's drop; and the runs painted in their colours.
#include "gxwin.h"

#include <richole.h>
#include <tom.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace richeditole_test {

// A BSTR made by hand: the byte count before the UTF-16 text.
class Bstr {
public:
    // The first two 16-bit words hold the 32-bit byte count, then come the characters, then a
    // terminator that resize has already zeroed. The count leaves the terminator out: "ab" takes
    // five words and a count of 4.
    explicit Bstr(const char* text) {
        const size_t n = std::strlen(text);
        words_.resize(2 + n + 1);
        const uint32_t bytes = static_cast<uint32_t>(n * 2);
        std::memcpy(words_.data(), &bytes, 4);
        for (size_t i = 0; i < n; ++i)
            words_[2 + i] = static_cast<unsigned char>(text[i]);
    }
    // Points past the count, as a BSTR does. The vector owns the memory, so the pointer dies with
    // this object and must not go to SysFreeString.
    BSTR get() { return reinterpret_cast<BSTR>(words_.data() + 2); }

private:
    std::vector<char16_t> words_;
};

// A callback that records what it was asked and answers as told.
class Callback final : public IRichEditOleCallback {
public:
    // The answer to every QueryAcceptData, real or not; a test changes it between steps.
    HRESULT accept = S_OK;
    DWORD dropEffect = DROPEFFECT_COPY;
    // The questions in the order they came: "accept:operation/really/kind" and "effect:drag/Ctrl
    // held". Tests clear it before each step they check.
    std::vector<std::string> asked;

    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed and nothing is ever deleted, because the object lives on a test's
    // stack. The control must therefore let go of it before the test returns.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetNewStorage(IStorage**) override { return E_NOTIMPL; }
    STDMETHODIMP GetInPlaceContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, tagOIFI*) override { return E_NOTIMPL; }
    STDMETHODIMP ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInsertObject(CLSID*, IStorage*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteObject(IOleObject*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAcceptData(IDataObject* data, CLIPFORMAT* format, DWORD reco, BOOL really, HGLOBAL) override {
        FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // A null data object is logged as "other" rather than dereferenced.
        const bool isText = data && data->QueryGetData(&text) == S_OK;
        asked.push_back("accept:" + std::to_string(reco) + "/" + std::to_string(really) + (isText ? "/text" : "/other"));
        // The format is narrowed to plain text only when the data is really about to go in; a mere
        // query leaves it as it was.
        if (really && format) *format = CF_TEXT;
        return accept;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(CHARRANGE*, DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP GetDragDropEffect(BOOL drag, DWORD keys, DWORD* effect) override {
        // The & binds tighter than the ?:, so this logs 1 or 0 for the Ctrl key, not the whole key
        // mask.
        asked.push_back("effect:" + std::to_string(drag) + "/" + std::to_string(keys & MK_CONTROL ? 1 : 0));
        *effect = dropEffect;
        return S_OK;
    }
    STDMETHODIMP GetContextMenu(WORD, IOleObject*, CHARRANGE*, HMENU*) override { return E_NOTIMPL; }
};

// A drop target that logs what it is told and takes everything as a copy.
class LoggingTarget final : public IDropTarget {
public:
    std::vector<std::string> log;
    // Starts at 1 for the test's own hold on a stack object. Release only counts down and never
    // deletes, so the test can read the number after a revoke.
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // The point is logged as it arrives, in screen coordinates, together with the full key state.
    STDMETHODIMP DragEnter(IDataObject*, DWORD keys, POINTL p, DWORD* effect) override {
        log.push_back("enter:" + std::to_string(p.x) + "," + std::to_string(p.y) + "/" + std::to_string(keys));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
        log.push_back("over");
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHODIMP DragLeave() override {
        log.push_back("leave");
        return S_OK;
    }
    STDMETHODIMP Drop(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
        log.push_back("drop/" + std::to_string(keys));
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
};

// Returns void because ASSERT_TRUE can only be used in a function that returns nothing.
void PutClipboardText(const char* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Clipboard memory has to be movable, and the extra byte carries the terminator that marks the
    // end of CF_TEXT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
    GlobalUnlock(block);
    // Once this succeeds the block belongs to the system, hence no GlobalFree here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// Within a little of a colour (the edges of the glyphs are blended with the background).
bool Near(COLORREF a, COLORREF b) {
    // The differences of the three channels are added up. Against pure red, (230, 15, 0) differs
    // by 25 + 15 = 40 and passes; a sum of 48 already fails.
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b)) <
           48;
}

class RichEditOleTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "RichEditOleTestParent";
        // The class stays registered between tests, so a repeated registration in the same process
        // fails; the result is ignored because the window can still be created from the existing
        // class.
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "RichEditOleTestParent", "parent", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 400, 300,
                                  nullptr, nullptr, nullptr, nullptr);
        edit_ = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 300, 200, parent_,
                                reinterpret_cast<HMENU>(9), nullptr, nullptr);
    }
    void TearDown() override {
        // Takes the edit control with it as a child, if the test has not already destroyed that
        // itself.
        DestroyWindow(parent_);
        // Leaves no text behind for the next test to paste.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    std::string Text() {
        // Longer text would be cut to 255 characters, so this suits only the short texts compared
        // here.
        char text[256] = "";
        GetWindowTextA(edit_, text, sizeof text);
        return text;
    }
    // The screen point of a character position, one pixel in from the character's top left corner
    // so that it falls inside the character and not on its edge.
    POINT ScreenOf(LONG pos) {
        POINTL at{};
        SendMessageA(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), pos);
        POINT p{at.x + 1, at.y + 1};
        ClientToScreen(edit_, &p);
        return p;
    }
    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
};

TEST_F(RichEditOleTest, TheCallbackDecidesWhatAPasteOrADropBrings) {
    Callback callback;
    SendMessageA(edit_, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(&callback));
    SetWindowTextA(edit_, "abcd");
    PutClipboardText("XY");
    struct Row {
        HRESULT accept;
        const char* text;
    };
    // Only S_OK brings the text; S_FALSE (the callback took it) and failures bring nothing.
    for (const Row& r : {Row{E_FAIL, "abcd"}, Row{S_FALSE, "abcd"}, Row{S_OK, "XYabcd"}}) {
        // S_OK has to be the last row: its paste changes the text that the two refusing rows
        // expect to find untouched.
        callback.accept = r.accept;
        callback.asked.clear();
        // The caret goes to the front, which is why the accepted paste gives "XYabcd".
        SendMessageA(edit_, EM_SETSEL, 0, 0);
        SendMessageA(edit_, WM_PASTE, 0, 0);
        EXPECT_EQ(Text(), r.text);
        EXPECT_EQ(callback.asked, std::vector<std::string>{"accept:0/1/text"});
    }
    // A drop: asked before (not really) and at the drop (really), the effect from the callback; the
    // text goes in at the drop point as a drag-and-drop step.
    callback.asked.clear();
    // Three bytes: the two digits and their terminator.
    IDataObject* data = gx::MakeDataObject(CF_TEXT, "12", 3);
    EXPECT_EQ(gx::DropData(edit_, data, ScreenOf(2), MK_CONTROL), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(Text(), "XY12abcd");
    EXPECT_EQ(SendMessageA(edit_, EM_GETUNDONAME, 0, 0), UID_DRAGDROP);
    // The first number after "accept:" is the operation, 0 for the pastes above and 1 for a drop;
    // the second turns from 0 to 1 when the data is really wanted.
    EXPECT_EQ(callback.asked, (std::vector<std::string>{"accept:1/0/text", "effect:0/1", "effect:0/1", "accept:1/1/text",
                                                        "effect:0/1"}));
    // Refused at the drop: nothing goes in, no effect.
    callback.accept = E_FAIL;
    EXPECT_EQ(gx::DropData(edit_, data, ScreenOf(0), 0), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Text(), "XY12abcd");
    data->Release();
    // The control must forget the callback while it still exists, as the window outlives this
    // stack frame until TearDown.
    SendMessageA(edit_, EM_SETOLECALLBACK, 0, 0);
}

TEST_F(RichEditOleTest, DropsGoToTheNearestRegisteredWindow) {
    // Without a callback the control takes text and refuses other data.
    IDataObject* other = gx::MakeDataObject(0xC100, "bits", 4);
    IDataObject* text = gx::MakeDataObject(CF_TEXT, "t", 2);
    EXPECT_EQ(gx::DropData(edit_, other, ScreenOf(0), 0), static_cast<DWORD>(DROPEFFECT_NONE));
    // With no callback and no key held the effect is a move.
    EXPECT_EQ(gx::DropData(edit_, text, ScreenOf(0), 0), static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(Text(), "t");
    // The control's own target revoked and one on its parent: the parent's gets the drop.
    EXPECT_EQ(RevokeDragDrop(edit_), S_OK);
    EXPECT_EQ(RevokeDragDrop(edit_), DRAGDROP_E_NOTREGISTERED);
    LoggingTarget target;
    EXPECT_EQ(RegisterDragDrop(parent_, &target), S_OK);
    EXPECT_EQ(RegisterDragDrop(parent_, &target), DRAGDROP_E_ALREADYREGISTERED);
    // The registration holds one reference on top of the test's own; the refused second call has
    // added none.
    EXPECT_EQ(target.refs, 2u);
    const POINT at = ScreenOf(0);
    EXPECT_EQ(gx::DropData(edit_, text, at, MK_SHIFT), static_cast<DWORD>(DROPEFFECT_COPY));
    // The button is still down on entering, so the keys are Shift and the left button, 4 + 1 = 5.
    // At the drop it is up, leaving 4.
    const std::string enter = "enter:" + std::to_string(at.x) + "," + std::to_string(at.y) + "/" +
                              std::to_string(MK_SHIFT | MK_LBUTTON);
    EXPECT_EQ(target.log, (std::vector<std::string>{enter, "over", "drop/" + std::to_string(MK_SHIFT)}));
    // The logging target inserts nothing, so the text shows that the control itself took no part.
    EXPECT_EQ(Text(), "t");
    // Gives back the registration's reference before the target goes out of scope. After this
    // neither window has a target, and the next drop has no effect.
    EXPECT_EQ(RevokeDragDrop(parent_), S_OK);
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(gx::DropData(edit_, text, at, 0), static_cast<DWORD>(DROPEFFECT_NONE));
    other->Release();
    text->Release();
}

TEST_F(RichEditOleTest, TheTextDocumentFreezesAndTypesOverTheSelection) {
    SetWindowTextA(edit_, "hello world");
    IRichEditOle* ole = nullptr;
    ASSERT_TRUE(SendMessageA(edit_, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)));
    ASSERT_NE(ole, nullptr);
    ITextDocument* doc = nullptr;
    ASSERT_EQ(ole->QueryInterface(IID_ITextDocument, reinterpret_cast<void**>(&doc)), S_OK);
    LONG count = 0;
    // Freezes nest, and each call reports the depth: 1, 2, then back to 1 and 0 as they are
    // undone.
    EXPECT_EQ(doc->Freeze(&count), S_OK);
    EXPECT_EQ(count, 1);
    doc->Freeze(&count);
    doc->Unfreeze(&count);
    EXPECT_EQ(count, 1);
    doc->Unfreeze(&count);
    EXPECT_EQ(count, 0);
    ITextSelection* selection = nullptr;
    ASSERT_EQ(doc->GetSelection(&selection), S_OK);
    // The selection object was fetched before this change and still reports 6 to 11, so it follows
    // the control and is no snapshot.
    SendMessageA(edit_, EM_SETSEL, 6, 11);
    LONG start = 0, end = 0;
    selection->GetStart(&start);
    selection->GetEnd(&end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 11);
    Bstr typed("there\r\nnow");
    EXPECT_EQ(selection->TypeText(typed.get()), S_OK);
    EXPECT_EQ(Text(), "hello there\r\nnow");
    EXPECT_EQ(SendMessageA(edit_, EM_GETUNDONAME, 0, 0), UID_TYPING);
    selection->GetStart(&start);
    // The line break counts as one position though it was typed as two characters: 6 + 5 + 1 + 3 =
    // 15.
    EXPECT_EQ(start, 15);
    // While frozen the caret's moves do not scroll; thawing scrolls to it.
    std::string lines;
    for (int i = 0; i < 60; ++i)
        lines += "line\n";
    SetWindowTextA(edit_, lines.c_str());
    doc->Freeze(&count);
    SendMessageA(edit_, EM_SETSEL, 295, 295);
    EXPECT_EQ(SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    doc->Unfreeze(&count);
    EXPECT_GT(SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 40);
    selection->Release();
    doc->Release();
    // The object outlives its window, failing.
    DestroyWindow(edit_);
    EXPECT_EQ(ole->QueryInterface(IID_ITextDocument, reinterpret_cast<void**>(&doc)), S_OK);
    EXPECT_EQ(doc->Freeze(&count), E_FAIL);
    doc->Release();
    ole->Release();
}

TEST_F(RichEditOleTest, RunsArePaintedInTheirColours) {
    SetWindowTextA(edit_, "WWWW MMMM\r\nplain");
    CHARFORMATA f{};
    f.cbSize = sizeof f;
    // With the bold bit in the mask and no effect set, the first run is made explicitly not bold;
    // the second sets the effect.
    f.dwMask = CFM_COLOR | CFM_BOLD;
    f.crTextColor = RGB(255, 0, 0);
    SendMessageA(edit_, EM_SETSEL, 0, 4);
    SendMessageA(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    f.crTextColor = RGB(0, 0, 255);
    f.dwEffects = CFE_BOLD;
    SendMessageA(edit_, EM_SETSEL, 5, 9);
    SendMessageA(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    // Collapses the selection so that no highlight covers the colours to be read.
    SendMessageA(edit_, EM_SETSEL, 0, 0);
    UpdateWindow(parent_);
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(edit_);
    DIBSECTION ds{};
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    // Reads a pixel counted from the top left. The rows are stored bottom up and the bytes run
    // blue, green, red, so y = 0 is the last row in memory. It captures ds by reference and so
    // follows a later snapshot.
    auto at = [&](int x, int y) {
        const auto* p = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                        static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // Whether any pixel between two positions comes near the colour. Both must lie on one row,
    // since only a's y is used; a larger line makes the searched strip taller and does not move
    // it.
    auto has = [&](LONG from, LONG to, int line, COLORREF c) {
        POINTL a{}, b{};
        SendMessageA(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), from);
        SendMessageA(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), to);
        const int h = 16 * (line + 1);
        for (int y = a.y; y < std::min<int>(a.y + h, ds.dsBm.bmHeight); ++y)
            for (int x = a.x; x < b.x; ++x)
                if (Near(at(x, y), c)) return true;
        return false;
    };
    EXPECT_TRUE(has(0, 4, 0, RGB(255, 0, 0)));
    EXPECT_FALSE(has(0, 4, 0, RGB(0, 0, 255)));
    EXPECT_TRUE(has(5, 9, 0, RGB(0, 0, 255)));
    EXPECT_TRUE(has(10, 15, 0, RGB(0, 0, 0)));
    EXPECT_FALSE(has(10, 15, 0, RGB(255, 0, 0)));
    // The bold run has more ink than the same letters plain.
    auto ink = [&](LONG from, LONG to) {
        POINTL a{}, b{};
        SendMessageA(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), from);
        SendMessageA(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), to);
        int count = 0;
        // Two columns past the end are included, to catch strokes that reach beyond the last
        // letter.
        for (int y = a.y; y < a.y + 16; ++y)
            for (int x = a.x; x < b.x + 2; ++x)
                count += GetRValue(at(x, y)) < 128 ? 1 : 0;
        return count;
    };
    // The same four letters stand at 0 to 4 and 5 to 9, so only the weight can make their ink
    // differ. The format is black now because ink counts pixels with a low red value.
    SetWindowTextA(edit_, "MMMM MMMM");
    f.crTextColor = RGB(0, 0, 0);
    SendMessageA(edit_, EM_SETSEL, 5, 9);
    SendMessageA(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    SendMessageA(edit_, EM_SETSEL, 0, 0);
    UpdateWindow(parent_);
    // From here until FlushBitmap fills ds again its bits pointer is stale, so at, has and ink
    // must not be called in between.
    DeleteObject(shot);
    shot = gx::WindowSnapshot(edit_);
    ASSERT_TRUE(gx::FlushBitmap(shot, &ds));
    EXPECT_GT(ink(5, 9), ink(0, 4) + 10);
    DeleteObject(shot);
}

} // namespace richeditole_test
