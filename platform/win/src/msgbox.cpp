// Message boxes, answered by an installed responder or, without one, by their default button after
// the box is written to standard error.
#include "gxcp1252.h"
#include "gxwin.h"

#include <cstdio>
#include <mutex>

namespace {

// Answers message boxes without opening a window. Both entry points build a record with narrow and
// wide text and hand it to Show, which asks the responder or takes the default button, logs the
// record and returns the answer. The responder and the log are shared by the whole process, and
// each access to them holds the mutex.
struct State {
    std::mutex mutex;
    gx::MessageBoxResponder responder;
    std::vector<gx::MessageBoxRecord> log;
};

State& GetState() {
    // Allocated once and never deleted, so a box shown while static objects are destroyed at exit
    // still finds a live mutex and log.
    static State* state = new State;
    return *state;
}

} // namespace

namespace gx {

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    // The swap leaves the former responder in the parameter, so the caller gets it back and can
    // restore it later.
    std::swap(s.responder, responder);
    return responder;
}

int MessageBoxDefaultAnswer(UINT type) {
    static const int kButtons[][3] = {
        {IDOK, 0, 0},                       // MB_OK
        {IDOK, IDCANCEL, 0},                // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                   // MB_YESNO
        {IDRETRY, IDCANCEL, 0},             // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    UINT buttons = type & MB_TYPEMASK;
    if (buttons > MB_CANCELTRYCONTINUE) buttons = MB_OK;
    // The shift turns MB_DEFBUTTON2, 0x100, into index 1: with MB_YESNO that answers IDNO. With
    // MB_OK the entry is 0, so the first button answers, as it does for MB_DEFBUTTON4, whose index
    // 3 is past the row.
    UINT index = (type & MB_DEFMASK) >> 8;
    const int* row = kButtons[buttons];
    return index < 3 && row[index] ? row[index] : row[0];
}

std::vector<MessageBoxRecord> MessageBoxLog() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    return s.log;
}

void ClearMessageBoxLog() {
    State& s = GetState();
    std::lock_guard lock(s.mutex);
    s.log.clear();
}

} // namespace gx

namespace {

int Show(HWND owner, gx::MessageBoxRecord record, UINT type) {
    State& s = GetState();
    gx::MessageBoxResponder responder;
    {
        std::lock_guard lock(s.mutex);
        responder = s.responder;
    }
    // The responder runs unlocked: it may show boxes of its own or change the responder.
    if (responder) {
        record.answer = responder(owner, record.text, record.caption, type);
    } else {
        record.answer = gx::MessageBoxDefaultAnswer(type);
        std::fprintf(stderr, "[%s] %s\n", record.caption.c_str(), record.text.c_str());
    }
    int answer = record.answer;
    std::lock_guard lock(s.mutex);
    // Logged only once answered, so boxes the responder shows itself come before this one in the
    // log.
    s.log.push_back(std::move(record));
    return answer;
}

std::u16string WideFrom1252(const std::string& text) {
    std::u16string wide;
    for (const char c : text)
        wide += gx::Cp1252ToWide(static_cast<unsigned char>(c));
    return wide;
}

} // namespace

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    gx::MessageBoxRecord record{text ? text : "", caption ? caption : "Error", type, 0, {}, {}};
    record.wideText = WideFrom1252(record.text);
    record.wideCaption = WideFrom1252(record.caption);
    return Show(owner, std::move(record), type);
}

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    gx::MessageBoxRecord record;
    record.type = type;
    record.wideText = text ? std::u16string(text) : u"";
    record.wideCaption = caption ? std::u16string(caption) : u"Error";
    record.text = gx::WideToUtf8(record.wideText);
    record.caption = gx::WideToUtf8(record.wideCaption);
    return Show(owner, std::move(record), type);
}
