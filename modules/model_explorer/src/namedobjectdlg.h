// The palette window: a child dialog that the host docks in its palette area, with a toolbar, a tree of
// kinds and objects, a splitter and the list of the objects of the kind selected in the tree. The main
// palette shows every kind; a separate palette is fixed to one kind and shows no tree.
#pragma once

#include "palettelayout.h"
#include "palettesettings.h"
#include "palettetable.h"
#include "toolbarex2.h"

#include <afxcmn.h>
#include <uictrls.h>
#include <uictrls/nobjlist.h>
#include <uictrls/nobjtree.h>
#include <uictrls/resizingdialog.h>

#include <vector>

class CNObjDwg;

class CNamedObjectDlg : public CResizingDialog, public CPaletteWindowBase {
public:
    explicit CNamedObjectDlg(CWnd* pParent = nullptr);
    ~CNamedObjectDlg() override;

    // Makes the window from template 1002 as a child of the parent, with the title as its text and the
    // style bits added; the rectangle, id and context are not used. Answers 1.
    virtual BOOL CreatePalette(LPCSTR lpszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                               void* pContext);
    // The options in the settings store (the controls library's; `lpszFile` null: its default file).
    virtual BOOL LoadOptions(LPCSTR lpszFile);
    virtual BOOL SaveOptions(LPCSTR lpszFile);

    // Attaches a per-drawing collection (null: none) and rebuilds the tree.
    void SetCollection(CNObjDwg* collection) override;
    CNObjDwg* GetCollection() const override { return m_pCollection; }
    void BeginUpdate();
    void EndUpdate();
    void ShowTree(int bShow, BOOL bForceLayout);
    void RecalcLayout();
    BOOL IsTreeVisible() const { return m_bShowTree == 1 && !m_bSeparate; }
    BOOL IsSideBySide(int cx, int cy) override;
    // The bracket of a property change made in the list (null: the selected kind's template).
    void BeginPropertyChange(CNamedObject* pObject);
    void EndPropertyChange(CNamedObject* pObject);
    // The toolbar on and off (command 32785).
    void ToggleToolbar();

    // What the collections and the manager ask of a palette.
    void EndPropertyEditing() override;
    BOOL IsPaletteVisible() const override;
    void RefreshFromSelection() override;
    void ClearPropertyList() override;
    void RefillList() override;

    // Makes the general palette as a child of the parent, entered in the table, its tree holding the
    // templates with the layers' node selected; null when it could not be made.
    static CNamedObjectDlg* CreateGeneralPalette(CWnd* pParent);
    // Makes the separate palette of a kind (1 to 19) as a child of the parent, entered in the table, with
    // the active drawing's collection (null: the templates only); null when it could not be made.
    static CNamedObjectDlg* CreateSeparatePalette(CWnd* pParent, int nKind, CNObjDwg* collection);
    // The title, mask and toolbar of a separate palette of the kind, on a made window.
    void MakeSeparate(int nKind);

    // Members, as the window keeps them.
    CString m_strTitle;
    void* m_pUndoRecord = nullptr;
    void* m_pRenderSceneUpdate = nullptr;
    void* m_pNotifyArgument = nullptr;
    void* m_pNotifyRecord = nullptr;
    void* m_pLayerSetNotifyArgument = nullptr;
    void* m_pLayerSetNotifyRecord = nullptr;
    void* m_pDrawingNotifyArgument = nullptr;
    void* m_pDrawingNotifyRecord = nullptr;
    DWORD m_dwHover = 0;
    DWORD m_dwNObjType_Mask = 0xFFFFFFFF;
    int m_bShowToolbar = 1;
    int m_bShowTree = 1;
    int m_bSeparate = 0;
    CToolBarEx2 m_wndToolBar;
    CNObjListCtrl* m_pList = nullptr;
    CNObjTreeCtrl* m_pTree = nullptr;
    CNamedObject* m_pDragObject = nullptr;
    CNamedObjectsArray* m_pTemplates = nullptr;
    CImageList m_Images;
    int m_bSelecting = 0;
    int m_bUpdating = 0;
    CNObjDwg* m_pCollection = nullptr;
    CNObjDwg* m_pSavedCollection = nullptr;
    int m_nUpdateDepth = 0;
    float m_fSplit = 0.3f;
    CString m_strTreeActiveItemName;
    DWORD m_strTreeActiveItemID = 0;
    DWORD m_dwSavedTreeItemID = 0;
    std::vector<CNamedObject*> m_arrObjects;
    HACCEL m_hAccelerators = nullptr;
    // The image of the separate palette's Refresh button (-1: unchanged).
    int m_nRefreshImage = -1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnUpdateOptions(CCmdUI* pCmdUI);
    afx_msg void OnOptions();
    afx_msg void OnUpdateOpenSeparate(CCmdUI* pCmdUI);
    afx_msg void OnOpenSeparate();
    afx_msg void OnToggleToolbar();
    // The commands of the toolbar and the accelerators; their work comes with the commands themselves.
    afx_msg void OnUpdateNamedObjectCommand(CCmdUI* pCmdUI);
    afx_msg void OnNamedObjectCommand(UINT nID);

    DECLARE_MESSAGE_MAP()

private:
    static void OnBeforeChangeValue(void* context, CNamedObject* object, DWORD value);
    static void OnAfterChangeValue(void* context, CNamedObject* object, DWORD value);
    NObjPaletteOptions Options() const;
    void TakeOptions(const NObjPaletteOptions& options);
    // The kind node selected in the tree (0: none or an object node).
    int SelectedKind() const;
    void SelectKindNode(int nKind);
    void UpdateKindButtons();

public:
    // ---- the commands on named objects ----
    // Whether a command may run: its check and enabled state (either pointer may be null).
    BOOL GetCommandState(UINT nID, int* pChecked, int* pEnabled);
    // A command's state for one object (null: the selected kind node's template).
    BOOL GetObjectCommandState(CNamedObject* pObject, UINT nID, int* pChecked, int* pEnabled);
    // The objects of the selected list rows (else the selected tree item's object) into m_arrObjects;
    // the common kind (0xFFFF: none collected, 0: several kinds). The count.
    int CollectSelectedObjects(int* pCommonKind);
    // The first selected list row's object, else the selected tree item's object.
    CNamedObject* GetCurrentObject(CNamedObject** ppTreeObject, CNamedObject** ppListObject);
    // A unique name for a new object of the template's kind, confirmed in the name dialog when the
    // options ask for it. FALSE when cancelled.
    BOOL AskNewName(CNamedObjectsArray* pCollection, CNamedObject* pTemplate, LPSTR lpszName, int nLength);
    CNamedObject* CreateNewObject(CNamedObject* pSource, BOOL bFromKindNode, BOOL bAskName);
    CNamedObject* CreateSetObject(CNamedObject* pObject, BOOL bFromAllMembers);
    void DeleteObjects(CNamedObject* pTarget, BOOL bKindNode);
    void ActivateObject(CNamedObject* pTarget, BOOL bKindNode);
    void EditProperties(CNamedObject* pTarget, BOOL bKindNode);
    void LoadFromFile(CNamedObject* pTarget, BOOL bKindNode);
    void SaveToFile(CNamedObject* pTarget, BOOL bKindNode);
    void RenameObject(CNamedObject* pTarget, BOOL bKindNode);
    void RefreshCollection();
    // Every palette lets go of its collection (0) or takes it back (1).
    void SuspendPalettes(int bResume);
    BOOL SelectGraphicsByObjects(int bRefreshHostSelection, int bRefreshViews);
    BOOL ClearGraphicSelection(int bRefreshHostSelection, int bRefreshViews);

    // ---- the tree, the list, the mouse and the drawing's selection ----
public:
    // Fills the list for a tree item: the object of an object node alone, the kind of a kind node.
    void FillListForTreeItem(HTREEITEM hItem);
    // A row per object of the kind in the collection; an empty kind takes its columns from its template.
    void FillListForKind(int nKind);
    // Selects the rows whose objects stand for a selected graphic of the active drawing; TRUE when it
    // ran (not while the palette itself selects, and with at least one selected graphic).
    BOOL SyncListSelection();
    // Orders the collection's objects of each listed kind as the list's rows are.
    void SyncCollectionOrder();
    // Whether the object's last property change moves the view (the work plane); the property then.
    BOOL IsViewChangingProperty(CNamedObject* pObject, UINT* pnProperty);
    BOOL IsWorkPlaneChangingProperty(CNamedObject* pObject, UINT* pnProperty);
    // The object under a screen point, its kind (0: none) and where (1 tree, 2 list, 0 neither).
    CNamedObject* HitTestObject(POINT ptScreen, int* pnKind, int* pnWhere);
    // 0 no drop, 1 a copy into the target's members, 2 a move of the list's rows.
    int GetDropEffect(POINT ptScreen, CNamedObject* pTarget, int nTargetKind, int nDraggedKind, int nWhere);
    // The context menu for an object (or a kind's template with bKindNode) at a screen point.
    void ShowContextMenu(POINT ptScreen, CNamedObject* pObject, BOOL bKindNode);

protected:
    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeKillFocus(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeSetFocus(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListRDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnListColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnNamedObjectNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawThumbnail(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetExtPropInfo(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

private:
    // The kind and template of the tree item with the saved id, else of the selected one (0: none).
    int BracketKind(CNamedObject** ppTemplate) const;
    // The context menu with the list's focus as it was when it was asked for.
    void ShowMenu(POINT ptScreen, CNamedObject* pObject, BOOL bKindNode, BOOL bListFocused);
    // Nesting of the property-change bracket (only the outermost opens and closes records).
    int m_nBracketDepth = 0;
};

// Whether command 32787 may ask for a separate palette: not in a separate palette, a plain kind
// selected (no member kind), and fewer palettes than the most.
BOOL CanOpenSeparatePalette(int separate, int selectedKind, int paletteCount);
// The palette windows this module made and still holds; destroyed and deleted by
// DestroyPaletteWindows.
void DestroyPaletteWindows();

// The delayed context menu of a right click on a list (one for the module): where, for what, and
// whether it is still to be shown when timer 200 fires.
struct SPendingContextMenu {
    POINT point{0, 0};
    CNamedObject* object = nullptr;
    BOOL kindNode = FALSE;
    BOOL armed = FALSE;
    // Whether the list had the keyboard focus when the right click came.
    BOOL listFocused = FALSE;
};
SPendingContextMenu& PendingContextMenu();
// The cursor of a drop effect: 1 the module's cursor 1005, 2 its cursor 1006, else the system's
// no-entry cursor.
HCURSOR PaletteDragCursor(int effect);
struct DrawingStruct;
struct GraphicStruct;
// Whether the object stands for the graphic of the drawing (its kind's own comparison).
BOOL ObjectIsKind(CNamedObject* object, DrawingStruct* drawing, GraphicStruct* graphic);
