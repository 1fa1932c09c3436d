// Combo-box fields: a combo box that can show owner-drawn items whose text is their item data and
// keeps its edit text and list selection in step; the field over it, which completes typed text
// against the list (or, list-only, allows only the list's texts); and the edit field put over the
// combo box's own edit so that keys typed there reach the field protocol.
#pragma once

#include "ui/editfields.h"

// Messages a combo box posts to itself.
enum : UINT {
    WM_CB_TEXTCHANGED = WM_USER + 102, // 1126: its edit's text or its list's selection changed
    WM_CB_CHARTYPED = WM_USER + 104,   // 1128: a character was typed into its edit
    WM_CB_SYNCSELECTION = WM_USER + 120, // 1144: select the item of the shown text
};

enum : UINT { IDS_FRM_COMBOBOX_VALUE = 30007 };

// A combo box whose owner-drawn items (CBS_OWNERDRAWFIXED) carry their text as item data (a pointer to
// a text; null the empty text).
class CComBox : public CComboBox {
public:
    CComBox();
    ~CComBox() override;

    virtual CComboBox* GetComboBox();
    // CB_GETITEMDATA, 0 instead of CB_ERR.
    virtual DWORD_PTR GetItemDataOrZero(int nIndex);
    virtual int SelectString(int nStart, LPCSTR lpszText);
    virtual int FindStringEx(int nStart, LPCSTR lpszText, BOOL bExact);
    virtual int FindString(int nStart, LPCSTR lpszText);
    virtual int FindStringExact(int nStart, LPCSTR lpszText);
    // Owner-drawn: the window text becomes the item's text as well.
    virtual void SetCurSel(int nIndex);
    virtual int GetLBTextLen(int nIndex);
    virtual void GetLBText(int nIndex, CString& out);
    virtual int GetLBText(int nIndex, LPSTR lpszBuffer);
    virtual void TextOfItemData(DWORD_PTR dwData, CString& out);
    virtual void ItemTextAt(int nIndex, CString& out);
    virtual void TextOfData(DWORD_PTR dwData, CString& out);
    virtual void ItemText(int nIndex, CString& out);
    // The colours of the children, asked of the combo box's parent (list requests as edit requests).
    virtual HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    // The cell height of the control's font.
    virtual int GetItemHeight();
    virtual LRESULT OnSyncSelection(WPARAM wParam, LPARAM lParam);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;

    bool OwnerDrawn() const;

    int m_dropState = 0; // 0 closed, 1 dropped (unsorted), 2 dropped (sorted) or synchronised
    int m_cachedStyle = -1;
    int m_tabCount = 0;
    int* m_tabStops = nullptr;

protected:
    // Attaching: the style is cached and an owner-drawn box takes its heights from its font.
    WNDPROC* GetSuperWndProcAddr() override;
    BOOL OnDropDown();
    BOOL OnCloseUp();
    BOOL OnSelEndOk();
    DECLARE_MESSAGE_MAP()
};

class CCBFrm;

// The edit field over a combo box's edit.
class CCBEdWnd : public CEditStr {
public:
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    void ShowAt(int x, int y, int nWidth, int nHeight, BOOL bRepaint) override;
    BOOL Hide() override;
    using CEditStr::Create;

    int m_upperCase = 0;
    CCBFrm* m_pOwner = nullptr;

protected:
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

// The combo-box field: completion of typed text against the list, optionally list-only.
class CCBFrm : public CComBox, public CBoxFrm {
public:
    CCBFrm(BOOL bUpperCase = FALSE, BOOL bListOnly = FALSE);
    CCBFrm(CRecordDArray* pSource, BOOL bUpperCase, BOOL bListOnly);
    ~CCBFrm() override;

    // The search start that finds the selected item first.
    virtual int GetStartIndex();
    virtual LRESULT OnCharTyped(WPARAM wParam, LPARAM lParam);
    virtual void OnTextChanged(UINT nNotification);
    int SelectString(int nStart, LPCSTR lpszText) override;

    void ReportInvalid() override;
    void SetMaxLength(int nLength) override;
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    void SetText(LPCSTR lpszText) override;
    CWnd* GetWindow() override { return this; }
    void Invalidate(BOOL bErase) override { CWnd::Invalidate(bErase); }
    BOOL GetText(CString& out) override { return CFrm::GetText(out); }
    using CComBox::GetLBText;
    using CComBox::Create;

    void ResetContent() override;
    int AddString(LPCSTR lpszItem) override;
    int GetCount() override;
    int GetCurSel() override;
    void SetCurSel(int nIndex) override;
    DWORD_PTR GetItemData(int nIndex) override;
    void SetItemData(int nIndex, DWORD_PTR dwData) override;
    void ClearText() override;
    void GetItemText(int nIndex, CString& out) override;

    CCBEdWnd m_edit;
    int m_listOnly = 0;

protected:
    WNDPROC* GetSuperWndProcAddr() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnTextChangedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnConfirmed(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnSetFocusNotify();
    BOOL OnSelEndOkNotify();
    // The edit's selection, and setting it.
    void GetEditSelection(int& start, int& end);
    DECLARE_MESSAGE_MAP()
};
