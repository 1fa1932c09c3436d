// The list of properties of named objects as a window (a list view): its options, its thumbnail maker,
// the callbacks around a value change, its column settings and its objects. Rows and their editors are
// filled by the callers of the next layers.
#pragma once

#include <uictrls/namedobject.h>

#include <afxcmn.h>

// WM_DRAWTHUMBNAIL (inistring.h), sent by the list to its thumbnail maker: wParam the list's item
// record (an LVITEMA whose lParam is the IDispatch of the object's property collection), lParam this
// record; the answer is non-zero when the maker drew the thumbnail.
struct SNObjThumbnail {
    HDC hDC;   // the context to draw into
    RECT rect; // the cell
};

// Called before and after the list changes a property value of an object: the caller's context, the
// object (null: the object of the list's kind template) and a value the list passes through.
typedef void (*PFN_NOBJ_CHANGE_VALUE)(void* pContext, CNamedObject* pObject, DWORD dwValue);

// A list view of property collections. Made with new, it deletes itself after its window is gone
// (PostNcDestroy), so a window that subclasses one leaves the object to the list.
class GX_API CPropCollList : public CListCtrl {
    DECLARE_DYNAMIC(CPropCollList)
public:
    CPropCollList();
    ~CPropCollList() override;

    // The window asked for thumbnails with WM_DRAWTHUMBNAIL (null: none) and the caller's flags.
    void SetThumbnailMaker(CWnd* pWnd, DWORD dwFlags);
    CWnd* GetThumbnailMaker() const { return m_pThumbnailMaker; }
    DWORD GetThumbnailFlags() const { return m_dwThumbnailFlags; }

    void SetBeforeFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext);
    void SetAfterFireChangeValueCallback_Ctrl(PFN_NOBJ_CHANGE_VALUE pfn, void* pContext);
    // Calls the before (after) callback, when one is set, with its context.
    void FireBeforeChangeValue(CNamedObject* pObject, DWORD dwValue);
    void FireAfterChangeValue(CNamedObject* pObject, DWORD dwValue);

    // Ends the in-place editing of a cell: FALSE when no editor was open (nothing happens then).
    BOOL DeleteItemControl();
    BOOL IsEditing() const { return m_bEditing; }
    // Lets go of every object's property collection the list shows (in-place editing ended first).
    void DisconnectAll();
    // Empties the list: editing ended, objects let go, rows and columns deleted.
    void ClearAll();

    // The column settings: name, position (-1: none), width, height, flags (bit 0: hidden), data.
    CControlsSettings& GetControlsSettings() { return m_settings; }
    const CControlsSettings& GetControlsSettings() const { return m_settings; }

protected:
    void PostNcDestroy() override;

    CWnd* m_pThumbnailMaker = nullptr;
    DWORD m_dwThumbnailFlags = 0;
    PFN_NOBJ_CHANGE_VALUE m_pfnBefore = nullptr;
    void* m_pBeforeContext = nullptr;
    PFN_NOBJ_CHANGE_VALUE m_pfnAfter = nullptr;
    void* m_pAfterContext = nullptr;
    BOOL m_bEditing = FALSE;
    CControlsSettings m_settings;
};

// The list of a palette: the objects of the kinds its mask shows, from its local collection.
class GX_API CNObjListCtrl : public CPropCollList {
    DECLARE_DYNAMIC(CNObjListCtrl)
public:
    CNObjListCtrl();
    ~CNObjListCtrl() override;

    // The kinds the list shows (bit kind - 1).
    void SetNObjTypeMask(DWORD dwMask) { m_dwNObjTypeMask = dwMask; }
    DWORD GetNObjTypeMask() const { return m_dwNObjTypeMask; }
    // The collection the list's objects come from (null: none); the list is emptied when it changes.
    void SetLocalNObjects(CNamedObjectsArray* pCollection);
    CNamedObjectsArray* GetLocalNObjects() const { return m_pLocalNObjects; }

protected:
    DWORD m_dwNObjTypeMask = 0xFFFFFFFF;
    CNamedObjectsArray* m_pLocalNObjects = nullptr;
};
