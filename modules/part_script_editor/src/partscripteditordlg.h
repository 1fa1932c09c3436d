// PartScriptEditorDlg: the part-script editor's palette window (dialog 3): the script editor, the error
// list, the two toolbars, the status row and the path field, with the colour snapshot the editor's
// colouring, class searches and value menu work on.
#pragma once

#include "psmcolouring.h"
#include "psmedit.h"
#include "toolbarex.h"

#include <afxcmn.h>
#include <afxwin.h>

struct DrawingStruct;

class PartScriptEditorDlg : public CDialog {
public:
    explicit PartScriptEditorDlg(CWnd* pParent = nullptr);
    ~PartScriptEditorDlg() override;

    CPsmEdit m_edit;             // 3020
    CListBox m_errorList;        // 3048, hidden while empty
    CToolBarEx m_mainBar;        // window 100, toolbar 3020
    CToolBarEx m_identifierBar;  // window 101, toolbar 3024
    CToolTipCtrl m_toolTip;      // the status row and the path field
    CWnd m_codeInfo;             // 3053
    CWnd m_column;               // 3044
    CWnd m_line;                 // 3045
    CEdit m_path;                // 3043, read-only
    CString m_scriptPath;
    CString m_lastOpenedPath;
    DrawingStruct* m_activeDrawing = nullptr;
    LONG m_targetSymbolId = 0;
    BOOL m_updateMode = FALSE;
    // The colour snapshot: the text as last coloured (CRs removed) and one class word per character
    // plus a terminating 0.
    PsmColourSnapshot m_snapshot;
    CString m_runSnapshot;

    // Makes the two bars (ids 100 and 101 from toolbars 3020 and 3024), owned by and reporting to the
    // palette.
    BOOL CreateBars();

    // The colouring pass, the class search and the value menu the editor asks for.
    void ColourScript();
    LRESULT SearchClass(WPARAM direction, LPARAM record);
    LRESULT DoContextMenu(CHARRANGE* selection, char* buffer);
    // The number of formats the last colouring pass applied.
    int m_lastFormats = 0;

    BOOL OnInitDialog() override;

protected:
    afx_msg LRESULT OnUpdatePpmFormat(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGoTo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDoPpmContextMenu(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDoPpmDrop(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetPpmCaret(WPARAM wParam, LPARAM lParam);
    afx_msg void OnEditChange();
    afx_msg LRESULT OnShowWindowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWindowPosChangedMessage(WPARAM wParam, LPARAM lParam);
    void OnOK() override;
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};
