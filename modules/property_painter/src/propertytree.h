// The property-selection tree: the groups of the host's property-mark service at the top level, under
// each the properties of that group that a graphic offers, every item with a check box. Docked as
// the Format Painter's pane it is live (each click changes the painter's marks map at once); inside
// the "Select Properties To Copy" dialog it is not, and its checks are written only on OK.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>
#include <coredb.h>

// The painter's marks map: property id -> 1 (copy) or 0 (do not copy).
using PropertyMarksMap = CMap<LONG, LONG, LONG, LONG>;

class CPropertyTree : public CTreeCtrl {
public:
    CPropertyTree();
    ~CPropertyTree() override;

    // Fills the tree for the graphic from the service: a group shows when one of its properties is
    // offered by the graphic (and held by the map, when one is given); in a live tree each shown
    // property's check goes into the map. `live` 1 for the pane, 0 for the dialog.
    void Fill(GraphicStruct* graphic, PropertyMarksMap* marks, int live);
    // With `write` 1 and items in the tree, writes every group's and item's check to the service (even
    // unchanged) and every item's to the map; then deletes every item and forgets the map.
    void SaveAndClear(int write);
    // Sets every check box from the service.
    void Refresh();
    // Check All (1) and Uncheck All (0): every group and property gets the check, when the service
    // object answers its second interface; nothing is written to the service.
    void SetAllChecks(int check);

    // Members, in order.
    int m_live = 0;
    PropertyMarksMap* m_marks = nullptr;
    int m_refreshPending = 1; // the next paint reloads the check boxes from the service

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    // A check box the user's click changed: a group passes its state to its properties; a property
    // under a checked group is checked again. A live tree's map follows what the tree shows.
    void OnItemCheckChanged(HTREEITEM item, int oldState, int newState);

    DECLARE_MESSAGE_MAP()
};

// The interface `iid` of the application's service object (a reference the caller releases), null
// without the object or the interface.
IUnknown* QueryMarkServiceInterface(REFIID iid);
