// Drives a rich edit control with arbitrary bytes read as edits (inserting, deleting, formatting,
// undo, redo, setting the text) and compares it after each one with a plain model of its text and
// each character's look. Any difference, crash or sanitizer report is a fault.
#include "gxwin.h"

#include <richedit.h>

#include "gx_fuzz.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

// Keeps State, a text with one Look per character, in step with a real rich edit control. Each
// round of the loop decodes one operation through Reader, sends it to the control and makes the
// same change in the model; Compare then reads the control back and aborts at the first
// difference. Edits that change something go through step, which saves the old State, and undo and
// redo move whole States between two stacks. Compare moves the control's selection, so operations
// that need one set it first.
struct Look {
    COLORREF color = 0;
    DWORD effects = CFE_AUTOCOLOR;
    bool operator==(const Look&) const = default;
};

// Both members have the same length, so an edit must change them at the same offsets.
struct State {
    std::string text; // paragraph ends as '\r'
    std::vector<Look> looks;
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    // Gives 0 past the end, so an operation cut short by the input still runs.
    uint8_t next() { return at < size ? data[at++] : 0; }
};

void Require(bool ok) {
    if (!ok) std::abort();
}

void Compare(HWND edit, const State& s) {
    std::string expected;
    for (char c : s.text)
        expected += c == '\r' ? std::string("\r\n") : std::string(1, c);
    // One extra byte is for the terminating null, the other lets a text that is too long show up
    // instead of being cut to the expected length.
    std::string got(expected.size() + 2, '\0');
    got.resize(static_cast<size_t>(SendMessageA(edit, WM_GETTEXT, got.size(), reinterpret_cast<LPARAM>(got.data()))));
    Require(got == expected);
    size_t paragraphs = 0;
    for (char c : s.text)
        paragraphs += c == '\r';
    Require(SendMessageA(edit, EM_GETLINECOUNT, 0, 0) == static_cast<LRESULT>(paragraphs + 1));
    for (size_t i = 0; i < s.text.size(); ++i) {
        CHARRANGE r{static_cast<LONG>(i), static_cast<LONG>(i + 1)};
        SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMATA f{};
        f.cbSize = sizeof f;
        SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        const Look& want = s.looks[i];
        Require((f.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_AUTOCOLOR)) == want.effects);
        // The model stores 0 as the color of automatic text, so the color is compared only without
        // CFE_AUTOCOLOR.
        if (!(want.effects & CFE_AUTOCOLOR)) Require(f.crTextColor == want.color);
    }
}

void Select(HWND edit, LONG from, LONG to) {
    CHARRANGE r{from, to};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "", WS_OVERLAPPED | ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    if (!edit) std::abort();
    State s;
    std::deque<State> undo, redo;
    // Makes next the current state and drops the redo states, as a new edit ends that branch. The
    // cap of 100 must agree with the control's undo depth, since the undo case requires both to
    // run out together.
    auto step = [&](State next) {
        undo.push_back(s);
        if (undo.size() > 100) undo.pop_front();
        redo.clear();
        s = std::move(next);
    };
    Reader in{data, size};
    static const char kAlphabet[] = "ab \r";
    static const COLORREF kColors[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255)};
    int ops = 0;
    while (in.more() && ops++ < 200) {
        const uint8_t op = in.next() % 6;
        const int n = static_cast<int>(s.text.size());
        // Positions run from 0 to n, the end of the text: byte 9 with n = 4 gives 9 % 5 = 4. An
        // empty text reads no bytes here.
        LONG a = n ? in.next() % (n + 1) : 0, b = n ? in.next() % (n + 1) : 0;
        if (a > b) std::swap(a, b);
        switch (op) {
        case 0: { // insert
            const int length = in.next() % 6;
            std::string text;
            for (int i = 0; i < length; ++i)
                text += kAlphabet[in.next() % 4];
            Select(edit, a, a);
            SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
            // Inserting nothing must leave no undo step in the control either.
            if (text.empty()) break;
            State next = s;
            // New text takes the look of the character before it, at the start that of the first
            // character, and in an empty text the default.
            const Look look = a > 0 ? s.looks[static_cast<size_t>(a - 1)] : (n ? s.looks[0] : Look{});
            next.text.insert(static_cast<size_t>(a), text);
            next.looks.insert(next.looks.begin() + a, text.size(), look);
            step(std::move(next));
            break;
        }
        case 1: { // delete
            Select(edit, a, b);
            SendMessageA(edit, WM_CLEAR, 0, 0);
            if (a == b) break;
            State next = s;
            next.text.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
            next.looks.erase(next.looks.begin() + a, next.looks.begin() + b);
            step(std::move(next));
            break;
        }
        case 2: { // format
            const uint8_t how = in.next();
            CHARFORMATA f{};
            f.cbSize = sizeof f;
            f.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC;
            f.crTextColor = kColors[how % 3];
            // For example, how = 21 gives bold and automatic color; the red picked by 21 % 3 = 0
            // is then left out of the model.
            f.dwEffects = (how & 4 ? CFE_BOLD : 0) | (how & 8 ? CFE_ITALIC : 0) | (how & 16 ? CFE_AUTOCOLOR : 0);
            Select(edit, a, b);
            SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
            if (a == b) break;
            State next = s;
            for (LONG i = a; i < b; ++i)
                next.looks[static_cast<size_t>(i)] =
                    Look{f.dwEffects & CFE_AUTOCOLOR ? 0 : f.crTextColor, f.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_AUTOCOLOR)};
            step(std::move(next));
            break;
        }
        case 3: // undo
            // The control must report success exactly when the model has a state to go back to.
            Require((SendMessageA(edit, EM_UNDO, 0, 0) != 0) == !undo.empty());
            if (!undo.empty()) {
                redo.push_back(s);
                s = undo.back();
                undo.pop_back();
            }
            break;
        case 4: // redo
            Require((SendMessageA(edit, EM_REDO, 0, 0) != 0) == !redo.empty());
            if (!redo.empty()) {
                // Pushed directly, because step would clear the redo states still to come.
                undo.push_back(s);
                s = redo.back();
                redo.pop_back();
            }
            break;
        default: { // set the text
            std::string text;
            const int length = in.next() % 6;
            for (int i = 0; i < length; ++i)
                text += kAlphabet[in.next() % 4];
            SetWindowTextA(edit, text.c_str());
            // The whole new text takes the old first character's look, and both histories are
            // emptied, so this cannot be undone.
            const Look look = n ? s.looks[0] : Look{};
            s.text = text;
            s.looks.assign(text.size(), look);
            undo.clear();
            redo.clear();
            break;
        }
        }
        Compare(edit, s);
    }
    DestroyWindow(edit);
    return 0;
}
