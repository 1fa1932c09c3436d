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
};

// Whether command 32787 may ask for a separate palette: not in a separate palette, a plain kind
// selected (no member kind), and fewer palettes than the most.
BOOL CanOpenSeparatePalette(int separate, int selectedKind, int paletteCount);
// The palette windows this module made and still holds; destroyed and deleted by
// DestroyPaletteWindows.
void DestroyPaletteWindows();
