// PartScriptEditorDlg: the part-script editor's palette window (dialog 3): the script editor, the error
// list, the two toolbars, the status row and the path field, with the colour snapshot the editor's
// colouring, class searches and value menu work on.
#pragma once

#include "psmcolouring.h"
#include "psmedit.h"
#include "toolbarex.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <map>
#include <string>
#include <vector>

struct DrawingStruct;
class CKVPSMDebugContext;

// The lines a run reported, by script file name (0-based), and the names of the files the run is in,
// innermost last.
using PsmErrorMap = std::map<std::string, std::vector<LONG>>;
using PsmFileStack = std::vector<std::string>;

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
    PsmErrorMap m_errorMap;
    PsmFileStack m_fileStack;
    CKVPSMDebugContext* m_debugContext = nullptr; // owned
    char* m_valueLabel = nullptr;                 // host-allocated, owned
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

    // ---- the commands -----------------------------------------------------------------------------
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnPlay();
    void OnUpdateMode();
    void OnViewIdentifier();
    // The save-changes prompt: TRUE to go on, FALSE when the user chose Cancel.
    BOOL PromptSave(BOOL withCancel);
    // Loads a script file into the editor. FALSE, with the reason in *why when given, when the file
    // cannot be read, is a folder, holds a NUL byte or is too large; the text and path stay.
    BOOL LoadFile(const CString& path, CString* why = nullptr);
    // Writes the editor text to a file. FALSE, with the reason in *why when given, when it cannot.
    BOOL WriteText(const CString& path, CString* why = nullptr);

    // ---- the error list ---------------------------------------------------------------------------
    // Drops the debug context and the value label, then the entries of the current script (all
    // entries without a path).
    void ForgetErrors();
    // Empties the list (keeping its visibility) and drops the debug context and the value label.
    void ClearErrors();
    void DeleteDebugContext();
    // The error list's double click or Enter: the file of the chosen entry, then the caret to its line.
    void GoToError();
    // Shows the run's errors (the map) in the list; answers the first line of the current script, -1.
    LONG ShowRunErrors(const CString& scriptName);

    // ---- the window -------------------------------------------------------------------------------
    // The path field and the status row from the state.
    void UpdateControls();
    void RefreshStatus();
    void LayoutStatusRow(int width, int height);
    void Layout(int width, int height);
    // The text of a status-row value: "%s: %s" or with the last run's value of the identifier.
    CString CodeInfoText(const char* className, const std::string& token, bool identifier) const;
    // The tooltip of a toolbar command.
    CString ToolTipText(UINT command);

    // ---- the run ----------------------------------------------------------------------------------
    // The id of the part an update replaces: the single selected editable part, else the remembered
    // one while it is editable; 0 for none.
    LONG ResolveTarget();
    // Runs the script in the active drawing: insert when `insert`, else update the target; with an
    // identifier, asks for its value.
    void Run(BOOL insert, const char* identifier);
    // "Temp%d.ppm" with the smallest free number beside the script path.
    static CString TemporaryScriptPath(const CString& scriptPath);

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
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnErrorListDblClk();
    afx_msg void OnMsgFilter(NMHDR* header, LRESULT* result);
    afx_msg void OnUpdateNew(CCmdUI* ui);
    afx_msg void OnUpdateSave(CCmdUI* ui);
    afx_msg void OnUpdatePlay(CCmdUI* ui);
    afx_msg void OnUpdateUpdateMode(CCmdUI* ui);
    afx_msg void OnUpdateViewIdentifier(CCmdUI* ui);
    afx_msg LRESULT OnSymbolCreated(WPARAM wParam, LPARAM lParam);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    DECLARE_MESSAGE_MAP()
};
