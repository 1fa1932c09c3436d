// The style manager's information panel: a child dialog stacking a toolbar of style commands, the
// styles tree, a splitter, the property list of the selected style, a second splitter and the style
// preview. The panel lays the controls out on every size once its frame enables it, lets the user move
// the two boundaries with the splitters, and keeps the heights and the delayed-modification flag in
// the host INI's "STYLE_MANAGER" section.
#pragma once

#include "resource.h"
#include "smctrl.h"
#include "smpreview.h"

#include <afxcmn.h>
#include <afxtempl.h>
#include <coredb.h>
#include <uictrls/tlframe.h>
#include <uictrls/toolbarex.h>

// The settings section and its keys (the first keeps its historical spelling: existing INI files
// hold it so).
#define SM_SETTINGS_SECTION "STYLE_MANAGER"
#define SM_KEY_DELAYED_UPDATE "SM_DelaedUpdate"
#define SM_KEY_TREE_HEIGHT "SM_TreeHeight"
#define SM_KEY_PROPLIST_HEIGHT "SM_PropListHeight"

// A style key: the category id in the high and the style id (cut to 16 bits) in the low 16 bits; a
// key whose low word is 0 names no style.
inline DWORD SmStyleKey(LONG category, LONG style) {
    return (static_cast<DWORD>(category) << 16) | (static_cast<DWORD>(style) & 0xFFFF);
}
inline LONG SmKeyCategory(DWORD key) {
    return static_cast<LONG>(key >> 16);
}
inline LONG SmKeyStyle(DWORD key) {
    return static_cast<LONG>(key & 0xFFFF);
}

// The render mode the panel shows styles in unless the preview's own is asked for.
inline constexpr int kSmDefaultRenderMode = 23;

// The prefix that hides the working copy of a style: byte 2, then a marker.
inline constexpr const char kSmWorkingCopyPrefix[] = "\x02__SMEST__";

// The request block of a style's profile geometry (request 212): the drawing, the style key, the kind
// of the answer (3: a block that can be edited) and the block.
struct SmGeometryRequest {
    DrawingStruct* drawing = nullptr;
    DWORD key = 0;
    LONG answerKind = 0;
    LONG blockId = 0;
};

class CSmInfoDialog : public CDialog {
    DECLARE_DYNAMIC(CSmInfoDialog)
public:
    explicit CSmInfoDialog(CWnd* pParent = nullptr);
    ~CSmInfoDialog() override;

    // The frame's first WM_WINDOWPOSCHANGED: from now on WM_SIZE lays the panel out.
    void EnableLayout() { m_bLayoutEnabled = TRUE; }
    // Lays the controls out for a client size (nothing until layout is enabled or without a toolbar).
    void LayoutControls(int cx, int cy);

    // The toolbar's buttons in their order: command ids and image indices.
    static const UINT kToolbarCommands[9];
    static const int kToolbarImages[9];

    CToolBarEx m_wndToolBar;
    CTLFrame* m_pPropListFrame = nullptr;
    RECT m_rcPropList{0, 0, 0, 0}; // client coordinates; empty until the first layout
    RECT m_rcTree{0, 0, 0, 0};
    int m_nPropListHeight = 0;
    int m_nTreeHeight = 0;
    CSmPreview m_wndPreview;
    BOOL m_bDelayedUpdate = TRUE;
    BOOL m_bPendingChanges = FALSE;
    BOOL m_bDiscardSilently = FALSE;
    BOOL m_bLayoutEnabled = FALSE;
    BOOL m_bEditingGeometry = FALSE;
    IUnknown* m_pPropertyObject = nullptr;
    DrawingStruct* m_pDrawing = nullptr;
    DWORD m_dwStyleKey = 0;
    DWORD m_dwWorkingCopyKey = 0;
    BYTE m_bBusy = 0;
    CSmCtrl m_wndStyleTree; // control 102, bound by DDX
    // Values of the changed properties in the selected style, by property id (owned VARIANTs).
    CMap<DWORD, DWORD, VARIANT*, VARIANT*> m_changeMap{10};
    SmGeometryRequest m_geometry;

    // ---- the styles tree and the style commands ----
    // Fills the categories (category 0) at the root, or the styles of a category under `parent`, each
    // after the previous one (the first after `after`); answers the tree's item count before.
    UINT FillStyleTree(CTreeCtrl& tree, HTREEITEM parent, HTREEITEM after, LONG category);
    void SelectStyle(LONG category, LONG style);
    // Rebuilds the tree (a key naming no style, or another style than the selected one) or updates
    // the selected style's label and properties.
    void Refresh(DrawingStruct* drawing, DWORD key, BOOL updateLabel);
    void UpdateCommands();
    void OnStyleCommand(UINT id);
    // The selected item's style key, 0 when it is not a style item.
    DWORD SelectedStyleKey() const;
    BOOL IsStyleItem(HTREEITEM item) const;
    // The toolbar button of a command is hidden (its command is ignored).
    BOOL IsCommandHidden(UINT id) const;
    void CreateNewStyle();
    void RenameStyle();
    void DeleteStyle();

    // ---- the properties of the shown style and delayed modification ----
    void ShowStyle(LONG category, LONG style, int renderMode, BOOL reapply);
    void PrepareEditedStyle(LONG category, LONG& style);
    IUnknown* CreateStyleProperties(LONG category, LONG style);
    BOOL AddCompositeProperties(IDispatch* composite, HTREEITEM parent);
    BOOL AskApplyChanges();
    void ApplyStyleChanges();
    void ClearStyleChanges();
    void ToggleDelayedModification();
    void ShowSelectedStyle();
    BOOL OnStylePropertyChange(IUnknown* source, DrawingStruct* drawing, DWORD key, LONG propertyId, VARIANT* value);
    void ReloadPendingChanges();
    void OnStyleChanged(DWORD key, LONG value);
    void UpdatePreviewFromRequest(LONG value1, LONG value2, LONG show);
    void EditProfileGeometry();
    void FinishProfileGeometry();
    // Deletes the working copy when there is one (pending changes dropped).
    void DropWorkingCopy();
    // Deletes the hidden working copy of the shown style from the drawing (when there is one).
    void DeleteWorkingCopy();
    void EmptyChangeMap();
    // Gives the shown property object back to the factory.
    void ReleasePropertyObject();

    // Keys of a window that is gone are passed on untranslated; the rest go through the dialog's own
    // translation.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape never close the panel.
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    // Adds one property row (and its sub-properties) under `parent`.
    BOOL AddPropertyRow(IDispatch* item, SPropertyInfo& info, HTREEITEM parent);

    // The host INI file's path into a buffer of 128 characters; FALSE when there is none (or it does not
    // fit, so that no other file is read or written in its place).
    static BOOL GetIniPath(char (&path)[128]);
    void ReadSettings();
    void WriteSettings();
    // Places the tree, the property list, the preview and the splitters from the tree's top and the
    // remembered heights (the first layout derives them; see LayoutControls).
    void ArrangeControls(const RECT& client, int treeTop);
    // A control's rectangle in the panel's client coordinates (empty for none).
    RECT ChildRect(UINT nID) const;
    // A press on a splitter: the drag and the new boundary. TRUE when the press was on a splitter.
    BOOL DragSplitter(UINT nSplitterID, CPoint point);

    BOOL m_bLaidOut = FALSE; // the first layout happened
    int m_nTreeTop = 0;      // the tree's top at the last layout

    DECLARE_MESSAGE_MAP()
};
