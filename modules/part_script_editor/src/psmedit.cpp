// The script edit control: plain text coloured by the palette, Find, Go To, the value menu, and undo
// and redo that pass over the formatting steps.
#include "psmedit.h"

#include "gotodlg.h"
#include "psmcolouring.h"
#include "psmsyntax.h"
#include "resource.h"

#include <oleauto.h>
#include <tom.h>

#include <string>
#include <vector>

// Runs the script's edit window and leaves the colouring to its parent, the palette. Typing,
// insertion, undo and redo end either in RecolourRequest or in a change notice to the palette.
// Find and Go To are modeless dialogs that replace each other, and both continue from m_crSaved,
// the range selected when the dialog opened or found last. Drops land on the palette window, where
// the drop target asks the same OLE callback that the control uses and then inserts text through
// DropText.
const UINT WM_SETPPMCARET = RegisterWindowMessageA("WM_SETPPMCARET");
const UINT WM_UPDATEPPMFORMAT = RegisterWindowMessageA("WM_UPDATEPPMFORMAT");
const UINT WM_GOTO = RegisterWindowMessageA("WM_GOTO");
const UINT WM_DOPPMCONTEXTMENU = RegisterWindowMessageA("WM_DOPPMCONTEXTMENU");
const UINT WM_DOPPMDROP = RegisterWindowMessageA("WM_DOPPMDROP");
const UINT WM_FINDREPLACE_PPM = RegisterWindowMessageA(FINDMSGSTRINGA);

BEGIN_MESSAGE_MAP(CPsmEdit, CRichEditCtrl)
    ON_WM_CHAR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_DESTROY()
    ON_CONTROL_REFLECT_EX(EN_CHANGE, &CPsmEdit::OnChange)
    ON_COMMAND(ID_PPM_FIND, &CPsmEdit::OnFindCommand)
    ON_COMMAND(ID_PPM_GOTO, &CPsmEdit::OnGoToCommand)
    ON_REGISTERED_MESSAGE(WM_SETPPMCARET, &CPsmEdit::OnSetPpmCaret)
    ON_REGISTERED_MESSAGE(WM_UPDATEPPMFORMAT, &CPsmEdit::OnUpdatePpmFormat)
    ON_REGISTERED_MESSAGE(WM_GOTO, &CPsmEdit::OnGoToRequest)
    ON_REGISTERED_MESSAGE(WM_FINDREPLACE_PPM, &CPsmEdit::OnFindReplace)
END_MESSAGE_MAP()

BEGIN_INTERFACE_MAP(CPsmEdit, CRichEditCtrl)
    INTERFACE_PART(CPsmEdit, IID_IRichEditOleCallback, RichEditOleCallback)
END_INTERFACE_MAP()

IMPLEMENT_NESTED_IUNKNOWN(CPsmEdit, RichEditOleCallback)

namespace {

// A text as a BSTR in the ANSI code page.
BSTR AnsiToBstr(LPCSTR text) {
    // The length counts the closing NUL, so "ab" needs 3 wide characters. A failed conversion
    // gives 0, and the single zero element then makes an empty string. The caller frees the result
    // with SysFreeString.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(length > 0 ? length : 1), 0);
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    return SysAllocString(reinterpret_cast<const OLECHAR*>(wide.data()));
}

bool ControlHeld() { return GetKeyState(VK_CONTROL) < 0; }

} // namespace

CPsmEdit::CPsmEdit() {
    EnableAutomation();
    ACCEL keys[2] = {{FCONTROL | FVIRTKEY, 'G', ID_PPM_GOTO}, {FCONTROL | FVIRTKEY, 'F', ID_PPM_FIND}};
    m_hAccel = CreateAcceleratorTableA(keys, 2);
}

CPsmEdit::~CPsmEdit() {
    CloseDialogs();
    if (m_hAccel)
        DestroyAcceleratorTable(m_hAccel);
    delete m_pDropTarget;
}

BOOL CPsmEdit::SubclassEdit(UINT nID, CWnd* pParent) {
    if (!SubclassDlgItem(nID, pParent))
        return FALSE;
    SendMessage(EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(&m_xRichEditOleCallback)));
    return TRUE;
}

// ---- operations of the palette ----------------------------------------------------------------------
void CPsmEdit::SetText(LPCSTR text) {
    {
        PsmQuietEdit quiet(m_hWnd, false);
        SetWindowText(text ? text : "");
        // Colouring comes before the undo buffer is emptied, so Undo can bring back neither the
        // previous script nor the colouring steps of the new one. The modified flag is cleared
        // last, after the steps that may set it.
        RecolourRequest();
        EmptyUndoBuffer();
        SetFocus();
        SetModify(FALSE);
    }
}

// Keeps the selection and the display steady while the palette colours. SendMessage returns only
// when the palette has finished, so the saved selection can then be put back and the display
// released. Without the document interface the colouring still runs, just unfrozen.
void CPsmEdit::RecolourRequest() {
    PsmQuietEdit quiet(m_hWnd, true);
    CHARRANGE selection;
    GetSel(selection);
    ITextDocument* document = nullptr;
    if (IRichEditOle* ole = GetIRichEditOle()) {
        ole->QueryInterface(IID_ITextDocument, reinterpret_cast<void**>(&document));
        ole->Release();
    }
    LONG count = 0;
    if (document)
        document->Freeze(&count);
    if (CWnd* palette = GetParent())
        palette->SendMessage(WM_UPDATEPPMFORMAT, 0, 0);
    SetFocus();
    SetSel(selection);
    if (document) {
        document->Unfreeze(&count);
        document->Release();
    }
}

void CPsmEdit::InsertText(LPCSTR text) {
    {
        PsmQuietEdit quiet(m_hWnd, false);
        ITextDocument* document = nullptr;
        if (IRichEditOle* ole = GetIRichEditOle()) {
            ole->QueryInterface(IID_ITextDocument, reinterpret_cast<void**>(&document));
            ole->Release();
        }
        ITextSelection* selection = nullptr;
        if (document) {
            document->GetSelection(&selection);
            document->Release();
        }
        if (selection) {
            BSTR typed = AnsiToBstr(text ? text : "");
            // TypeText replaces the current selection as if the text had been typed.
            // StopGroupTyping below closes the undo step, so characters typed next do not join it.
            selection->TypeText(typed);
            SysFreeString(typed);
            selection->Release();
        }
        StopGroupTyping();
    }
    RecolourRequest();
}

void CPsmEdit::DropText(LPCSTR text, CPoint point) {
    const int at = CharFromPos(point);
    // An empty selection at the drop point makes InsertText insert there; a selection left
    // standing would be overwritten.
    SetSel(at, at);
    InsertText(text);
}

// Each member is cleared before its window is destroyed, so code reached during the destruction
// finds no dialog to use.
void CPsmEdit::CloseDialogs() {
    if (m_pFindDlg) {
        CFindReplaceDialog* dialog = m_pFindDlg;
        m_pFindDlg = nullptr;
        if (dialog->m_hWnd)
            dialog->DestroyWindow();
    }
    if (m_pGoToDlg) {
        CGoToDlg* dialog = m_pGoToDlg;
        m_pGoToDlg = nullptr;
        if (dialog->m_hWnd)
            dialog->DestroyWindow();
        else
            delete dialog;
    }
}

void CPsmEdit::RegisterDropTarget(CWnd* palette) {
    if (!m_pDropTarget)
        m_pDropTarget = new CPPMDropTarget(this);
    // A rich edit control registers a drop target of its own. With that one revoked, a drag over
    // the control goes to the target on the parent window. A repeated call reuses the existing
    // target object.
    RevokeDragDrop(m_hWnd);
    m_pDropTarget->Register(palette);
}

// ---- keys ---------------------------------------------------------------------------------------------
void CPsmEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == 25 || nChar == 26)
        return; // Ctrl+Y and Ctrl+Z are redo and undo (WM_KEYDOWN)
    {
        PsmQuietEdit quiet(m_hWnd, false);
        DefWindowProc(WM_CHAR, nChar, MAKELPARAM(nRepCnt, nFlags));
    }
    // The typed change is told once, as the control tells any other (EN_CHANGE): the palette forgets
    // the script's error entries before it recolours, so no stale error line stays listed or coloured.
    CWnd* palette = GetParent();
    if (palette && (GetEventMask() & ENM_CHANGE))
        palette->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
    else
        RecolourRequest();
    StopGroupTyping(); // each typed character is its own undo step
}

void CPsmEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The handled keys return without reaching the control, whose built-in Ctrl+Y and Ctrl+Z would
    // step through formatting changes one at a time.
    if (ControlHeld()) {
        switch (nChar) {
        case 'F': Find(); return;
        case 'G': GoTo(); return;
        case 'Y': Redo(); return;
        case 'Z': Undo(); return;
        default: break;
        }
    }
    DefWindowProc(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
}

void CPsmEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (ControlHeld()) {
        switch (nChar) {
        case 'F':
            if (m_pFindDlg && m_pFindDlg->m_hWnd)
                m_pFindDlg->SetFocus();
            return;
        case 'G':
            if (m_pGoToDlg && m_pGoToDlg->m_hWnd)
                m_pGoToDlg->SetFocus();
            return;
        case 'Y':
        case 'Z':
            return;
        default: break;
        }
    }
    DefWindowProc(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
}

BOOL CPsmEdit::PreTranslateMessage(MSG* pMsg) {
    // An open dialog is offered the message before the control's accelerators, so keys such as Tab
    // and Escape work in it.
    if (m_pGoToDlg && m_pGoToDlg->m_hWnd && m_pGoToDlg->PreTranslateMessage(pMsg))
        return TRUE;
    if (m_pFindDlg && m_pFindDlg->m_hWnd && m_pFindDlg->PreTranslateMessage(pMsg))
        return TRUE;
    if (m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return CRichEditCtrl::PreTranslateMessage(pMsg);
}

// ---- undo and redo ------------------------------------------------------------------------------------
void CPsmEdit::Undo() {
    {
        PsmQuietEdit quiet(m_hWnd, false);
        m_bBusy = 1;
        bool named = false;
        // Formatting steps carry the undo name 0 and lie above the edit they followed. With a
        // typed character and then two formatting steps on the stack, the loop undoes the two and
        // stops at the typing, which is undone once after it.
        while (CanUndo()) {
            if (GetUndoName() != 0) {
                named = true;
                break;
            }
            CRichEditCtrl::Undo(); // a formatting step
        }
        if (named && CanUndo())
            CRichEditCtrl::Undo();
        CHARRANGE selection;
        GetSel(selection);
        SetSel(selection.cpMax, selection.cpMax);
        if (CWnd* palette = GetParent())
            palette->SendMessage(WM_SETPPMCARET, 0, 0);
        RecolourRequest();
    }
    m_bBusy = 0;
}

void CPsmEdit::Redo() {
    if (!CanRedo()) {
        m_bBusy = 0;
        return;
    }
    {
        PsmQuietEdit quiet(m_hWnd, false);
        m_bBusy = 1;
        CHARRANGE selection;
        GetSel(selection);
        // Redo meets the steps in the opposite order: the named edit first, then its formatting
        // steps, which are replayed up to the next named edit. The selection is read right after
        // the edit, before the formatting steps can move it.
        if (GetRedoName() != 0) {
            CRichEditCtrl::Redo();
            GetSel(selection);
        }
        while (CanRedo() && GetRedoName() == 0)
            CRichEditCtrl::Redo();
        SetSel(selection.cpMax, selection.cpMax);
        if (CWnd* palette = GetParent())
            palette->SendMessage(WM_SETPPMCARET, 0, 0);
        RecolourRequest();
    }
    m_bBusy = 0;
}

// ---- Find ---------------------------------------------------------------------------------------------
void CPsmEdit::Find() {
    const CString proposed = GetSelText();
    GetSel(m_crSaved);
    if (m_pFindDlg || m_pGoToDlg) {
        CloseDialogs();
        HideSelection(TRUE, TRUE);
    }
    m_pFindDlg = new CFindReplaceDialog;
    if (!m_pFindDlg->Create(TRUE, proposed, nullptr, FR_DOWN, this)) {
        m_pFindDlg = nullptr; // a dialog that was not made deletes itself
        return;
    }
    m_pFindDlg->SetFocus();
    // A rich edit control normally hides its selection when it loses the focus; this keeps a match
    // visible while the dialog has it.
    HideSelection(FALSE, TRUE);
}

LRESULT CPsmEdit::OnFindReplace(WPARAM, LPARAM lParam) {
    CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
    if (!dialog)
        return 0;
    if (dialog->IsTerminating()) {
        // The dialog deletes itself when it closes, so only the pointer is dropped. The comparison
        // keeps a message from an earlier dialog from clearing the pointer to a newer one.
        if (dialog == m_pFindDlg)
            m_pFindDlg = nullptr;
        SetFocus();
        HideSelection(TRUE, TRUE);
        return 0;
    }
    if (!dialog->FindNext())
        return 0;
    DWORD flags = 0;
    if (dialog->MatchCase())
        flags |= FR_MATCHCASE;
    if (dialog->MatchWholeWord())
        flags |= FR_WHOLEWORD;
    if (dialog->SearchDown())
        flags |= FR_DOWN;
    const CString what = dialog->GetFindString();
    FINDTEXTEXA find{};
    // The search leaves out the last match: with 10 to 14 saved, a search down runs from 14 to the
    // end, and a search up runs from 10 back to 0.
    find.chrg = dialog->SearchDown() ? CHARRANGE{m_crSaved.cpMax, -1} : CHARRANGE{m_crSaved.cpMin, 0};
    find.lpstrText = what;
    if (FindText(flags, &find) < 0) {
        MessageBeep(UINT(-1));
        return 0;
    }
    m_crSaved = find.chrgText;
    SetFocus();
    SetSel(m_crSaved);
    if (CWnd* palette = GetParent())
        palette->SendMessage(WM_SETPPMCARET, 0, 0);
    dialog->SetFocus();
    return 0;
}

void CPsmEdit::OnFindCommand() { Find(); }

// ---- Go To --------------------------------------------------------------------------------------------
void CPsmEdit::GoTo() {
    GetSel(m_crSaved);
    if (m_pFindDlg || m_pGoToDlg) {
        CloseDialogs();
        HideSelection(TRUE, TRUE);
    }
    auto* dialog = new CGoToDlg(this);
    dialog->m_hWndRequests = m_hWnd;
    // LineFromChar counts from 0 and the dialog from 1, so a caret in the first line shows 1.
    // OnGoToRequest takes the 1 off again.
    dialog->m_nLine = static_cast<int>(LineFromChar(m_crSaved.cpMax)) + 1;
    if (CWnd* palette = GetParent())
        palette->SendMessage(WM_GOTO, 0, reinterpret_cast<LPARAM>(&dialog->m_kinds));
    {
        AFX_MANAGE_STATE(m_pModuleState);
        if (!dialog->Create(IDD_PPM_GOTO, this)) {
            delete dialog;
            return;
        }
    }
    // The member is set only after the window exists; until then OnGoToRequest ignores requests.
    m_pGoToDlg = dialog;
    m_pGoToDlg->SetFocus();
    HideSelection(FALSE, TRUE);
}

void CPsmEdit::OnGoToCommand() { GoTo(); }

LRESULT CPsmEdit::OnGoToRequest(WPARAM wParam, LPARAM) {
    if (!m_pGoToDlg)
        return 0;
    if (wParam == 3) {
        CGoToDlg* dialog = m_pGoToDlg;
        // Cleared first, so a request arriving while the window is destroyed finds no dialog.
        m_pGoToDlg = nullptr;
        dialog->DestroyWindow();
        SetFocus();
        HideSelection(TRUE, TRUE);
        return 0;
    }
    SetFocus();
    if (m_pGoToDlg->m_strKind == "Line") {
        const int first = LineIndex(m_pGoToDlg->m_nLine - 1);
        if (m_pGoToDlg->m_nLine < 1 || first < 0) {
            MessageBeep(UINT(-1));
        } else {
            m_crSaved = CHARRANGE{first, first + LineLength(first)};
            SetSel(m_crSaved);
        }
    } else {
        // PsmSearchClass reads the second bound as a direction: -1 is forward to the end, 0 is
        // back to the start. With 10 to 14 saved, wParam 1 gives {14, -1} and another value gives
        // {10, 0}. The two zeros at the end are the places for the range found.
        PsmClassSearch record{wParam == 1 ? m_crSaved.cpMax : m_crSaved.cpMin, wParam == 1 ? -1 : 0,
                              m_pGoToDlg->m_strKind, 0, 0};
        CWnd* palette = GetParent();
        const LRESULT answer = palette ? palette->SendMessage(WM_GOTO, wParam, reinterpret_cast<LPARAM>(&record)) : -1;
        if (answer < 0) {
            MessageBeep(UINT(-1));
        } else {
            m_crSaved = CHARRANGE{record.foundStart, record.foundEnd};
            SetSel(m_crSaved);
        }
    }
    if (CWnd* palette = GetParent())
        palette->SendMessage(WM_SETPPMCARET, 0, 0);
    m_pGoToDlg->SetFocus();
    return 0;
}

// ---- the value menu -----------------------------------------------------------------------------------
void CPsmEdit::OnRButtonDown(UINT, CPoint point) { ContextMenu(point); }

void CPsmEdit::ContextMenu(CPoint point) {
    SetFocus();
    GetSel(m_crSaved);
    const int clicked = CharFromPos(point);
    // A click within the selection or at either end keeps it, and one outside moves the caret
    // there. With 5 to 9 selected, position 9 keeps the selection and 10 drops it.
    if (clicked < m_crSaved.cpMin || clicked > m_crSaved.cpMax) {
        SetSel(clicked, clicked);
        GetSel(m_crSaved);
    }
    CWnd* palette = GetParent();
    if (!palette)
        return;
    palette->SendMessage(WM_SETPPMCARET, 0, 0);
    char buffer[1024] = "";
    const LRESULT command = palette->SendMessage(WM_DOPPMCONTEXTMENU, reinterpret_cast<WPARAM>(&m_crSaved),
                                                 reinterpret_cast<LPARAM>(buffer));
    buffer[sizeof buffer - 1] = '\0';
    switch (command) {
    case ID_PPM_INSERT_COLOR:
        // A buffer holding 255 is inserted as " = 255"; the material and brush case also adds
        // quotes, so Oak becomes " = "Oak"". InsertText uses the selection the control has at this
        // moment, not m_crSaved.
        InsertText((std::string(" = ") + buffer).c_str());
        break;
    case ID_PPM_INSERT_MATERIAL:
    case ID_PPM_INSERT_BRUSH:
        InsertText((std::string(" = \"") + buffer + "\"").c_str());
        break;
    case ID_PPM_FIND: Find(); break;
    case ID_PPM_GOTO: GoTo(); break;
    default: break;
    }
}

// ---- messages -----------------------------------------------------------------------------------------
void CPsmEdit::OnDestroy() {
    // The registration is withdrawn while the object still has its window, and the cleared pointer
    // keeps the destructor from deleting the target again.
    if (m_pDropTarget) {
        m_pDropTarget->Revoke();
        delete m_pDropTarget;
        m_pDropTarget = nullptr;
    }
    DefWindowProc(WM_DESTROY, 0, 0);
}

BOOL CPsmEdit::OnChange() {
    PsmQuietEdit quiet(m_hWnd, false);
    SetModify(TRUE);
    return FALSE; // the palette hears it too
}

LRESULT CPsmEdit::OnSetPpmCaret(WPARAM, LPARAM lParam) {
    const int first = LineIndex(static_cast<int>(lParam));
    if (first >= 0)
        SetSel(first, first);
    SetFocus();
    if (CWnd* palette = GetParent())
        palette->SendMessage(WM_SETPPMCARET, 0, 0);
    return 1;
}

LRESULT CPsmEdit::OnUpdatePpmFormat(WPARAM, LPARAM) {
    RecolourRequest();
    return 0;
}

// ---- the OLE callback ---------------------------------------------------------------------------------
STDMETHODIMP CPsmEdit::XRichEditOleCallback::GetNewStorage(IStorage**) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::GetInPlaceContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, tagOIFI*) {
    return E_NOTIMPL;
}
STDMETHODIMP CPsmEdit::XRichEditOleCallback::ShowContainerUI(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::QueryInsertObject(CLSID*, IStorage*, LONG) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::DeleteObject(IOleObject*) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::GetClipboardData(CHARRANGE*, DWORD, IDataObject**) { return E_NOTIMPL; }
STDMETHODIMP CPsmEdit::XRichEditOleCallback::GetContextMenu(WORD, IOleObject*, CHARRANGE*, HMENU*) { return E_NOTIMPL; }

STDMETHODIMP CPsmEdit::XRichEditOleCallback::QueryAcceptData(IDataObject* data, CLIPFORMAT* format, DWORD,
                                                             BOOL really, HGLOBAL) {
    METHOD_PROLOGUE(CPsmEdit, RichEditOleCallback)
    if (!data)
        return E_FAIL;
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (data->QueryGetData(&text) == S_OK) {
        if (really && format)
            *format = CF_TEXT; // pastes and drops arrive as plain text
        return S_OK;
    }
    CWnd* palette = pThis->GetParent();
    // Data without text is offered to the palette. S_FALSE is still a success code, so the drop
    // target's SUCCEEDED tests accept it, yet it stays distinct from S_OK, the answer for plain
    // text.
    const LRESULT taken = palette ? palette->SendMessage(WM_DOPPMDROP, WPARAM(really), reinterpret_cast<LPARAM>(data)) : 0;
    return taken ? S_FALSE : E_FAIL;
}

STDMETHODIMP CPsmEdit::XRichEditOleCallback::GetDragDropEffect(BOOL drag, DWORD keys, DWORD* effect) {
    if (drag || !effect)
        return S_OK;
    // The wanted effect is applied only if it is allowed: without Ctrl a move is wanted, but where
    // only a copy is permitted the effect stays a copy.
    const DWORD wanted = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (*effect & wanted)
        *effect = wanted;
    return S_OK;
}

// ---- the drop target on the palette -------------------------------------------------------------------
namespace {
HRESULT AskCallback(CPsmEdit* edit, COleDataObject* data, BOOL really) {
    if (!edit || !data)
        return E_FAIL;
    return edit->m_xRichEditOleCallback.QueryAcceptData(data->GetIDataObject(FALSE), nullptr, RECO_DROP, really, nullptr);
}
} // namespace

DROPEFFECT CPPMDropTarget::OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD, CPoint) {
    return SUCCEEDED(AskCallback(m_pEdit, pDataObject, FALSE)) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DROPEFFECT CPPMDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD, CPoint) {
    return SUCCEEDED(AskCallback(m_pEdit, pDataObject, FALSE)) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CPPMDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT, CPoint point) {
    OnDragLeave(pWnd);
    // TRUE marks the request as final, so the palette can act on data it takes itself. When such
    // data has no CF_TEXT block, nothing is inserted and the drop still counts as done.
    if (!m_pEdit || FAILED(AskCallback(m_pEdit, pDataObject, TRUE)))
        return FALSE;
    // A confirmed text drop inserts the text where it was dropped.
    if (HGLOBAL block = pDataObject->GetGlobalData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(block);
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            std::string text(bytes, size);
            text.resize(std::char_traits<char>::length(text.c_str())); // up to its NUL
            GlobalUnlock(block);
            if (!text.empty() && m_pEdit->m_hWnd) {
                // The point arrives in client coordinates of the palette. If the palette's client
                // area starts at (100, 100) on screen and the control's at (110, 130), a drop at
                // (40, 50) is (140, 150) on screen and (30, 20) in the control.
                POINT at = point;
                if (pWnd)
                    ::ClientToScreen(pWnd->m_hWnd, &at);
                ::ScreenToClient(m_pEdit->m_hWnd, &at);
                m_pEdit->DropText(text.c_str(), CPoint(at.x, at.y));
            }
        }
        GlobalFree(block);
    }
    return TRUE;
}

DROPEFFECT CPPMDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    // The value -1 tells the class library that the drop was not handled here, and it then calls
    // OnDrop.
    return static_cast<DROPEFFECT>(-1);
}

void CPPMDropTarget::OnDragLeave(CWnd*) {}

DROPEFFECT CPPMDropTarget::OnDragScroll(CWnd*, DWORD, CPoint) { return DROPEFFECT_NONE; }
