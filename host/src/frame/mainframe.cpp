// The main frame: a permanent frame window object bound to the application's main window. It answers
// the registered messages of palettes (their callbacks kept, the input field handed out, settings
// answered), fills vertices with the reference point, runs the commands chosen from its menu and
// answers their enable state; every message it handles itself goes to the main window's log as the
// window procedure behind it logs the rest.
#include "../coredb/mainwindow.h"
#include "dockpanes.h"
#include "pickrequests.h"
#include "runtoolrequests.h"
#include "viewcenter.h"
#include "framerequests.h"
#include "optionsdialog.h"
#include "palettetools.h"

#include <afxwin.h>
#include <coredb.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostframe {

// One set of settings for the process, shared by all frame objects. The lock guards every member
// below it. It is a plain std::mutex, so a thread that holds it must not call a function that
// takes it again, HostAddFrameEvent included.
struct FrameSettings {
    std::mutex lock;
    std::map<int, LONG> keysToInput;
    LONG inputFocus = 0;
    double reference[3] = {0, 0, 0};
    std::vector<std::string> events;
};
FrameSettings& Settings() {
    // Made on first use and never deleted, so the settings outlive the static objects destroyed at
    // exit.
    static auto* settings = new FrameSettings;
    return *settings;
}

// The id of the frame's input field among its children.
constexpr int kInputFieldId = 59664;

class CHostMainFrame;
// The frame of each input field.
std::map<HWND, CHostMainFrame*>& InputFields() {
    // An entry lasts from MakeInputField to the field's WM_NCDESTROY; InputFieldProc finds its
    // frame through it.
    static auto* fields = new std::map<HWND, CHostMainFrame*>;
    return *fields;
}

// The number behind a registered name is known only at run time, so these ids are compared with
// if, not used as switch labels. Windows gives every caller that registers the same name the same
// number.
UINT PretranslateMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_INPUT_PRETRANSLATE);
    return id;
}
UINT ExternalUiMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
    return id;
}
// The same name is registered in framerequests.cpp, so both ids are equal; FrameRequestMessage
// sees the message first and leaves over only the requests it does not answer.
UINT InputFocusMessageId() {
    static const UINT id = RegisterWindowMessageA(HOST_MSG_INPUT_FOCUS);
    return id;
}

// The buffer has one character more than the reported length, for the terminator: "abc" reports 3,
// takes 4 and is cut back to the 3 characters copied. A failed or empty read gives an empty
// string.
std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    const int got = GetWindowTextA(window, text.data(), int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// Bound to an existing window by AttachMainFrame and deleted by itself in PostNcDestroy, so it
// must be made with new. FrameMessage fills the callbacks, and the input field and the public
// functions below read them.
class CHostMainFrame final : public CFrameWnd {
public:
    explicit CHostMainFrame(AppStruct* app) : m_app(app) {}

    HostFrameCallbacks m_callbacks;
    HWND m_input = nullptr;
    // The Edit control's own procedure, kept when the field is subclassed; what InputFieldProc
    // does not swallow goes on to it.
    WNDPROC m_inputProc = nullptr;

    void MakeInputField() {
        m_input = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 400, 20, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kInputFieldId)), nullptr, nullptr);
        if (!m_input) return;
        // Entered before the procedure is replaced, because InputFieldProc finds the frame and the
        // control's own procedure only through this map.
        InputFields()[m_input] = this;
        m_inputProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(m_input, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InputFieldProc)));
    }

    // The input field: the first character typed announces the input (phase 0), Enter runs it
    // (phase 1); the callback's 36 empties the field.
    static LRESULT CALLBACK InputFieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        const auto found = InputFields().find(window);
        if (found == InputFields().end()) return DefWindowProcA(window, message, wParam, lParam);
        CHostMainFrame* frame = found->second;
        const WNDPROC base = frame->m_inputProc;
        // The window's last message: the entry and m_input are dropped so that nobody uses the
        // dead handle. The base procedure was copied above and still gets the message.
        if (message == WM_NCDESTROY) {
            InputFields().erase(found);
            frame->m_input = nullptr;
            return CallWindowProcA(base, window, message, wParam, lParam);
        }
        if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            frame->RunInput();
            return 0;
        }
        // The WM_CHAR that follows the Enter key is swallowed too; a single-line edit control
        // would beep at it.
        if (message == WM_CHAR && (wParam == '\r' || wParam == '\n')) return 0;
        // Codes below 0x20, such as backspace (8), do not announce input. The control takes the
        // character first, so the callback sees it in the text: "L" typed into an empty field
        // gives a call with "L", a following "I" gives none as the length was already 1.
        if (message == WM_CHAR && wParam >= 0x20) {
            const bool wasEmpty = GetWindowTextLengthA(window) == 0;
            const LRESULT result = CallWindowProcA(base, window, message, wParam, lParam);
            if (wasEmpty && GetWindowTextLengthA(window) > 0 && frame->m_callbacks.pretranslate)
                frame->m_callbacks.pretranslate(WindowText(window).c_str(), 0);
            return result;
        }
        return CallWindowProcA(base, window, message, wParam, lParam);
    }

    void RunInput() {
        const std::string text = WindowText(m_input);
        // Without a callback the answer is 0, so the text stays in the field and "not handled" is
        // recorded.
        const int answer = m_callbacks.pretranslate ? m_callbacks.pretranslate(text.c_str(), 1) : 0;
        if (answer == 36) {
            SetWindowTextA(m_input, "");
            HostAddFrameEvent("handled");
        } else {
            HostAddFrameEvent("not handled");
        }
    }

    // The answer stays 0 when a request is taken without setting one. Logging comes after the
    // handling, so entries made while the message is handled stand before its own.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT answer = 0;
        if (FrameMessage(message, wParam, lParam, answer)) {
            hostdb::LogMainWindowMessage(message, wParam, lParam);
            return answer;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    // Commands of the table run here; their update answers their enabled item. Other ids have no
    // handler here.
    BOOL OnCmdMsg(UINT nID, int nCode, LRESULT* pResult) override {
        HostCommandInfo info;
        // CN_UPDATE_COMMAND_UI is an unsigned -1, so it is cast to compare with the signed nCode.
        if ((nCode == CN_COMMAND || nCode == int(CN_UPDATE_COMMAND_UI)) && HostFindCommand(m_app, LONG(nID), &info)) {
            if (nCode == CN_COMMAND) {
                // Returning TRUE ends the routing here, so the command is written to the log by
                // hand, in the form of a menu choice: the id in wParam and no control in lParam.
                hostdb::LogMainWindowMessage(WM_COMMAND, nID, 0);
                HostRunCommand(m_app, LONG(nID));
                return TRUE;
            }
            AnswerCommandUpdate(CCmdUI::Current(), info);
            return TRUE;
        }
        // Only an id that the command table does not know is offered to the local menus.
        if (nCode == CN_COMMAND && HostRunLocalMenuCommand(LONG(nID))) return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pResult);
    }

    void RecalcLayout(BOOL) override { RecalcFrameLayout(m_hWnd); }
    // The window owns the object once SubclassWindow has succeeded; nothing else may delete it
    // after that.
    void PostNcDestroy() override { delete this; }

private:
    // The handlers are asked in turn and the first that returns true ends the search, so their
    // order decides who answers a message that two of them know. False hands the message to
    // CFrameWnd.
    bool FrameMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
        FrameSettings& s = Settings();
        if (DockPaneMessage(m_hWnd, message, wParam, lParam, answer)) return true;
        if (FrameRequestMessage(m_app, m_hWnd, message, wParam, lParam, answer)) return true;
        if (PaletteToolsMessage(m_app, m_hWnd, message, wParam, lParam, answer)) return true;
        if (message == PretranslateMessageId()) {
            // A null lParam removes the callback. Other wParam values are taken as well, with the
            // answer 0.
            if (wParam == 2) m_callbacks.pretranslate = reinterpret_cast<HostInputPretranslateProc>(lParam);
            return true;
        }
        if (message == ExternalUiMessageId()) {
            // Requests 3 and 4 are taken here. Request 3 needs the page procedure stored by the
            // branch below, so a palette has to register it first; without one the dialog is not
            // shown and the answer is 0.
            if (OptionsRequest(m_app, m_hWnd, m_callbacks.aliasPage, wParam, lParam, answer)) return true;
            // The whole value has to match, 0xFFFF0002 here: a plain 2 is taken without storing
            // anything.
            if (wParam == MAKEWPARAM(2, 0xFFFF)) {
                m_callbacks.aliasPage = reinterpret_cast<HostAliasPageProc>(lParam);
                answer = kHostAliasPageId;
            } else if (wParam == MAKEWPARAM(12, 0xFFFF)) {
                // Providers add up: a second one does not replace the first, and one registered
                // twice is kept twice.
                if (lParam) m_callbacks.menuProviders.push_back(reinterpret_cast<HostLocalMenuProc>(lParam));
            } else if (wParam == 21) {
                if (lParam) *reinterpret_cast<HWND*>(lParam) = m_input;
            } else if (wParam == 24) {
                // lParam is the virtual key; a key without a setting answers 0.
                std::lock_guard guard(s.lock);
                const auto it = s.keysToInput.find(int(lParam));
                answer = it == s.keysToInput.end() ? 0 : it->second;
            }
            return true;
        }
        if (message == InputFocusMessageId()) {
            // Slot requests (wParam 0, or 2 in its low word) were answered by FrameRequestMessage
            // above. Of the rest only 7 has a value; the others answer 0.
            if (wParam == 7) {
                std::lock_guard guard(s.lock);
                answer = s.inputFocus;
            }
            return true;
        }
        if (PickMessage(message, wParam, lParam, answer)) return true;
        if (RunToolMessage(message, wParam, lParam, answer)) return true;
        if (ViewCenterMessage(m_app, message, wParam, lParam, answer)) return true;
        if (message == HOST_MSG_REFERENCE_POINT) {
            if (auto* vertex = reinterpret_cast<VertexStruct*>(lParam)) {
                std::lock_guard guard(s.lock);
                VertexSet(vertex, s.reference[0], s.reference[1], s.reference[2]);
            }
            // The answer is 1 even when no vertex was given and nothing was filled.
            answer = 1;
            return true;
        }
        return false;
    }

    AppStruct* m_app;
};

// Looks up the permanent object only, so no temporary wrapper is made for a window without one.
// Null for no application, no window, or a window bound to another class.
CHostMainFrame* FrameOf(AppStruct* app) {
    HWND window = app ? AppGetWindow(app) : nullptr;
    return window ? dynamic_cast<CHostMainFrame*>(CWnd::FromHandlePermanent(window)) : nullptr;
}

void AttachMainFrame(AppStruct* app, HWND window) {
    auto* frame = new CHostMainFrame(app);
    // If the window cannot be bound, no PostNcDestroy will come, so the object is deleted here.
    // The input field is made only afterwards, as it needs the frame's window as its parent.
    if (!frame->SubclassWindow(window)) {
        delete frame;
        return;
    }
    frame->MakeInputField();
}

} // namespace hostframe

HostFrameCallbacks HostGetFrameCallbacks(AppStruct* app) {
    hostframe::CHostMainFrame* frame = hostframe::FrameOf(app ? app : AppGetCurrentApp());
    // The caller gets a copy; callbacks registered later do not show in it.
    return frame ? frame->m_callbacks : HostFrameCallbacks{};
}

// Null until the frame is attached and again after the field is destroyed. FrameSlots calls this
// each time to refresh slot 1.
HWND HostFrameInputField(AppStruct* app) {
    hostframe::CHostMainFrame* frame = hostframe::FrameOf(app ? app : AppGetCurrentApp());
    return frame ? frame->m_input : nullptr;
}

// A second answer for the same key replaces the first; request 24 reads it.
void HostSetFrameKeyToInput(int virtKey, LONG answer) {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    s.keysToInput[virtKey] = answer;
}

void HostSetFrameInputFocusAnswer(LONG answer) {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    s.inputFocus = answer;
}

// The three coordinates are written under one lock, so a reader cannot get a mix of two points.
void HostSetFrameReferencePoint(double x, double y, double z) {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    s.reference[0] = x;
    s.reference[1] = y;
    s.reference[2] = z;
}

// Clears the shared settings and the unread events; the frames' callbacks and the text of the
// input field stay.
void HostResetFrameSettings() {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    s.keysToInput.clear();
    s.inputFocus = 0;
    s.reference[0] = s.reference[1] = s.reference[2] = 0;
    s.events.clear();
}

// The swap empties the list under the lock, so an event is handed out once and a second call gets
// only what came since.
std::vector<std::string> HostTakeFrameEvents() {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    std::vector<std::string> taken;
    taken.swap(s.events);
    return taken;
}

// Takes the settings lock, so it must not be called while that lock is held.
void HostAddFrameEvent(const std::string& text) {
    hostframe::FrameSettings& s = hostframe::Settings();
    std::lock_guard guard(s.lock);
    s.events.push_back(text);
}
