// The brush editor tool: the docked "Brush Editor" pane over the attached drawing, the brush table's
// listener that keeps the pane's list in step with the table, and the listener that finishes the tool
// when the pane (or anyone) sends code 22 with its command name.
#include "brusheditordragger.h"

#include "brush/brusheditor.h"
#include "brush/brushshared.h"
#include "dockpane.h"
#include "listeners.h"
#include "resource.h"
#include "tooltable.h"

#include <coredb.h>
#include <coredb/styles.h>
#include <notifymanager.h>

#include <cstring>
#include <string>

namespace brusheditortool {

// Codes that reach the brush table's listener whatever their argument count.
constexpr int kAnyPhaseCodes[] = {79, 80};
// Calls with fewer arguments than this are not yet the change itself.
constexpr int kFirstPhase = 4;
// A notification the sender flags with this bit is not for the tool.
constexpr int kIgnoredFlag = 0x1;

// The value of a VT_UI4 argument, 0 for anything else.
ULONG Ui4(const VARIANT* v) {
    return v && v->vt == VT_UI4 ? v->ulVal : 0;
}

} // namespace brusheditortool

BrushEditorDragger::BrushEditorDragger() = default;

BrushEditorDragger::~BrushEditorDragger() {
    // A tool deleted without its last Reset still leaves nothing advised on the host.
    Unadvise();
    CloseEditor();
    m_treeRestoreMode = 1;
}

EDBaseDragger* NewBrushEditorDragger() {
    return new BrushEditorDragger;
}

// ---- the pane ---------------------------------------------------------------------------------------

void BrushEditorDragger::Unadvise() {
    if (m_tableCookie) {
        int out = 0;
        NotifyEngineUnadviseDbNotify(BrushStyleGetHandle(m_drawing), m_tableCookie, &out, 1, kTableChanged);
        m_tableCookie = 0;
    }
}

void BrushEditorDragger::OpenEditor(DrawingStruct* drawing) {
    m_editor = new CEditBrushstyleDlg(nullptr, drawing, m_frameWnd);
    if (!m_editor->CreateFromTemplate()) {
        delete m_editor;
        m_editor = nullptr;
        return;
    }
    const HWND pane = m_editor->m_hWnd;
    SetWindowLongA(pane, GWL_EXSTYLE, GetWindowLongA(pane, GWL_EXSTYLE) | WS_EX_STATICEDGE | WS_EX_CLIENTEDGE);
    DockToolPane(m_frameWnd, IDS_PANE_BRUSHEDITOR, pane, m_commandId);
}

void BrushEditorDragger::CloseEditor() {
    DropAppListener(m_listener, m_listenerCookie);
    if (!m_editor) return;
    CEditBrushstyleDlg* editor = m_editor;
    m_editor = nullptr; // nothing reaches the pane while it closes
    editor->PrepareClose();
    RemoveToolPane(m_frameWnd, m_commandId);
    if (editor->m_hWnd) editor->DestroyWindow();
    delete editor;
}

// ---- operations -------------------------------------------------------------------------------------

int BrushEditorDragger::Reset(DrawingStruct* drawing) {
    // Also the end of a tool that is attached to nothing: the base's Cancel resets onto the attached
    // drawing, which lands here.
    if (drawing == m_drawing) return kResetSame;
    Unadvise();
    Cancel();
    const bool running = m_listener || m_editor;
    if (drawing) {
        m_tableCookie = NotifyEngineAdviseDbNotify(BrushStyleGetHandle(drawing), &BrushEditorDragger::TableCallback,
                                                   this, 1, kTableChanged);
        if (!m_listener) {
            m_listener = new CBrushEditorListener(this);
            m_listenerCookie = AdviseAppListener(m_listener);
        }
        if (m_editor) m_editor->SetDrawing(drawing, IsAsleep());
        else OpenEditor(drawing);
    } else {
        CloseEditor();
    }
    const int answer = EDBaseDragger::Reset(drawing);
    // The tool ends: whoever waits for it hears so once, as from the pick tools.
    if (!drawing && running) NotifyCommandName(kNotifyToolLeft, kBrushEditorCommand);
    return (answer & kResetKept) ? answer : answer + kResetAdded;
}

int BrushEditorDragger::CanCancel() {
    return 0;
}

int BrushEditorDragger::Level() {
    return 0;
}

int BrushEditorDragger::GetPromptID() {
    return IDS_PROMPT_BRUSHEDITOR;
}

int BrushEditorDragger::GetHelpID() {
    return kBrushEditorHelpId;
}

int BrushEditorDragger::AllowsUndo() {
    return 1;
}

int BrushEditorDragger::ExtInquiryData(int code, void* data, INT_PTR* out) {
    // The record comes in one of the host's memory blocks: a block too short for it is not read.
    if (code == kInquiryCommit && m_editor && data && DBAPIGetSize(data) >= sizeof(CommitInquiry)) {
        CommitInquiry inquiry;
        std::memcpy(&inquiry, data, sizeof inquiry);
        if (inquiry.one == 1 && inquiry.zero == 0) m_editor->CommitStyle(1, 1, 0, 0);
    }
    return EDBaseDragger::ExtInquiryData(code, data, out);
}

int BrushEditorDragger::ExtInquiry(int code) {
    if (code == kInquiryCommit && m_editor) m_editor->CommitStyle(1, 1, 0, 0);
    if (code == kInquiryPane) return 1;
    return EDBaseDragger::ExtInquiry(code);
}

int BrushEditorDragger::TableCallback(int code, void* sink, int phase, DbNotifyRecord* record, int flags) {
    auto* self = static_cast<BrushEditorDragger*>(sink);
    bool anyPhase = false;
    for (int c : brusheditortool::kAnyPhaseCodes)
        anyPhase = anyPhase || c == code;
    if (!self || (phase < brusheditortool::kFirstPhase && !anyPhase) || (flags & brusheditortool::kIgnoredFlag))
        return 0;
    if (!record || record->count < 1 || !record->args) return 0;
    const ULONG table = brusheditortool::Ui4(record->args[0]);
    if (!table) return 0;
    CEditBrushstyleDlg* editor = self->m_editor;
    if (code != kTableChanged || !editor || editor->m_committing) return 0;
    const ULONG id = record->count > 1 ? brusheditortool::Ui4(record->args[1]) : 0;
    editor->OnStyleTableChanged(static_cast<TableStruct*>(I4ToHostHandle(INT32(table))), LONG(id));
    return 0;
}

bool BrushEditorDragger::RequestFinish() {
    return PostToolCommandRequest(m_frameWnd, kFinishRequest, m_commandId);
}

// ---- code 22 ----------------------------------------------------------------------------------------

bool NamesStoppedTool(DWORD code, WORD count, const VARIANT* args, const char* command) {
    if (code != kNotifyStopTool || count < 1 || !args || !command) return false;
    const VARIANT& name = args[0];
    if (name.vt != VT_BSTR || !name.bstrVal) return false;
    const int n = WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, text.data(), n, nullptr, nullptr);
    return lstrcmpiA(text.c_str(), command) == 0;
}

CBrushEditorListener::CBrushEditorListener(BrushEditorDragger* owner) : m_owner(owner) {}
CBrushEditorListener::CBrushEditorListener(const CBrushEditorListener& other) = default;
CBrushEditorListener& CBrushEditorListener::operator=(const CBrushEditorListener& other) = default;

void CBrushEditorListener::OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) {
    if (m_owner && NamesStoppedTool(code, count, args, kBrushEditorCommand)) m_owner->RequestFinish();
}

void CBrushEditorListener::OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) {}
