/*
 * Gives the brush editor, its pages and the tools their common ground: resource texts, number and
 * control helpers, messages to the rest of the application and the set-up of a pick. A command
 * name leaves here in one of two ways, as a notification whose string is freed on return, or as a
 * heap request posted to the frame, which owns it once the post succeeds. Dialogs and strings come
 * from the module's own resources.
 */
#include "brushshared.h"

#include <coredb/drawings.h>
#include <coredb/geometry.h>
#include <coredb/marks.h>
#include <coredb/propertyextras.h>
#include <coredb/views.h>
#include <draggers/edbasedragger.h>
#include <draggers/toolstrings.h>
#include <hostframe.h>
#include <tooldefs.h>

#include <afxwin.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <cstring>

std::string BrushString(UINT id) {
    char text[256];
    return LoadToolString(static_cast<int>(id), text) ? std::string(text) : std::string();
}

int BrushMessage(HWND owner, UINT id, const char* name, UINT type) {
    std::string text = BrushString(id);
    if (name) {
        std::string formatted;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only "%s" is replaced, and by hand, so other percent signs in the text or in the
            // name stay as they are: "Fill %s to 50%" with "Brick" gives "Fill Brick to 50%".
            if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
                formatted += name;
                ++i;
            } else {
                formatted += text[i];
            }
        }
        text = formatted;
    }
    const LPCSTR caption = AfxGetAppName();
    return MessageBoxA(owner, text.c_str(), caption ? caption : "", type);
}

bool ParseTypedNumber(const char* text, double* value) {
    int status = 0;
    const double v = StringToDouble('.', text ? text : "", &status);
    // A status of 0 means the text did not parse. The caller's value is not touched on failure.
    if (!status || !std::isfinite(v)) {
        MessageBeep(0);
        return false;
    }
    *value = v;
    return true;
}

// "%g" keeps six significant digits: 0.5 gives "0.5" but 1234567 gives "1.23457e+06", so reading a
// field back can lose precision.
std::string FormatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void NotifyCommandName(DWORD code, const char* command) {
    CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp());
    if (!manager || !command) return;
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    // The length includes the terminator: "AB" gives 3, so two characters are allocated, and
    // SysAllocStringLen adds room for the terminator that the second conversion writes.
    const int n = MultiByteToWideChar(CP_ACP, 0, command, -1, nullptr, 0);
    name.bstrVal = SysAllocStringLen(nullptr, UINT(n > 1 ? n - 1 : 0));
    if (name.bstrVal && n > 1) MultiByteToWideChar(CP_ACP, 0, command, -1, name.bstrVal, n);
    manager->Notify(code, 1, &name);
    // Frees the string, so a listener that needs the name after Notify must keep its own copy.
    VariantClear(&name);
}

DWORD AdviseAppListener(CNotifyCallback* listener) {
    CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp());
    return manager ? manager->Advise(listener) : 0;
}

void NotifyStopTool(const char* command) {
    NotifyCommandName(kNotifyStopTool, command);
}

bool PostRunToolRequest(HWND frame, const char* command, WORD count, const VARIANT* values) {
    if (!frame || !command) return false;
    // The post returns before the frame handles the message, so the request and all it points to
    // must be on the heap.
    auto* request = new RunToolRequest;
    const size_t length = std::strlen(command);
    request->name = new char[length + 1];
    std::memcpy(request->name, command, length + 1);
    if (count) {
        request->values = static_cast<VARIANT*>(CoTaskMemAlloc(sizeof(VARIANT) * count));
        if (!request->values) {
            delete[] request->name;
            delete request;
            return false;
        }
        for (WORD i = 0; i < count; ++i) {
            VariantInit(&request->values[i]);
            // VariantCopy clears its target first, hence the VariantInit. Strings are duplicated,
            // so the caller can clear its own values right after the call.
            VariantCopy(&request->values[i], &values[i]);
        }
        request->count = count;
    }
    // From here the frame owns the request; only a failed post falls through to the clean-up.
    if (PostMessageA(frame, TOOL_MSG_RUNTOOL, 0, reinterpret_cast<LPARAM>(request))) return true;
    for (WORD i = 0; i < request->count; ++i)
        VariantClear(&request->values[i]);
    CoTaskMemFree(request->values);
    delete[] request->name;
    delete request;
    return false;
}

// Reads at most 259 characters and answers "" for a null control.
std::string ControlText(HWND control) {
    char text[kStyleNameSize] = {};
    if (control) GetWindowTextA(control, text, sizeof text);
    return text;
}

void SetControlNumber(HWND dialog, int id, double value) {
    SetItemText(dialog, id, FormatNumber(value).c_str());
}

BOOL BrushToolTipText(NMHDR* header, std::string& keep) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    UINT_PTR id = header->idFrom;
    // With this flag idFrom holds a window handle, which has to be turned into the control's id
    // before it can name a string.
    if (info->uFlags & TTF_IDISHWND) id = static_cast<UINT_PTR>(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return FALSE;
    keep = BrushString(static_cast<UINT>(id));
    if (keep.empty()) return FALSE;
    info->lpszText = keep.data();
    return TRUE;
}

// The template is looked up by hand so that it comes from the module's resource instance. Nothing
// is freed, as a loaded resource lives as long as its module.
BOOL CreateBrushDialog(CDialog& dialog, UINT id, CWnd* parent) {
    const HINSTANCE resources = DraggersResourceInstance();
    HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(id), RT_DIALOG);
    if (!found) return FALSE;
    HGLOBAL loaded = LoadResource(resources, found);
    const auto* tpl = loaded ? static_cast<LPCDLGTEMPLATEA>(LockResource(loaded)) : nullptr;
    return tpl ? dialog.CreateIndirect(tpl, parent) : FALSE;
}

void SetItemText(HWND dialog, int id, const char* text) {
    if (HWND item = GetDlgItem(dialog, id)) SetWindowTextA(item, text);
}

void RedrawNow(HWND window) {
    if (!window) return;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

HWND FocusedField(HWND page) {
    HWND focus = ::GetFocus();
    // Only direct children count: when the focus is in the edit box inside a combo box, its parent
    // is the combo box and the answer is null.
    return focus && ::GetParent(focus) == page ? focus : nullptr;
}

GraphicStruct* PickRoot(DrawingStruct* drawing) {
    if (!drawing) return nullptr;
    if (GraphicStruct* root = DrawingRecCurrentRoot(drawing)) return root;
    // A nonzero space mode picks the model root, zero the paper root.
    return DrawingGetSpaceMode(drawing) ? DrawingGetModelRoot(drawing) : DrawingGetPaperRoot(drawing);
}

ToolPickSetup::ToolPickSetup(EDBaseDragger& tool, DrawingStruct* drawing, ViewportStruct* viewport, double x,
                             double y, double z, bool planeTemp) {
    point = VertexNewEx(x, y, z);
    // The transform comes before the copy, so viewPoint is converted from the point already placed
    // on the work plane.
    VertexTransform(point, DrawingGetWorkPlaneMatrix(drawing));
    viewPoint = VertexNewFromEx(point);
    CSystemUserToViewport(viewport, nullptr, point, viewPoint);
    temp = tool.NewTempGraphic(0, GRAPHIC_KIND_PLAIN, 0);
    if (planeTemp) {
        MatrixStruct* plane = WorkPlaneGetMatrix(drawing);
        if (temp) GraphicSetMatrix(temp, plane);
        // The matrix from WorkPlaneGetMatrix is disposed of here, whether or not a temporary
        // graphic was made.
        MatrixDispose(&plane);
    }
    scratch = VertexNewEx();
}

ToolPickSetup::~ToolPickSetup() {
    GraphicDispose(&temp);
    VertexDispose(&scratch);
    VertexDispose(&viewPoint);
    VertexDispose(&point);
}
