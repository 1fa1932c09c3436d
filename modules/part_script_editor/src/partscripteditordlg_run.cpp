// The palette's runs of its script: the part an update replaces, the run itself inside one undo step,
// the temporary copy of a changed script, the error list it fills and the value View Identifier shows.
#include "partscripteditordlg.h"

#include "psmdebugcontext.h"
#include "psmresources.h"
#include "psmsyntax.h"
#include "resource.h"

#include <appapi.h>
#include <coredb.h>
#include <coredb/constructsupport.h>
#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/graphicprops.h>
#include <coredb/properties.h>
#include <dbnfapi.h>
#include <gxwin.h>
#include <hostcom.h>
#include <undoapi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Where the run's notification is said to come from.
constexpr const char* kNotifySource = "PartScriptEditorDlg";
constexpr int kNotifyLine = 2142;
constexpr int kNotifyReplaced = 29;
constexpr WORD kChildSelected = 4;

DrawingStruct* RunActiveDrawing() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppRecActiveDrawing(app) : nullptr;
}

// A graphic the script may update: a "KVSYMBOL" part whose first own property is 0.
bool IsEditablePart(GraphicStruct* graphic) {
    if (!graphic) return false;
    AppStruct* app = AppGetCurrentApp();
    const LONG method = app ? RegenMethodFromName(app, "KVSYMBOL") : 0;
    if (!method || GraphicRecRegenID(graphic) != method) return false;
    // Own properties are numbered after the method's base, so a base of 100 makes the first one
    // 101.
    const LONG id = RegenMethodGetBaseID(app, method, 0) + 1;
    VARIANT value;
    VariantInit(&value);
    ULONG flag = 0;
    if (GraphicGetPropertyEx(graphic, id, 0, VT_VARIANT, &value, 0, 0)) {
        VARIANT number;
        VariantInit(&number);
        // The flag starts at 0 and changes only after both the read and the conversion succeed, so
        // a part whose property cannot be read counts as editable.
        if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_UI4))) flag = number.ulVal;
        VariantClear(&number);
    }
    VariantClear(&value);
    return flag == 0;
}

void RefreshHostSelection() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return;
    IHostApplication* host = nullptr;
    if (SUCCEEDED(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host))) && host) {
        host->SelectionChanged(1);
        host->Release();
    }
    custom->Release();
}

// The result is empty when the path has no separator, and Run then enters no file into the debug
// context.
CString ScriptFileNameOf(const CString& path) {
    const size_t separator = gx::LastSeparator(static_cast<LPCSTR>(path));
    return separator == std::string::npos ? CString() : path.Mid(static_cast<int>(separator) + 1);
}

} // namespace

// The context and the label go together because CodeInfoText matches the label's name and then
// reads that context's result. Both pointers are nulled, so calling this again is harmless.
void PartScriptEditorDlg::DeleteDebugContext() {
    delete m_debugContext;
    m_debugContext = nullptr;
    if (m_valueLabel) {
        DBAPIDisposeEx(m_valueLabel);
        m_valueLabel = nullptr;
    }
}

// A single selected editable part wins over the remembered one; otherwise the remembered id is
// looked up and checked again, since that part may be gone or no longer editable. Answers 0 when
// neither serves and leaves m_targetSymbolId to the caller.
LONG PartScriptEditorDlg::ResolveTarget() {
    DrawingStruct* drawing = RunActiveDrawing();
    if (!drawing) return 0;
    GraphicStruct* candidate = nullptr;
    GraphicStruct* list = DrawingGetModelRoot(drawing);
    if (list && GraphicCount(list, 0, kChildSelected) == 1) {
        GraphicStruct* selected = GraphicFirst(list, nullptr, 0, kChildSelected);
        if (IsEditablePart(selected)) candidate = selected;
    }
    if (!candidate && m_targetSymbolId) candidate = DrawingGetGraphicFromID(drawing, m_targetSymbolId);
    return candidate && IsEditablePart(candidate) ? GraphicGetID(candidate) : 0;
}

CString PartScriptEditorDlg::TemporaryScriptPath(const CString& scriptPath) {
    const size_t separator = gx::LastSeparator(static_cast<LPCSTR>(scriptPath));
    const CString folder = separator == std::string::npos ? CString() : scriptPath.Left(static_cast<int>(separator) + 1);
    for (int number = 0;; ++number) {
        CString path;
        path.Format("%sTemp%d.ppm", static_cast<LPCSTR>(folder), number);
        // Any failure to read the attributes ends the search, not just a missing file. With
        // Temp0.ppm present and Temp1.ppm absent the answer is Temp1.ppm; in an unreachable folder
        // it is Temp0.ppm, and the trouble shows when WriteText fails.
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return path;
    }
}

// The script runs from its file, or from a temporary copy when the text has changes. With insert
// false and a known target the new part takes the old one's place; identifier names the value to
// look up and is null for a plain run.
void PartScriptEditorDlg::Run(BOOL insert, const char* identifier) {
    if (m_scriptPath.IsEmpty() && !PromptSave(TRUE)) return;
    DrawingStruct* drawing = RunActiveDrawing();
    if (!drawing) {
        m_activeDrawing = nullptr;
        m_targetSymbolId = 0;
        return;
    }
    m_activeDrawing = drawing;
    // Read once and used again at the end, so the file deleted there is the temporary copy and not
    // the user's script.
    const BOOL modified = m_edit.GetModify();
    CString scriptFile = m_scriptPath;
    if (modified) {
        scriptFile = TemporaryScriptPath(m_scriptPath);
        CString why;
        if (!WriteText(scriptFile, &why)) {
            // Nothing to run: the changed text could not be put where the host reads it.
            CString text;
            text.Format(PsmLoadString(IDS_PPM_CANNOT_RUN), static_cast<LPCSTR>(scriptFile), static_cast<LPCSTR>(why));
            CPsmResourceScope resources;
            ::MessageBoxA(m_hWnd, text, PsmLoadString(IDS_PPM_NAME), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // Taken from the script's own path rather than the temporary copy's, so the title, the part's
    // tool name and the context's file name stay those of the real script.
    const CString scriptName = ScriptFileNameOf(m_scriptPath);
    const int dot = scriptName.ReverseFind('.');
    // Only the last extension is cut: "box.v2.ppm" gives "box.v2", while a name without a dot
    // gives an empty base name.
    const CString baseName = dot < 0 ? CString() : scriptName.Left(dot);
    CString title;
    title.Format(PsmLoadString(m_targetSymbolId && !insert ? IDS_PPM_UPDATE_TITLE : IDS_PPM_INSERT_TITLE),
                 static_cast<LPCSTR>(baseName));

    if (m_scriptPath.IsEmpty()) ForgetErrors();
    m_errorMap.clear();
    m_fileStack.clear();
    m_edit.GetWindowText(m_runSnapshot);
    // Must come before the run: it also frees and nulls the previous label, whose pointer the run
    // is about to fill in.
    DeleteDebugContext();
    // Holds the addresses of the two members just emptied, and outlives the run so that
    // CodeInfoText can still ask it for the result.
    m_debugContext = new CKVPSMDebugContext(drawing, &m_errorMap, &m_fileStack);
    if (!scriptName.IsEmpty()) m_debugContext->enter_file(scriptName);

    // Looked up before the run, because a successful run overwrites m_targetSymbolId with the new
    // part's id.
    GraphicStruct* oldPart = m_targetSymbolId ? DrawingGetGraphicFromID(drawing, m_targetSymbolId) : nullptr;
    GraphicStruct* newPart = nullptr;
    BOOL oldSelected = FALSE;
    {
        // These objects are destroyed in reverse order at the end of the block: the record goes
        // before the title value it points to, and the undo record closes last, around everything
        // done to the drawing here.
        CDbUndoRecord undo(drawing, title);
        CRenderSceneUpdate update;
        CDbnfGraphicVariant titleValue(static_cast<LPCSTR>(title));
        CDbnfDrawingNotifyRecord record(drawing, &titleValue);
        newPart = KVCheckAndInsertParaSymbol(drawing, scriptFile, m_debugContext, 0, identifier, &m_valueLabel);
        if (newPart) {
            // The new part becomes the target, so a further update run replaces this result.
            m_targetSymbolId = GraphicGetID(newPart);
            GraphicSetToolName(newPart, baseName);
        } else {
            // A failed run keeps the part it would have replaced, and keeps it as the target.
            m_targetSymbolId = !insert && oldPart ? GraphicGetID(oldPart) : 0;
        }
        if (!insert && oldPart && newPart) {
            // Read before the old part is set back to normal below, so that the new part can take
            // over the selection.
            oldSelected = GraphicGetSelected(oldPart);
            GraphicDrawEx2(oldPart, nullptr, DrawingGetActiveViewport(drawing, 3, 1, 0), 0);
            GraphicSetNormal(oldPart, 0);
            CDbnfGraphicVariant parent((GraphicRecFlags(oldPart) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(oldPart));
            CDbnfGraphicVariant old(oldPart);
            NotifyEngineNotify(nullptr, kNotifySource, kNotifyLine, kNotifyReplaced, 0, 3, &record.m_drawing, &parent, &old);
        }
    }
    // oldSelected stays FALSE for an insertion or a failed run, so only a real replacement changes
    // the selection and tells the host.
    if (oldSelected && newPart) {
        GraphicSetSelected(newPart, 1);
        GraphicDrawEx2(newPart, nullptr, DrawingGetActiveViewport(drawing, 3, 1, 0), 0);
        RefreshHostSelection();
    }
    if (modified) DeleteFileA(scriptFile);

    const LONG first = ShowRunErrors(scriptName);
    // Posted rather than sent, so the caret moves after this run has returned. The line is
    // zero-based, and -1 leaves the caret where it is.
    if (first >= 0) m_edit.PostMessage(WM_SETPPMCARET, 0, static_cast<LPARAM>(first));
}

// Turns the error map into list rows, then empties the map. Answers the zero-based line of the
// first error listed for the script itself, or -1 when there is none.
LONG PartScriptEditorDlg::ShowRunErrors(const CString& scriptName) {
    RECT client{};
    GetClientRect(&client);
    if (m_errorMap.empty()) {
        if (::IsWindowVisible(m_errorList.m_hWnd)) {
            ::ShowWindow(m_errorList.m_hWnd, SW_HIDE);
            Layout(client.right, client.bottom);
        }
        return -1;
    }
    ::ShowWindow(m_errorList.m_hWnd, SW_SHOW);
    LONG first = -1;
    for (const auto& [file, lines] : m_errorMap) {
        for (const LONG line : lines) {
            CString entry;
            entry.Format("%s: %d", file.c_str(), line + 1);
            m_errorList.AddString(entry);
        }
        // Errors in other files are listed but do not move the caret.
        if (first < 0 && !lines.empty() && scriptName.CompareNoCase(file.c_str()) == 0) first = lines.front();
    }
    Layout(client.right, client.bottom);
    m_edit.RecolourRequest();
    m_errorMap.clear();
    return first;
}

CString PartScriptEditorDlg::CodeInfoText(const char* className, const std::string& token, bool identifier) const {
    CString text;
    if (identifier && m_debugContext && m_valueLabel) {
        // The name compared is what follows the label's last bar: "a|b|width" matches the token
        // "width", and a label without a bar is compared whole.
        const char* bar = std::strrchr(m_valueLabel, '|');
        if (token == (bar ? bar + 1 : m_valueLabel)) {
            RValue value;
            m_debugContext->get_result(value);
            switch (value.kind()) {
            case RValue::kNumber: text.Format("%s: %s = %f", className, token.c_str(), value.number()); break;
            case RValue::kText:
                // Copied by its stated length, so that %s gets a terminated string.
                text.Format("%s: %s = %s", className, token.c_str(), std::string(value.text(), value.textLength()).c_str());
                break;
            case RValue::kPoint:
                text.Format("%s: %s = Point(%.3f, %.3f, %.3f)", className, token.c_str(), value.x(), value.y(), value.z());
                break;
            case RValue::kGraphic:
                text.Format(value.graphic() ? "%s: %s = PPM Symbol" : "%s: %s = Unknown value", className, token.c_str());
                break;
            default: text.Format("%s: %s = Unknown value", className, token.c_str()); break;
            }
            return text;
        }
    }
    text.Format("%s: %s", className, token.c_str());
    return text;
}

void PartScriptEditorDlg::OnPlay() {
    if (m_updateMode) m_targetSymbolId = ResolveTarget();
    // Outside update mode the target is not resolved first; Run then sets it to the new part, or
    // to 0 on failure.
    Run(!m_updateMode, nullptr);
    UpdateControls();
}

void PartScriptEditorDlg::OnUpdateMode() {
    m_updateMode = !m_updateMode;
}

void PartScriptEditorDlg::OnViewIdentifier() {
    if (!RunActiveDrawing()) {
        m_activeDrawing = nullptr;
        m_targetSymbolId = 0;
        return;
    }
    if (!m_snapshot.HasText()) return;
    CHARRANGE selection{0, 0};
    m_edit.GetSel(selection);
    const std::string_view script(m_snapshot.text, static_cast<size_t>(m_snapshot.length));
    // The selection is clamped because the text may have changed since the snapshot. Mask 16 is
    // the same bit that OnUpdateViewIdentifier tests as 0x10.
    const std::string token =
        PsmClassToken(script, m_snapshot.classes, std::clamp<LONG>(selection.cpMin, 0, m_snapshot.length), 16);
    if (token.empty()) return;
    if (m_updateMode) m_targetSymbolId = ResolveTarget();
    // This is a full run with the same effect on target and error list as Play. The token is a
    // string of its own, so it stays valid if the snapshot is replaced meanwhile. RefreshStatus
    // then shows the value through CodeInfoText.
    Run(!m_updateMode, token.c_str());
    RefreshStatus();
}
