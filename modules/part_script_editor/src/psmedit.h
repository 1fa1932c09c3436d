// CPsmEdit: the script's rich-edit control. It keeps the text plain, asks the palette to colour it,
// offers Find, Go To and the value menu, and undoes and redoes past the formatting steps. It reaches
// its parent, the palette window, only through the registered messages below.
#pragma once

#include <afxcmn.h>
#include <afxdisp.h>
#include <afxole.h>
#include <richole.h>

class CGoToDlg;
class CPsmEdit;

// The registered messages between the control and the palette (registered at module load).
extern const UINT WM_SETPPMCARET;
extern const UINT WM_UPDATEPPMFORMAT;
extern const UINT WM_GOTO;
extern const UINT WM_DOPPMCONTEXTMENU;
extern const UINT WM_DOPPMDROP;
extern const UINT WM_FINDREPLACE_PPM; // "commdlg_FindReplace"

// The drop target registered on the palette window: asks the control's callback whether it takes the
// data, and inserts a dropped text at the drop point.
class CPPMDropTarget : public COleDropTarget {
public:
    explicit CPPMDropTarget(CPsmEdit* edit) : m_pEdit(edit) {}

    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                        CPoint point) override;
    void OnDragLeave(CWnd* pWnd) override;
    DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

    CPsmEdit* m_pEdit;
};

class CPsmEdit : public CRichEditCtrl {
public:
    CPsmEdit();
    ~CPsmEdit() override;

    BEGIN_INTERFACE_PART(RichEditOleCallback, IRichEditOleCallback)
        STDMETHOD(GetNewStorage)(IStorage** storage) override;
        STDMETHOD(GetInPlaceContext)(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, tagOIFI* info) override;
        STDMETHOD(ShowContainerUI)(BOOL show) override;
        STDMETHOD(QueryInsertObject)(CLSID* clsid, IStorage* storage, LONG cp) override;
        STDMETHOD(DeleteObject)(IOleObject* object) override;
        STDMETHOD(QueryAcceptData)(IDataObject* data, CLIPFORMAT* format, DWORD reco, BOOL really,
                                   HGLOBAL picture) override;
        STDMETHOD(ContextSensitiveHelp)(BOOL enter) override;
        STDMETHOD(GetClipboardData)(CHARRANGE* range, DWORD reco, IDataObject** data) override;
        STDMETHOD(GetDragDropEffect)(BOOL drag, DWORD keys, DWORD* effect) override;
        STDMETHOD(GetContextMenu)(WORD selectionType, IOleObject* object, CHARRANGE* range, HMENU* menu) override;
    END_INTERFACE_PART(RichEditOleCallback)

    HACCEL m_hAccel = nullptr;     // Ctrl+G Go To (2103), Ctrl+F Find (2102)
    LONG m_bBusy = 0;              // set while an undo or redo sequence runs
    CFindReplaceDialog* m_pFindDlg = nullptr;
    CHARRANGE m_crSaved{0, 0};
    CGoToDlg* m_pGoToDlg = nullptr;
    CPPMDropTarget* m_pDropTarget = nullptr;

    // Binds the control of the palette's template and installs the OLE callback.
    BOOL SubclassEdit(UINT nID, CWnd* pParent);

    // Operations the palette uses.
    void SetText(LPCSTR text);
    void RecolourRequest();
    void InsertText(LPCSTR text);
    void CloseDialogs();
    void RegisterDropTarget(CWnd* palette);

    void Find();
    void GoTo();
    void Undo();
    void Redo();
    void ContextMenu(CPoint point);
    // Inserts a dropped text at a point of the control's client area (one undo step, recoloured).
    void DropText(LPCSTR text, CPoint point);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg BOOL OnChange();
    afx_msg void OnFindCommand();
    afx_msg void OnGoToCommand();
    afx_msg LRESULT OnSetPpmCaret(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdatePpmFormat(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGoToRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFindReplace(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
    DECLARE_INTERFACE_MAP()
};
