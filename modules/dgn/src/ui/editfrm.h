// Fields: the one protocol of the form library's input controls (text, value, null state,
// validation, reports of invalid input, the keyboard hand-over of in-cell editors), the list-field
// base with its item source and timed filling, the list-box field, and the caption helpers.
#pragma once

#include "ui/cvdata.h"

#define EDITFRM_BUG(message) ThrowBugException(message, __FILE__, GX_UI_EDITFRM_TIMESTAMP, __LINE__)

// Messages a field sends to its parent (the parent of its control window).
enum : UINT {
    WM_FRM_COMMITTED = WM_USER + 100,  // 1124: a modified field committed; wParam the control id
    WM_FRM_MODIFIED = WM_USER + 101,   // 1125: the user changed the field; wParam the control id
    WM_FRM_CONFIRMED = WM_USER + 103,  // 1127: a combo box choice was confirmed
    WM_FRM_COMBOENTER = WM_USER + 105, // 1129: Enter in a combo box's edit
    WM_FRM_DELETE = WM_USER + 107,     // 1131: Delete released in a list field
    WM_FRM_GRIDKEY = WM_USER + 113,    // 1137: a key or character handed over by an in-cell editor
};

// Message strings of the fields.
enum : UINT {
    IDS_FRM_LEGAL_VALUE = 30006,
    IDS_FRM_LISTBOX_VALUE = 30008,
};

// The field interface, a second base beside the control class of every field.
class CFrm {
public:
    CFrm();
    virtual ~CFrm();
    CFrm(const CFrm&) = delete;
    CFrm& operator=(const CFrm&) = delete;

    // The text that goes into the value: a copy.
    virtual void ValueText(CString& out, const CString& text);
    // Puts the text into the field's value and marks the field validated.
    virtual BOOL Validate(const CString& text);
    virtual BOOL IsUnvalidated();
    // String 30006 naming the field.
    virtual void ReportInvalid();
    virtual void SetMaxLength(int nLength);
    // In grid mode every key release is swallowed.
    virtual BOOL FilterKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Grid navigation keys go to the grid in grid mode (WM_FRM_GRIDKEY); Ctrl+Up and Ctrl+Down stay.
    virtual BOOL FilterKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    // Creates the field's own window as an in-cell editor (style 0: the field's default).
    virtual BOOL Create(CWnd* pParent, DWORD dwStyle = 0);
    // Places the editor over a cell with the parent's font and the focus, and shows it.
    virtual void ShowAt(int x, int y, int nWidth, int nHeight, BOOL bRepaint);
    // Commits, then hides the window; FALSE (still shown) when the content does not commit.
    virtual BOOL Hide();
    virtual BOOL Commit();
    virtual void Invalidate(BOOL bErase);
    virtual CWnd* GetWindow() = 0;
    // Shows a text; the base marks the field validated.
    virtual void SetText(LPCSTR lpszText);
    virtual void LoadFromField(CFrm* pOther);
    virtual void LoadValue(const CCommonD& value);
    virtual CCommonD* GetValue();
    virtual BOOL IsNull();
    virtual void SetNull(BOOL bNull);
    virtual BOOL HasValue();
    // The display text; answers whether the field has a value.
    virtual BOOL GetText(CString& out);
    virtual void LoadTextValue(const CStringD& value);
    virtual void Clear();
    // The caption, else the control's label without its mnemonic.
    virtual void GetCaption(CString& out);

    // The empty text for a null field or text that does not validate; else the value text.
    CString GetDisplayText();
    // The text value of the field; an internal error while the text awaits validation.
    CStringD* GetTextValue();
    void SetLimit(int nLength);
    void LoadText(const CStringD& value);
    // A warning box over the active window naming the field; with bound texts when given.
    void ShowMessage(UINT nID, LPCSTR lpszLower = nullptr, LPCSTR lpszUpper = nullptr);
    // A right click goes to the parent, in its coordinates; the control does not see it.
    void ForwardRightButton(UINT nFlags, POINT point);
    // In grid mode Tab, Enter, Escape and blank go to the grid (WM_FRM_GRIDKEY).
    BOOL FilterChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // In grid mode an editor wants every key.
    UINT AddGridDlgCode(UINT code);

    int m_null = 1;
    CStringD m_textValue;
    int m_gridMode = 0;
    int m_modified = 0;
    int m_changed = 0;
    CString m_displayText;
    int m_maxLength = 0;
    int m_validated = 1;
    CString m_caption;

protected:
    void AssertValidated() {
        if (IsUnvalidated()) EDITFRM_BUG("CFrm: Value isn't checked");
    }
    // The window that gets handed-over keys: the parent, or a combo box's parent for its edit.
    HWND HandOverTarget();
};

// The rows that fill a list: a table of records (cell 0 the shown text), the next row to add and a
// flag that is 0 while rows are being added.
class CCB1Set {
public:
    CRecordDArray* m_pSource = nullptr;
    int m_position = 0;
    int m_flag = 1;
};

// A list field: filled from its item source at once, or in batches on a timer when the first fill
// stops early.
class CBoxFrm : public CFrm, public CCB1Set {
public:
    CBoxFrm() = default;
    ~CBoxFrm() override = default;

    virtual void ResetContent() = 0;
    virtual int AddString(LPCSTR lpszItem) = 0;
    // Rows added per timer tick.
    virtual int GetFillBatch();
    // Adds up to nCount rows (-1: all) from the source; answers whether the source is exhausted.
    virtual BOOL FillRows(int nCount);
    virtual void Refill();
    virtual int GetCount() = 0;
    virtual int GetCurSel() = 0;
    virtual void SetCurSel(int nIndex) = 0;
    virtual DWORD_PTR GetItemData(int nIndex) = 0;
    virtual void SetItemData(int nIndex, DWORD_PTR dwData) = 0;
    virtual void ClearText() = 0;
    virtual void GetItemText(int nIndex, CString& out) = 0;
    // Adds a text, or the current row's first cell; the row's second cell becomes the item data.
    virtual int AddRow(LPCSTR lpszText);
    // A new integer value (owned by the caller): the selected item's data, null without a selection.
    virtual CIntD* GetSelectedData();
    virtual DWORD_PTR ItemDataAt(int nIndex);
    // The item after nStart (wrapping) whose data is dwData; -1 when none.
    virtual int FindData(int nStart, DWORD_PTR dwData);
    virtual int FindValue(int nStart, const CIntD& value);
    virtual void TextOfValue(const CIntD& value, CString& out);
    // Selects the item whose data is the value and shows its text; a null value clears the field.
    virtual void SelectValue(const CIntD& value);

    // A modified field tells its parent (WM_FRM_COMMITTED).
    BOOL Commit() override;
    // A tick of the fill timer `nID`.
    void OnFillTimer(UINT_PTR nID);

    int m_fillTimer = 0;
};

// Fill timers are numbered by one process-wide counter, never reset.
int LastFillTimerId();

// A list box field.
class CLBFrm : public CListBox, public CBoxFrm {
public:
    CLBFrm();
    ~CLBFrm() override;

    void ReportInvalid() override;
    void SetMaxLength(int nLength) override;
    CWnd* GetWindow() override { return this; }
    // Selects the item of that text; a text that is no item is reported and leaves no selection.
    void SetText(LPCSTR lpszText) override;
    // Clears the selection; of a multiple-selection list, only its first selected item.
    void Clear() override;
    void Invalidate(BOOL bErase) override { CWnd::Invalidate(bErase); }
    BOOL GetText(CString& out) override { return CFrm::GetText(out); }
    using CListBox::GetText;

    void ResetContent() override;
    int GetCount() override;
    int GetCurSel() override;
    void SetCurSel(int nIndex) override;
    DWORD_PTR GetItemData(int nIndex) override;
    void SetItemData(int nIndex, DWORD_PTR dwData) override;
    void ClearText() override;
    void GetItemText(int nIndex, CString& out) override;

    // The item data of an owner-drawn list as a pointer to its text.
    virtual void TextOfData(DWORD_PTR dwData, CString& out);
    virtual int InsertString(int nIndex, LPCSTR lpszItem);
    int AddString(LPCSTR lpszItem) override;

protected:
    void OnSelChange();
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR nIDEvent);
    void OnRButtonDown(UINT nFlags, CPoint point);
    bool Multiple() const { return (CWnd::GetStyle() & LBS_MULTIPLESEL) != 0; }
    int FirstSelected();

    DECLARE_MESSAGE_MAP()
};

// ---- captions and the active form window --------------------------------------------------------

// The label of a control: a button's own text; for an edit, combo box or list box the text of the
// "Static" window just before it; else none. Without its first "&" unless bKeepMnemonic.
CString GetControlCaption(CWnd* pControl, BOOL bKeepMnemonic);
// Removes the first "&".
void RemoveMnemonic(CString& text);
// The newest dialog of the form library's list; else the main window's active MDI child, or the main
// window itself; null without a main window.
CWnd* GetActiveFormWindow();
// The same, with the kind word of the error report ("Dialog\t", "MDIChildWnd ", "MDIFrameWnd ").
CWnd* ActiveFormWindow(const char** kind);
