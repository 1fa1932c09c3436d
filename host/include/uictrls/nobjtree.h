// The tree of named objects: a node per kind, the objects under their kind's node.
#pragma once

#include <uictrls/namedobject.h>

#include <afxcmn.h>

#include <map>
#include <unordered_map>

// Styles of AddNObjectsCollection (and of m_nCollectionStyle):
// 1 a collection of templates: each kind it holds gets its node, its objects get none;
// 2 a drawing's collection: each kind it holds gets its node and each object a node under it; the tree
//   follows that collection's notifications (WM_NOBJECT_NOTIFY) and counts its objects per kind.
#define NOBJTREE_STYLE_TEMPLATES 1
#define NOBJTREE_STYLE_OBJECTS 2

// Flags of the tree's own entries in its CControlsSettings (SaveControlsSettings).
#define NOBJTREE_SETTING_EXPANDED 0x10 // a kind node that was expanded
#define NOBJTREE_SETTING_SELECTED 0x20 // the selected node

// Nodes:
// - a kind node carries the kind in the high 16 bits of its item data (kind << 16), its text is the
//   kind's type name followed by the count of objects of that kind in the followed collection, as
//   "Layers (3)" (a set kind with template names shows the second of them: "LayersTemplates (1)");
//   its state image is the kind's image (index into the list set with TVSIL_STATE);
// - an object node carries 0 as item data, the object's name as text and its kind's state image; the
//   object is found with GetItemNObject.
// Kind nodes stand at the root (or under the parent given) in ascending kind order; objects stand under
// their kind's node in their collection's order. Only kinds whose bit (kind - 1) is set in the kind mask
// get nodes.
class GX_API CNObjTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CNObjTreeCtrl)
public:
    CNObjTreeCtrl();
    ~CNObjTreeCtrl() override;

    // Adds the collection's kinds (and, in style 2, its objects) under hParent (TVI_ROOT or null: the
    // root); a kind node that exists already is reused. In style 2 the collection becomes the followed
    // one. dwFlags: none are defined (0). The answer is the first kind node of the collection, null when
    // it showed none. Work is linear in the collection's size.
    HTREEITEM AddNObjectsCollection(CNamedObjectsArray* pCollection, int nStyle, DWORD dwFlags, HTREEITEM hParent);
    // The kinds that get nodes from the next AddNObjectsCollection on (bit kind - 1).
    void SetNObjTypeMask(DWORD dwMask) { m_dwNObjTypeMask = dwMask; }
    DWORD GetNObjTypeMask() const { return m_dwNObjTypeMask; }

    // The object of an object node; null for a kind node or an unknown item.
    CNamedObject* GetItemNObject(HTREEITEM hItem) const;
    // The node of an item data value: the kind node of (kind << 16); null for 0 and other values.
    HTREEITEM FindTreeItem(DWORD_PTR dwData) const;
    // The node of an object, null when it has none.
    HTREEITEM FindNObjectItem(const CNamedObject* pObject) const;
    // The kind of a node (a kind node's own, an object node's object's), 0 when none.
    int GetItemKind(HTREEITEM hItem) const;
    // Writes the count of the kind's objects into its node's text.
    void UpdateTypeItemTitle(int nKind);
    // Shows the tree from its first node (the order is kept as the nodes are added).
    void ArrangeAll();

    // The expanded kind nodes and the selected node into the tree's settings (flags above; the
    // selection's entry holds its text's object name or kind title, its kind as position and its item
    // data), and back: kinds are expanded again, the selection found by its item data, else (an object)
    // by its kind and name, else its kind's node. The settings are saved and loaded with
    // CControlsSettings::Save / Load.
    void SaveControlsSettings();
    void RestoreControlsSettings();
    // The tree's settings, first brought up to date from the nodes (SaveControlsSettings).
    CControlsSettings& GetControlsSettings();

    // The tree view's calls, keeping the nodes' records.
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();

    // The style of the followed collection (NOBJTREE_STYLE_OBJECTS once one is added); 0 before.
    int m_nCollectionStyle = 0;

protected:
    // An object added (0x300), removed (0x100) or changed (0x1: its name shown again) in the followed
    // collection.
    afx_msg LRESULT OnNObjectNotify(WPARAM wParam, LPARAM lParam);

    HTREEITEM KindNode(int nKind, HTREEITEM hParent);
    HTREEITEM AddObjectNode(CNamedObject* pObject, HTREEITEM hKindNode);
    void ForgetSubtree(HTREEITEM hItem);
    CString KindTitle(int nKind) const;
    // The title as a kind node shows it: its joined words apart ("LayersTemplates": "Layers Templates").
    CString KindCaption(int nKind) const;

    DWORD m_dwNObjTypeMask = 0xFFFFFFFF;
    CNamedObjectsArray* m_pCollection = nullptr; // followed (style 2)
    CControlsSettings m_settings;
    std::map<int, HTREEITEM> m_kindNodes;
    std::map<int, int> m_kindCounts;
    std::unordered_map<HTREEITEM, CNamedObject*> m_itemObjects;
    std::unordered_map<const CNamedObject*, HTREEITEM> m_objectItems;

    DECLARE_MESSAGE_MAP()
};
