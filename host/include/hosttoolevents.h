// The host's prompt and local-menu service: what a running add-in tool reaches by QueryInterface on
// the Application. It is no type library's interface; its two operations follow IDispatch's slots.
// What the tools ask of it is kept, for the runner to print and for tests to read.
#pragma once

#include <oaidl.h>
#include <wintypes.h>

#include <functional>
#include <string>
#include <vector>

struct AppStruct;

// {0C926530-68C5-11D2-8D5E-000021452DB6}
inline constexpr IID IID_IHostToolEvents = {0x0C926530, 0x68C5, 0x11D2, {0x8D, 0x5E, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6}};

struct IHostToolEvents : public IDispatch {
    // Operation 7: the running tool's prompt line; an empty or null text clears it. `reserved` is 0.
    virtual HRESULT STDMETHODCALLTYPE SetPrompt(IDispatch* tool, BSTR text, LONG reserved) = 0;
    // Operation 8: installs the tool's local menu of `count` entries (count 0 removes it). captions: a
    // text array of the entries; texts: a two-dimensional text array, (i, 0) the entry's text and
    // (i, 1) its help id; enabled and checked: Boolean arrays. The arrays may be omitted (VT_ERROR)
    // when the menu is removed.
    virtual HRESULT STDMETHODCALLTYPE SetLocalMenu(IDispatch* tool, LONG count, VARIANT* captions, VARIANT* texts,
                                                   VARIANT* enabled, VARIANT* checked, LONG flag) = 0;
};

struct HostLocalMenuEntry {
    std::string caption;
    std::string text;
    std::string help;
    bool enabled = false;
    bool checked = false;
};

// The local menu the running tool installed; `shown` false when there is none.
struct HostLocalMenu {
    bool shown = false;
    LONG flag = 0;
    std::vector<HostLocalMenuEntry> entries;
};

// The service of the application (a new reference), for the application object's QueryInterface.
HRESULT HostQueryToolEvents(AppStruct* app, void** out);
// The prompt line and the local menu as the tools left them.
GX_API std::string HostToolPrompt();
GX_API HostLocalMenu HostToolLocalMenu();
// The requests since the last take, one line each: "prompt: TEXT", "prompt cleared",
// "local menu: CAPTION [HELP] (enabled, checked)..." or "local menu removed".
GX_API std::vector<std::string> HostTakeToolEventsLog();
// Called with each such line as it comes (the runner prints them); null stops it.
GX_API void HostSetToolEventsListener(std::function<void(const std::string&)> listener);
// Forgets the prompt, the menu and the log.
GX_API void HostClearToolEvents();
