// Fields over edit controls and buttons: an edit filters what is typed, checks the whole text after
// each change and takes back a change that breaks the text's pattern, validates the text into its
// typed value when committed and reports invalid input with its kind's message. Date, time and bank
// edits keep their separators in place by posting keys to themselves. A push button as a field, and a
// check box whose value is 0, 1 or 2.
#pragma once

#include "ui/editfrm.h"

// Message strings of edit, button and check-box fields.
enum : UINT {
    IDS_FRM_TEXT = 30000,
    IDS_FRM_INTEGER = 30001,
    IDS_FRM_DATE = 30002,
    IDS_FRM_TIME = 30003,
    IDS_FRM_BANK = 30004,
    IDS_FRM_FLOAT = 30005,
    IDS_FRM_INTEGER_BOUNDS = 30010,
    IDS_FRM_DATE_BOUNDS = 30011,
    IDS_FRM_TIME_BOUNDS = 30012,
    IDS_FRM_FLOAT_BOUNDS = 30013,
    IDS_FRM_CHECKBOX = 30014,
};

// A plain edit field: the text last accepted while typing and where its caret stood.
class CEditFrm : public CEdit, public CFrm {
public:
    CEditFrm();
    ~CEditFrm() override;

    // Runs for every change of the text (reflected EN_CHANGE).
    virtual void OnChange();
    virtual BOOL IsValidChar(UINT nChar);
    // Whether a changed text keeps the kind's pattern; may move the caret.
    virtual BOOL CheckText(CString& text, int& caret);

    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;
    void SetMaxLength(int nLength) override;
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    BOOL Commit() override;
    void SetText(LPCSTR lpszText) override;
    CWnd* GetWindow() override { return this; }
    void Invalidate(BOOL bErase) override { CWnd::Invalidate(bErase); }
    using CEdit::Create;

    int m_caretPos = 0;
    CString m_editText;

protected:
    // The default style of a created edit.
    virtual DWORD DefaultStyle() const;
    // The number of characters before the caret, from its pixel position in the edit's own font.
    int CaretIndex(const CString& text);
    void PostToParent(UINT message);
    void PostKey(UINT message, WPARAM key);

    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    // Selects the whole text; the parent is told as well, so a dialog can follow the focus.
    afx_msg BOOL OnSetFocusNotify();
    afx_msg void OnChangeNotify();
    DECLARE_MESSAGE_MAP()
};

// The base of the edits that keep separators in place: a change is taken only when CheckText accepts
// it, and CheckText itself corrects the text by posting keys.
class CEditBase : public CEditFrm {
public:
    void OnChange() override;

protected:
    // The 1-based positions of the first and second separator (0 when absent); false for more than
    // `most` separators.
    static bool ScanSeparators(const CString& text, char separator, int most, int& p1, int& p2);
    // The selection of the edit.
    void GetSelection(int& start, int& end);
    // Reports and selects [start - 1, end) so that the user retypes it; the next change is checked again.
    void SelectInvalid(int start, int end);
};

// An edit field with a typed value of its own: the value's null flag is the field's, the value's
// "unchecked" is the field's "unvalidated", and loading a value shows it.
template <class V, class B = CEditFrm>
class CTypedEdit : public B, public V {
public:
    BOOL IsNull() override { return V::IsNull(); }
    void SetNull(BOOL bNull) override { V::SetNull(bNull ? 1 : 0); }
    BOOL IsUnvalidated() override { return !B::m_validated; }
    bool IsUnchecked() const override { return !B::m_validated; }
    CCommonD* GetValue() override { return this; }
    BOOL GetText(CString& out) override { return CFrm::GetText(out); }
    using V::GetText;
    void LoadFromField(CFrm* pOther) override {
        if (pOther) LoadValue(*pOther->GetValue());
    }
    // Copies the value and shows it in its default format.
    void LoadValue(const CCommonD& value) override {
        V::Assign(value);
        if (IsNull()) {
            B::Clear();
        } else {
            CString text;
            V::Format(text, nullptr);
            B::SetText(text);
        }
        V::m_changed = value.m_changed;
    }
    using CEditFrm::Create;

protected:
    // The bound texts of the bounds message.
    void ShowBounds(UINT nID) {
        CString lower, upper;
        if (V::HasLowerBound()) BoundText(V::m_lower, lower);
        if (V::HasUpperBound()) BoundText(V::m_upper, upper);
        B::ShowMessage(nID, lower, upper);
    }
    template <class T>
    static void BoundText(const T& bound, CString& out) {
        V value;
        value.m_value = bound;
        value.m_null = 0;
        value.Format(out, nullptr);
    }
};

class CEditStr : public CTypedEdit<CStringD> {
public:
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;
    // Shows the text, the value's maximum length becoming the field's.
    void LoadValue(const CCommonD& value) override;
};

class CEditStrUpper : public CEditStr {
protected:
    DWORD DefaultStyle() const override;
};

class CEditInt : public CTypedEdit<CIntD> {
public:
    BOOL IsValidChar(UINT nChar) override;
    BOOL CheckText(CString& text, int& caret) override;
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;
};

class CEditFloat : public CTypedEdit<CFloatD> {
public:
    BOOL IsValidChar(UINT nChar) override;
    BOOL CheckText(CString& text, int& caret) override;
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;
    void LoadValue(const CCommonD& value) override;
    // Stores and shows a real; a given format replaces the stored one.
    void SetReal(double value, LPCSTR lpszFormat);

    CString m_format = "%3.5f";
};

class CEditDate : public CTypedEdit<CDateD, CEditBase> {
public:
    BOOL IsValidChar(UINT nChar) override;
    BOOL CheckText(CString& text, int& caret) override;
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;

    int m_prevFirst = 0;
    int m_prevSecond = 0;
};

class CEditTime : public CTypedEdit<CTimeD, CEditBase> {
public:
    BOOL IsValidChar(UINT nChar) override;
    BOOL CheckText(CString& text, int& caret) override;
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;

    int m_prevSeparator = 0;
};

class CEditBank : public CEditBase {
public:
    BOOL IsValidChar(UINT nChar) override;
    BOOL CheckText(CString& text, int& caret) override;
    BOOL Validate(const CString& text) override;
    void ReportInvalid() override;
    // The value text is the digits without separators.
    void ValueText(CString& out, const CString& text) override;
    // Eight digits shown as 123-456-78.
    void SetText(LPCSTR lpszText) override;
    void LoadValue(const CCommonD& value) override;
    void LoadFromField(CFrm* pOther) override;

    int m_prevFirst = 0;
    int m_prevSecond = 0;
};

// A push button as a field.
class CButtonFrm : public CButton, public CFrm {
public:
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    CWnd* GetWindow() override { return this; }
    void Invalidate(BOOL bErase) override { CWnd::Invalidate(bErase); }
    using CButton::Create;

    HWND m_parentWnd = nullptr; // recorded when the control is attached
    WNDPROC m_superProc = nullptr;

protected:
    WNDPROC* GetSuperWndProcAddr() override;
    virtual DWORD DefaultStyle() const { return WS_CHILD; }

    afx_msg UINT OnGetDlgCode();
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
};

// A check box whose value is 0 (unchecked), 1 (checked) or 2 (null: indeterminate on a three-state
// box, unchecked on another).
class CCheckBoxFrm : public CButtonFrm, public CIntD {
public:
    void ReportInvalid() override;
    BOOL Create(CWnd* pParent, DWORD dwStyle = 0) override;
    BOOL IsNull() override;
    void SetNull(BOOL bNull) override { CIntD::SetNull(bNull ? 1 : 0); }
    CCommonD* GetValue() override { return this; }
    BOOL GetText(CString& out) override { return CFrm::GetText(out); }
    using CIntD::GetText;
    void LoadValue(const CCommonD& value) override;
    void LoadFromField(CFrm* pOther) override;
    void GetCaption(CString& out) override;
    using CIntD::Format;
    using CButtonFrm::Create;

    void SetState(int nState);
    void ClearState();
    int GetState();

    int m_createStyle = 0;

protected:
    DWORD DefaultStyle() const override;
    afx_msg void OnClicked();
    DECLARE_MESSAGE_MAP()
};
