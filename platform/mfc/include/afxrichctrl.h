// The rich edit control of the class library (the window classes of richedit.h).
#pragma once

#include "afxwin.h"

#include <richedit.h>

struct IRichEditOle;
struct IRichEditOleCallback;

// The window classes are there from the start; answers TRUE.
GX_API BOOL AfxInitRichEdit();
GX_API BOOL AfxInitRichEdit2();

class GX_API CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl();
    ~CRichEditCtrl() override;
    // A "RichEdit20A" window.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;

    // Text and lines.
    int GetLineCount() const;
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    long LineFromChar(long nIndex) const;
    int GetFirstVisibleLine() const;
    void LineScroll(int nLines, int nChars = 0);
    long GetTextLength() const;
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void LimitText(long nChars = 0);

    // The selection.
    void GetSel(CHARRANGE& cr) const;
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSel(CHARRANGE& cr);
    void SetSel(long nStartChar, long nEndChar);
    CString GetSelText() const;
    void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
    void HideSelection(BOOL bHide, BOOL bPerm);
    CPoint GetCharPos(long lChar) const;
    int CharFromPos(CPoint pt) const;
    long FindText(DWORD dwFlags, FINDTEXTEXA* pFindText) const;

    // Formats and notifications.
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD dwEventMask);
    DWORD GetSelectionCharFormat(CHARFORMATA& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMATA& cf) const;
    BOOL SetSelectionCharFormat(CHARFORMATA& cf);
    BOOL SetDefaultCharFormat(CHARFORMATA& cf);
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);

    // Streams.
    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);

    // Undo and the clipboard.
    BOOL CanUndo() const;
    BOOL CanRedo() const;
    BOOL Undo();
    BOOL Redo();
    void EmptyUndoBuffer();
    UNDONAMEID GetUndoName() const;
    UNDONAMEID GetRedoName() const;
    void StopGroupTyping();
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    BOOL CanPaste(UINT nFormat = 0) const;

    // OLE.
    BOOL SetOLECallback(IRichEditOleCallback* pCallback);
    // The control's IRichEditOle, with a reference the caller releases.
    IRichEditOle* GetIRichEditOle() const;
};
