// The host's picture editor: a modal dialog built here over an image file, in which the user gives the
// bitmap's width and height and the crop edges; OK makes the cropped and scaled bitmap.
#include "dialogtemplate.h"

#include "coredb/imagedecode.h"

#include <coredb.h>
#include <coredb/styles.h>
#include <gxwin.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace hostframe {

namespace {

// Loads the image, settles limits, crop and size in a PictureEditor on the stack, and runs a modal
// dialog over it from a template written in memory. The dialog procedure shows these values and,
// on OK, stores the fields back only when all of them pass their checks. The exported function
// then has the bitmap made and copies it into a block that the caller owns. Called with nothing
// but its path argument, the same function frees such a block instead.
constexpr int kEditorDefaultLimits[4] = {1, 1, hostimage::kMaxBitmapSide, hostimage::kMaxBitmapSide};

struct PictureEditor {
    const hostimage::Image* image = nullptr;
    std::string caption;
    // Least width, least height, largest width, largest height, in that order: entry i + 2 is the
    // upper bound of entry i.
    int limits[4] = {};
    int width = 0, height = 0;
    RECT crop{}; // inclusive, in the image's pixels
};

// A whole number of at most nine digits (a sign allowed), blanks around it; false for anything else.
bool EditorReadNumber(const char* text, int& value) {
    // " -12 " gives -12, while "12a", "- 5" and an empty text are refused. On failure value keeps
    // what it held.
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int digits = 0;
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
        // overflow. Leading zeros count as digits too.
        if (++digits > 9) return false;
        v = v * 10 + (*p - '0');
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (digits == 0 || *p) return false;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

void EditorSetNumber(HWND dialog, int id, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    SetWindowTextA(GetDlgItem(dialog, id), text);
}

// The field's number when it lies in [low, high]; otherwise the message names the range, the field
// gets the focus and the answer is false.
bool EditorCheckField(HWND dialog, const PictureEditor& editor, int id, int low, int high, int& value) {
    char text[64] = "";
    GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
    // value is compared only after a successful read. A number outside the range has still been
    // written to it, so callers must not use it when the answer is false.
    if (EditorReadNumber(text, value) && value >= low && value <= high) return true;
    char message[96];
    std::snprintf(message, sizeof message, "The value must be in range [%d - %d]", low, high);
    MessageBoxA(dialog, message, editor.caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, id));
    return false;
}

// Reads every field; false (the dialog stays) at the first one out of its range.
bool EditorAccept(HWND dialog, PictureEditor& editor) {
    const int w = editor.image->width, h = editor.image->height;
    int width, height, left, top, right, bottom;
    // The order matters: left and top are read before right and bottom because they are the lower
    // bounds of those fields. In an image 100 pixels wide, a left edge of 20 lets the right edge
    // be 20 to 99. The chain stops at the first failure, so the user sees one message at a time.
    if (!EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_WIDTH, editor.limits[0], editor.limits[2],
                          width) ||
        !EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_HEIGHT, editor.limits[1], editor.limits[3],
                          height) ||
        !EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_LEFT, 0, w - 1, left) ||
        !EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_TOP, 0, h - 1, top) ||
        !EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_RIGHT, left, w - 1, right) ||
        !EditorCheckField(dialog, editor, HOST_PICTURE_EDITOR_BOTTOM, top, h - 1, bottom))
        return false;
    // Stored only once every field has passed, so a refused OK leaves the editor's earlier values
    // whole.
    editor.width = width;
    editor.height = height;
    editor.crop = RECT{left, top, right, bottom};
    return true;
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; messages such as WM_SETFONT arrive before
    // that, hence the test under IDOK.
    auto* editor = reinterpret_cast<PictureEditor*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        editor = reinterpret_cast<PictureEditor*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetWindowTextA(dialog, editor->caption.c_str());
        char size[64];
        std::snprintf(size, sizeof size, "%d x %d pixels", editor->image->width, editor->image->height);
        SetWindowTextA(GetDlgItem(dialog, HOST_PICTURE_EDITOR_IMAGE), size);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_WIDTH, editor->width);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_HEIGHT, editor->height);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_LEFT, editor->crop.left);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_TOP, editor->crop.top);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_RIGHT, editor->crop.right);
        EditorSetNumber(dialog, HOST_PICTURE_EDITOR_BOTTOM, editor->crop.bottom);
        // TRUE lets the system give the focus to the first control with a tab stop, here the width
        // field.
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && editor) {
            if (EditorAccept(dialog, *editor)) EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Escape and the caption's close box arrive here as IDCANCEL as well, so no WM_CLOSE case
        // is needed.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Writes the template in the order in which Windows reads it: styles, item count, position and
// size, menu, class, title, font, then the items. A value moved or left out shifts the meaning of
// everything after it.
DialogTemplateWriter EditorTemplate() {
    using T = DialogTemplateWriter;
    T t;
    t.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    // Must equal the number of Item calls below; change both together when a control is added or
    // removed.
    t.Word(16); // items
    for (short v : {short(0), short(0), short(186), short(112)})
        t.Word(WORD(v));
    t.Word(0); // no menu
    t.Word(0); // the dialog class
    t.Text("Picture");
    // The point size and face name are expected here only because DS_SETFONT is among the styles.
    t.Word(8);
    t.Text("MS Sans Serif");
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const DWORD field = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    t.Item(label, 7, 7, 172, 8, HOST_PICTURE_EDITOR_IMAGE, T::kStatic, "");
    // Captions that are never looked up share the id -1. Items are also the tab order, so each
    // field follows its caption and the buttons come last.
    t.Item(label, 7, 24, 40, 8, WORD(-1), T::kStatic, "Width:");
    t.Item(field, 50, 22, 40, 12, HOST_PICTURE_EDITOR_WIDTH, T::kEdit, "");
    t.Item(label, 96, 24, 40, 8, WORD(-1), T::kStatic, "Height:");
    t.Item(field, 139, 22, 40, 12, HOST_PICTURE_EDITOR_HEIGHT, T::kEdit, "");
    t.Item(label, 7, 44, 40, 8, WORD(-1), T::kStatic, "Left:");
    t.Item(field, 50, 42, 40, 12, HOST_PICTURE_EDITOR_LEFT, T::kEdit, "");
    t.Item(label, 96, 44, 40, 8, WORD(-1), T::kStatic, "Top:");
    t.Item(field, 139, 42, 40, 12, HOST_PICTURE_EDITOR_TOP, T::kEdit, "");
    t.Item(label, 7, 62, 40, 8, WORD(-1), T::kStatic, "Right:");
    t.Item(field, 50, 60, 40, 12, HOST_PICTURE_EDITOR_RIGHT, T::kEdit, "");
    t.Item(label, 96, 62, 40, 8, WORD(-1), T::kStatic, "Bottom:");
    t.Item(field, 139, 60, 40, 12, HOST_PICTURE_EDITOR_BOTTOM, T::kEdit, "");
    t.Item(label, 7, 80, 172, 8, WORD(-1), T::kStatic, "The crop edges count the picture's pixels from 0.");
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 75, 92, 50, 14, IDOK, T::kButton, "OK");
    t.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 129, 92, 50, 14, IDCANCEL, T::kButton,
           "Cancel");
    return t;
}

} // namespace

} // namespace hostframe

extern "C" void* gdpOpenPictureEditor(HWND window, const char* caption, const void* path, int* size,
                                      RECT* crop, const int* limits) {
    using namespace hostframe;
    // The release call: with all other arguments null, path is not a file name but a block
    // returned earlier. This has to come before the test of size, which would otherwise end the
    // call without freeing it.
    if (!window && !caption && !size && !crop && !limits) {
        DBAPIDisposeEx(const_cast<void*>(path));
        return nullptr;
    }
    if (!size) return nullptr;
    hostimage::Image image;
    if (!path || hostimage::ReadImage(static_cast<const char*>(path), image) != hostimage::ImageError::None) {
        *size = 0;
        return nullptr;
    }
    PictureEditor editor;
    editor.image = &image;
    editor.caption = caption && *caption ? caption : "Picture";
    // Limits within what a bitmap may be, each least no larger than its largest.
    const int* given = limits ? limits : kEditorDefaultLimits;
    for (int i = 0; i < 4; ++i)
        editor.limits[i] = std::clamp(given[i], 1, hostimage::kMaxBitmapSide);
    // Limits given the wrong way round are exchanged: widths of 200 and 100 become 100 to 200.
    // std::clamp below needs the lower bound not to exceed the upper.
    for (int i = 0; i < 2; ++i)
        if (editor.limits[i] > editor.limits[i + 2]) std::swap(editor.limits[i], editor.limits[i + 2]);
    RECT wanted = crop ? *crop : RECT{};
    // A rectangle whose opposite corners coincide, as in an all-zero one, means the whole image:
    // 640 x 480 pixels give {0, 0, 639, 479}.
    const bool none = wanted.left == wanted.right && wanted.top == wanted.bottom;
    if (none) wanted = RECT{0, 0, image.width - 1, image.height - 1};
    // Left and top come first, being the lower bounds for right and bottom. For a width of 100,
    // edges 150 and 120 both become 99, so the crop never turns inside out.
    editor.crop.left = std::clamp<LONG>(wanted.left, 0, image.width - 1);
    editor.crop.top = std::clamp<LONG>(wanted.top, 0, image.height - 1);
    editor.crop.right = std::clamp<LONG>(wanted.right, editor.crop.left, image.width - 1);
    editor.crop.bottom = std::clamp<LONG>(wanted.bottom, editor.crop.top, image.height - 1);
    // Both edges belong to the crop, hence the + 1: columns 10 to 29 make 20 pixels, which a least
    // width of 32 raises to 32.
    editor.width =
        std::clamp<int>(editor.crop.right - editor.crop.left + 1, editor.limits[0], editor.limits[2]);
    editor.height =
        std::clamp<int>(editor.crop.bottom - editor.crop.top + 1, editor.limits[1], editor.limits[3]);

    const DialogTemplateWriter dialog = EditorTemplate();
    HINSTANCE instance = gx::ModuleFromAddress(reinterpret_cast<const void*>(&gdpOpenPictureEditor));
    // The call returns only when the dialog has closed, so the pointers to the local editor, image
    // and template stay valid. A dialog that cannot be created does not return IDOK either and
    // ends like a cancel.
    if (DialogBoxIndirectParamA(instance, dialog.Get(), window, EditorProc,
                                reinterpret_cast<LPARAM>(&editor)) != IDOK)
        return nullptr;
    std::vector<uint8_t> dib;
    if (!hostimage::MakeDib(image, editor.crop.left, editor.crop.top, editor.crop.right, editor.crop.bottom,
                            editor.width, editor.height, dib))
        return nullptr;
    // Taken from the allocator that the release call above frees with; the vector's own memory
    // would end with this function.
    void* block = DBAPINewEx(dib.size());
    if (!block) return nullptr;
    std::memcpy(block, dib.data(), dib.size());
    *size = static_cast<int>(dib.size());
    if (crop) *crop = editor.crop;
    return block;
}
