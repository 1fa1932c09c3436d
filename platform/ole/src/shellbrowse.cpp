// The shell's folder browser: a hidden window that speaks the browser's callback messages, answered
// by the folder responder of the Win32 stand-in.
#include "gxwin.h"
#include "shellitem.h"
#include "shlobj.h"

#include <cstring>
#include <string>

namespace {

constexpr char kBrowserClass[] = "GxFolderBrowser";

// What the browser's window holds while it runs.
struct Browser {
    gx::FolderBrowserRecord record;
    BROWSEINFOA* info = nullptr;
    std::string selection;
};

// An absolute identifier list of one desktop item that names the path, from the task allocator; null
// when the path does not fit an item.
LPITEMIDLIST PathList(const std::string& path) {
    return path.empty() ? nullptr : gxshell::MakeItem(gxshell::kPathTag, path);
}

// The callback told that the selection is now `path`.
void Select(HWND window, Browser& b, const std::string& path) {
    b.selection = path;
    if (!b.info->lpfn) return;
    LPITEMIDLIST pidl = PathList(path);
    b.info->lpfn(window, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl), b.info->lParam);
    CoTaskMemFree(pidl);
}

LRESULT CALLBACK BrowserProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!b) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case BFFM_SETSTATUSTEXTA:
        b->record.statusTexts.emplace_back(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        return 0;
    case BFFM_ENABLEOK:
        return 0;
    case BFFM_SETSELECTIONA: {
        std::string path;
        if (wParam) {
            path = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        } else {
            char buffer[MAX_PATH];
            if (SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), buffer)) path = buffer;
        }
        if (!path.empty()) Select(window, *b, gx::ToNativePath(path));
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

extern "C" PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
    if (!lpbi) return nullptr;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, kBrowserClass, &wc)) {
        wc.lpfnWndProc = BrowserProc;
        wc.lpszClassName = kBrowserClass;
        RegisterClassA(&wc);
    }
    Browser b;
    b.info = lpbi;
    b.record.request.owner = lpbi->hwndOwner;
    b.record.request.title = lpbi->lpszTitle ? lpbi->lpszTitle : "";
    b.record.request.flags = lpbi->ulFlags;
    HWND window = CreateWindowExA(0, kBrowserClass, "Browse for Folder", WS_POPUP, 0, 0, 0, 0, lpbi->hwndOwner, nullptr,
                                  nullptr, nullptr);
    if (!window) return nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&b));
    if (lpbi->lpfn) lpbi->lpfn(window, BFFM_INITIALIZED, 0, lpbi->lParam);
    b.record.request.selection = b.selection;
    std::optional<std::string> answer = gx::AskFolderBrowser(b.record.request, &b.record.answered);
    // Only existing folders can be chosen when the caller asks for file-system folders.
    if (answer && (lpbi->ulFlags & (BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS)) &&
        !gxshell::IsFolder(gx::ToNativePath(*answer)))
        answer.reset();
    if (answer) {
        *answer = gx::ToNativePath(*answer);
        if (*answer != b.selection) Select(window, b, *answer);
    }
    b.record.answer = answer;
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    gx::LogFolderBrowser(b.record);
    if (!answer) return nullptr;
    if (lpbi->pszDisplayName) {
        const size_t slash = gx::LastSeparator(*answer);
        const std::string name = slash == std::string::npos || answer->size() == 1 ? *answer : answer->substr(slash + 1);
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(lpbi->pszDisplayName, name.data(), n);
        lpbi->pszDisplayName[n] = 0;
    }
    return PathList(*answer);
}
