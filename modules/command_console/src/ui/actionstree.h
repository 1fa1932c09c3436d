// The console window's tree of recent actions: every tool or command started is a top-level item,
// what was done inside it hangs below; items are coloured by kind, a double click runs an item's
// text again and a drag over a range of items replays them in order. The tree shows the engine's
// list of all actions: each item's data is the list position of its action, nothing else is kept.
#pragma once

#include <afxcmn.h>

#include <functional>
#include <vector>

class CActionsTree : public CTreeCtrl {
    DECLARE_DYNAMIC(CActionsTree)
public:
    CActionsTree();
    ~CActionsTree() override;

    // What runs a text as typed input: the console window's RunText (synchronous: IDOK sent, else
    // posted). Without one nothing runs.
    using TextRunner = std::function<void(const char* text, BOOL synchronous)>;
    void SetTextRunner(TextRunner runner) { m_runText = std::move(runner); }

    // A new action at `position` of the engine's all-actions list.
    void AddAction(POSITION position, int kind, int toolId, const char* text);
    // Empties the tree and adds every action of the engine's list again, oldest first.
    void Rebuild();

    // The text that running the item gives (empty when nothing runs): a field value runs as
    // "name:value" with the field name recorded just before it.
    CString GetTextToRun(HTREEITEM item) const;
    // The text colour of an item by the kind of its action (not selected).
    COLORREF GetItemColor(HTREEITEM item) const;

    int m_bShowCommands = 1; // saved as "m_bShowCommands"
    int m_bShowPoints = 1;   // "m_bShowPoints"
    int m_bShowOptions = 1;  // "m_bShowOptions"
    int m_nMaxItems = 1024;
    HTREEITEM m_hCurrentCommandItem = nullptr;
    CString m_strLastText; // the field name waiting for its value
    CPoint m_ptLastMouse{-1, -1};
    HTREEITEM m_hAnchorItem = nullptr;
    HTREEITEM m_hRangeStart = nullptr;
    HTREEITEM m_hRangeEnd = nullptr;

protected:
    void OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM AddChild(POSITION position, const char* text);
    bool InRange(HTREEITEM item) const;
    // The items from rangeStart to rangeEnd in visible order.
    std::vector<HTREEITEM> RangeItems() const;
    void RunItem(HTREEITEM item, BOOL synchronous);

    TextRunner m_runText;
    std::vector<HTREEITEM> m_paintRange; // the drag range while a paint runs
};
