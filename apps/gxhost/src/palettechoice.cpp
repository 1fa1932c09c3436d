// The palette command's choices made for the user: a tree item selected by its text, file dialogs
// answered with a path, and the edit fields of the modal dialogs it answers.
#include "palettechoice.h"

#include <commctrl.h>
#include <commdlg.h>
#include <gxwin.h>

#include <cstring>
#include <strings.h>
#include <functional>
#include <ostream>

namespace gxhost {

int TakePaletteChoice(const std::vector<std::string>& args, size_t& i, PaletteChoices& choices, std::ostream& err) {
    const std::string& a = args[i];
    // With 0 neither i nor choices has changed, so the caller can go on to test the argument as
    // something else.
    if (a != "--select" && a != "--file") return 0;
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        err << "gxhost: " << a << (a == "--select" ? " needs a TEXT\n" : " needs a PATH\n");
        return -1;
    }
    (a == "--select" ? choices.select : choices.file) = args[++i];
    return 1;
}

PaletteFileAnswers::PaletteFileAnswers(const PaletteChoices& choices, std::ostream& out) {
    // The responder is called after this constructor has returned, so it holds its own copy of the
    // path and a pointer to the stream, which must outlive this object.
    const std::optional<std::string> file = choices.file;
    std::ostream* sink = &out;
    gx::SetFileDialogResponder([file, sink](const gx::FileDialogRequest& request) -> std::optional<std::string> {
        *sink << (request.save ? "save" : "open") << " dialog [" << request.title << "]: "
              << (file ? *file : std::string("cancel")) << "\n";
        // An empty optional cancels the dialog.
        return file;
    });
}

PaletteFileAnswers::~PaletteFileAnswers() {
    // Without this a later dialog would still print through the stored stream pointer.
    gx::SetFileDialogResponder(nullptr);
}

namespace {

// Looks at a child, then at everything below it, before the next sibling; null when no tree view
// is found.
HWND FindTree(HWND window) {
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        if (std::strcmp(name, WC_TREEVIEWA) == 0) return child;
        if (HWND inner = FindTree(child)) return inner;
    }
    return nullptr;
}

std::string ItemText(HWND tree, HTREEITEM item) {
    // Starts empty, and cuts an item's text at 259 characters, so a longer wanted text matches no
    // item.
    char text[260] = "";
    TVITEMA record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = text;
    record.cchTextMax = sizeof text;
    TreeView_GetItem(tree, &record);
    return text;
}

// A parent is tested before its children, and these before its next sibling. A null first, as
// below a leaf, ends the recursion.
HTREEITEM FindItem(HWND tree, HTREEITEM first, const std::string& text) {
    for (HTREEITEM item = first; item; item = TreeView_GetNextSibling(tree, item)) {
        if (ItemText(tree, item) == text) return item;
        if (HTREEITEM inner = FindItem(tree, TreeView_GetChild(tree, item), text)) return inner;
    }
    return nullptr;
}

} // namespace

bool SelectPaletteItem(HWND palette, const std::string& text) {
    HWND tree = palette ? FindTree(palette) : nullptr;
    HTREEITEM item = tree ? FindItem(tree, TreeView_GetRoot(tree), text) : nullptr;
    // A missing palette, tree or item each arrives here as a null item and gives false.
    return item && TreeView_SelectItem(tree, item);
}

std::string DialogEditTexts(HWND dialog) {
    std::string texts;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        // Window class names ignore case, so "EDIT" counts too. Only direct children of the dialog
        // are looked at.
        if (strcasecmp(name, "Edit") != 0) continue;
        char text[260] = "";
        GetWindowTextA(child, text, sizeof text);
        texts += std::string(" \"") + text + "\"";
    }
    return texts;
}

} // namespace gxhost
