// The records behind window handles and what the window manager, the dialogs and the built-in
// controls share.
#pragma once

#include "gxwin.h"

#include <memory>
#include <string>
#include <vector>

namespace gx::win {

// The state of a built-in control (a button's check ...), owned by its window.
struct ControlModel {
    virtual ~ControlModel() = default;
};

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    bool builtIn = false;
    ATOM atom = 0;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    HWND parent = nullptr; // children only
    HWND owner = nullptr;  // top-level windows only
    std::vector<HWND> children;
    RECT rect{};
    LONG_PTR userData = 0;
    HFONT font = nullptr; // WM_SETFONT / WM_GETFONT
    HFONT ownedFont = nullptr; // a dialog's font from its template, deleted with the dialog
    int invalidations = 0;
    int scrollMin[2] = {0, 0}, scrollMax[2] = {0, 0}, scrollPos[2] = {0, 0}; // SB_HORZ, SB_VERT
    bool lastErase = false;
    std::vector<BYTE> extra; // the class's window extra bytes
    bool destroying = false;
    std::unique_ptr<ControlModel> model;
    // Dialogs.
    bool dialog = false;
    DLGPROC dialogProc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR dialogUser = 0;
    bool ended = false;
    INT_PTR result = 0;
};

// The live window of a handle, null otherwise (the last error set to ERROR_INVALID_WINDOW_HANDLE).
Window* Find(HWND handle);
// The model of a built-in control, made on first use.
template <class T>
T& ModelOf(Window& w) {
    if (!w.model) w.model = std::make_unique<T>();
    return static_cast<T&>(*w.model);
}

// Creates a window; `prepare` runs on the record before any message is sent (a dialog's procedure).
HWND Create(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, HWND parent,
            LONG_PTR id, HINSTANCE instance, LPVOID param, void (*prepare)(Window&, void*), void* context);

// Registers the built-in classes once (Button, Static, ListBox, Edit, ComboBox, the dialog class).
void RegisterBuiltInClasses();
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Kills the timers of a window being destroyed.
void KillWindowTimers(HWND window);
// The window's top-left corner on the screen (the sum of the origins up its parent chain).
POINT ScreenOrigin(const Window& w);

} // namespace gx::win
