// Named objects: kinds and their type information, the property table, property collections,
// named objects and their collections.
#pragma once

#include <xcmdtarget.h>

#include <afxcoll.h>
#include <afxwin.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Property ids of every kind.
#define NOBJ_PROP_NAME 0xFFFF
#define NOBJ_PROP_ACTIVE 0xFFFE

// Flags of CNamedObject::CopyTo.
#define NOBJ_COPY_VALUES 0x1
#define NOBJ_COPY_MEMBERS 0x4
#define NOBJ_COPY_NOATTACH 0x100

// Editor kinds of the property table (the framework's codes).
#define NOBJ_EDIT_NUMBER 1
#define NOBJ_EDIT_TEXT 2
#define NOBJ_EDIT_SWITCH 4 // a set's switch of the property registered with the same name id
#define NOBJ_EDIT_COLOR 7
#define NOBJ_EDIT_VECTOR 14
#define NOBJ_EDIT_CHOICE 16
#define NOBJ_EDIT_CHECK 17
#define NOBJ_EDIT_ACTION 19

// Flags of WM_NOBJECT_NOTIFY (wParam the object, lParam the flags).
#define NOBJ_NOTIFY_VALUE 0x1
#define NOBJ_NOTIFY_ACTIVE 0x8
#define NOBJ_NOTIFY_LIST 0x100
#define NOBJ_NOTIFY_ADDED 0x200
GX_API UINT NObjectNotifyMessage(); // the registered message "WM_NOBJECT_NOTIFY"
#define WM_NOBJECT_NOTIFY NObjectNotifyMessage()

class CNamedObjectsArray;
class CNamedObject;

// ---- the property table -------------------------------------------------------------------------

struct GX_API SPropInfo {
    UINT nId = 0;
    int nEditKind = 0;
    UINT nNameId = 0;
    UINT nDescId = 0;
    UINT nBitmapId = 0;
    int nImage = -1;
    int nFlag = 0;
    CString strName;     // string nNameId
    CString strToolTip;  // string nDescId before "\n"
    CString strShortName; // string nDescId after "\n"
};

// The registered properties in registration order.
class GX_API CPropertiesInfo {
public:
    void Add(const SPropInfo& info);
    int GetSize() const { return static_cast<int>(m_infos.size()); }
    const SPropInfo& GetAt(int index) const { return m_infos[static_cast<size_t>(index)]; }
    const SPropInfo* Find(UINT nId) const;
    // The switch's property: the property of the same name id that is no switch (null when none).
    const SPropInfo* SwitchedProperty(UINT nSwitchId) const;
    void RemoveAll() { m_infos.clear(); }

private:
    std::vector<SPropInfo> m_infos;
};

GX_API extern CPropertiesInfo* g_pPropertiesInfoStuff;
GX_API extern CNamedObjectsArray* g_pNamedObjectsTemplates;

// Adds to g_pPropertiesInfoStuff, with texts loaded from the current resource handle; FALSE without a
// table.
GX_API BOOL AddPropInfo(UINT nId, int nEditKind, UINT nNameId, UINT nDescId, UINT nBitmapId, int nImage, int nFlag);

// ---- column settings ----------------------------------------------------------------------------

// A column of a list: its name, position, size, flags (bit 0: hidden) and a value of the caller's.
struct GX_API SControlSetting {
    CString strName;
    int nIndex = -1;
    int cx = 0;
    int cy = 0;
    DWORD dwFlags = 0;
    DWORD dwData = 0;
};

class GX_API CControlsSettings {
public:
    void Add(LPCSTR lpszName, int nIndex, int cx, int cy, DWORD dwFlags, DWORD dwData);
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    SControlSetting& GetAt(int index) { return m_entries[static_cast<size_t>(index)]; }
    const SControlSetting& GetAt(int index) const { return m_entries[static_cast<size_t>(index)]; }
    // The first entry of the name (exact), null when none.
    SControlSetting* Find(LPCSTR lpszName);
    void RemoveAll() { m_entries.clear(); }
    // An entry as settings text: the name, then its four values as "%08X" and the last as "%X".
    static CString Format(const SControlSetting& entry);
    static BOOL Parse(LPCSTR lpszText, SControlSetting& entry);
    // The entries as keys "Count" and "Entry<n>" (Format's text) of a section of a settings file (null:
    // the library's store, see LoadIniString). Load replaces the entries with the ones read: garbled
    // or missing entries and names longer than kMaxName are skipped, at most kMaxEntries are read,
    // positions are clamped to -1..kMaxEntries - 1 and extents to 0..kMaxExtent. FALSE when something
    // could not be written / no count was found.
    static constexpr int kMaxEntries = 256;
    static constexpr int kMaxName = 255;
    static constexpr int kMaxExtent = 4096;
    BOOL Save(LPCSTR lpszSection, LPCSTR lpszFile = nullptr) const;
    BOOL Load(LPCSTR lpszSection, LPCSTR lpszFile = nullptr);

private:
    std::vector<SControlSetting> m_entries;
};

// ---- kinds --------------------------------------------------------------------------------------

struct GX_API SNamedObjectTypeInfo {
    int nKind = 0;
    int nMemberKind = 0; // non-zero: the kind is the set of that kind
    UINT nNameId = 0;
    UINT nBitmapId = 0;
    int nImage = -1;
    CString strExtension;
    CString strName;        // string nNameId
    CString strTypeName;    // SetNamedObjectTypeName
    CString strStorageName; // the type name, at most 31 characters
    CString strUINames[2];  // SetNamedObjectTypeUINames
    CString strToolTip;     // the name's text before "\n"
    CString strShortName;   // after "\n" (the whole text without one)
};

GX_API BOOL AddNamedObjectTypeInfo(int nKind, int nMemberKind, int nReserved, UINT nNameId, UINT nBitmapId, int nImage,
                                   int nReserved2);
GX_API BOOL SetNamedObjectTypeTemplateExtension(int nKind, LPCSTR lpszExtension);
GX_API BOOL SetNamedObjectTypeName(int nKind, UINT nStringId, LPCSTR lpszName);
GX_API BOOL SetNamedObjectTypeUINames(int nKind, UINT nFirstId, UINT nSecondId);
GX_API const SNamedObjectTypeInfo* GetNamedObjectTypeInfo(int nKind);
// The first object of the kind in g_pNamedObjectsTemplates, null when none.
GX_API class CNamedObject* GetNamedObjectTypeTemplate(int nKind);
GX_API void DeleteAllNamedObjectTypeInfo();

// "#" and the digits after it in a template name mark the number: n > 0 gives that number plus n, -1
// the number after the last one made from that template (the number itself for the first).
GX_API CString GetNextNamdObjectTemplateName(LPCSTR lpszTemplate, int n);

// ---- property collections -----------------------------------------------------------------------

// {9A0AF351-70B9-11D2-8D6D-000021452DB6}
DEFINE_GUID(IID_IDBCOLLECTION, 0x9A0AF351, 0x70B9, 0x11D2, 0x8D, 0x6D, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6);
// The property values of an object.
struct IDBCollection : public IUnknown {
    STDMETHOD(GetCount)(LONG* pCount) PURE;
    STDMETHOD(GetItem)(LONG nIndex, LONG* pId, VARIANT* pValue) PURE;
    STDMETHOD(GetValue)(LONG nId, VARIANT* pValue) PURE;
    STDMETHOD(SetValue)(LONG nId, VARIANT value) PURE;
    // A 2-D array of BSTR, a row of (name, value) per property, bounds 0, texts cut at 255 characters.
    STDMETHOD(GetNamedValues)(SAFEARRAY** ppArray) PURE;
};

class CNamedObject;

class GX_API CObjXDBPropColl : public CXCmdTarget {
    DECLARE_DYNAMIC(CObjXDBPropColl)
public:
    // Made with one reference, through the creation a class factory runs (OnCreateAggregates).
    static CObjXDBPropColl* Create(CNamedObject* pOwner, IUnknown* pOuter = nullptr);

    BOOL Init() override { return TRUE; }

    struct SProp {
        UINT nId;
        VARIANT value;
    };
    int GetCount() const { return static_cast<int>(m_props.size()); }
    const SProp& GetAt(int index) const { return m_props[static_cast<size_t>(index)]; }
    // Adds a property (or replaces its value); the value is copied.
    void AddProperty(UINT nId, const VARIANT& value);
    const VARIANT* Find(UINT nId) const;
    BOOL SetValue(UINT nId, const VARIANT& value);
    SAFEARRAY* CreateNamedValues() const;
    void Detach() { m_pOwner = nullptr; }

    BEGIN_INTERFACE_PART(DBCollection, IDBCollection)
        STDMETHOD(GetCount)(LONG* pCount) override;
        STDMETHOD(GetItem)(LONG nIndex, LONG* pId, VARIANT* pValue) override;
        STDMETHOD(GetValue)(LONG nId, VARIANT* pValue) override;
        STDMETHOD(SetValue)(LONG nId, VARIANT value) override;
        STDMETHOD(GetNamedValues)(SAFEARRAY** ppArray) override;
    END_INTERFACE_PART(DBCollection)

protected:
    CObjXDBPropColl() = default;
    ~CObjXDBPropColl() override;
    CNamedObject* m_pOwner = nullptr;
    std::vector<SProp> m_props;
    DECLARE_INTERFACE_MAP()
};

// ---- named objects ------------------------------------------------------------------------------

// The nine operations a property editor calls on the object it edits.
class GX_API CPropClient {
public:
    virtual void DeleteThis() = 0;
    virtual BOOL OnSetPropName(UINT nId, LPCSTR lpszName);
    virtual BOOL OnSetPropValue(UINT nId, const VARIANT& value);
    virtual BOOL OnSetPropState(UINT nId, DWORD dwState);
    virtual BOOL GetPropValue(UINT nId, VARIANT* pValue);
    virtual DWORD GetPropState(UINT nId);
    virtual void FireChangeValue(UINT nId);
    virtual void FireChangeState(UINT nId);
    virtual void RevertChanges();

    // ---- property items by id ----
    // Property items are IDispatch objects with a "Value" property (and, read by GetPropertyInfo,
    // "Id", "Type", "Name", ...). Connect keeps an item (a reference) while the client is connected to
    // it; dwFlags CONNECT_VALUE lets the client put the item's Value, CONNECT_NOTIFY asks the item's
    // client to be told (FireChangeValue) after each Value it puts, so it can show what the item then
    // holds; pSink, when given, is kept with the connection for the item's owner. FALSE for no item.
    enum { CONNECT_VALUE = 0x1, CONNECT_NOTIFY = 0x2 };
    BOOL Connect(IDispatch* pItem, IUnknown* pSink, DWORD dwFlags);
    // The item whose Value GetPropValue and OnSetPropValue get and put for a property id (a later
    // mapping of the id replaces it; a put needs the item connected with CONNECT_VALUE); bAddRef keeps
    // a reference of the client's. FALSE for no item.
    BOOL MapPropDisp(UINT nId, IDispatch* pItem, BOOL bAddRef);
    // The item mapped to the id (no reference added), null when none.
    IDispatch* GetPropDisp(UINT nId) const;
    BOOL IsConnected(IDispatch* pItem) const;
    int GetConnectionCount() const;
    // Lets go of every connected and mapped item.
    void DisconnectAll();

protected:
    CPropClient();
    virtual ~CPropClient();
    CPropClient(const CPropClient&) = delete;
    CPropClient& operator=(const CPropClient&) = delete;

private:
    struct Connections;
    std::unique_ptr<Connections> m_pConnections;
};

class GX_API CNamedObject : public CPropClient {
public:
    explicit CNamedObject(int nKind = 0, LPCSTR lpszName = "");

    // ---- operations in slot order ----
    BOOL OnSetPropValue(UINT nId, const VARIANT& value) override;
    BOOL GetPropValue(UINT nId, VARIANT* pValue) override;
    void FireChangeValue(UINT nId) override;
    virtual void CommonConstruct();
    ~CNamedObject() override;
    // Adds Name and Active to the property collection.
    virtual void InitProps();
    // Makes the member collection of a set, which owns its members (copies of objects).
    virtual void InitNObjects();
    // A new object of the same kind with this one's values (flags as CopyTo).
    virtual CNamedObject* CreateCopy(DWORD dwFlags) = 0;
    virtual CNamedObject* CreateNew() = 0;
    virtual BOOL OnChangeName(LPCSTR lpszNewName);
    virtual BOOL OnActivate();
    virtual BOOL OnDeactivate();
    // Leaves the owning collection.
    virtual BOOL OnDelete();
    virtual BOOL CanUpdate() = 0;
    // The kind, name, active flag and every property value as keys of the section; a set's members in
    // sections "<section>.<n>".
    virtual BOOL OnSave(LPCSTR lpszSection, LPCSTR lpszFile);
    virtual BOOL OnLoad(LPCSTR lpszSection, LPCSTR lpszFile);
    virtual BOOL GetAttachment(void** ppHandle, DWORD* pId);
    // The extended information bits of a property that the mask asks for: the flag the property was
    // registered with (AddPropInfo), restricted to the mask; 0 for a property not registered.
    virtual DWORD GetExtPropInfo(UINT nId, DWORD dwMask);
    virtual BOOL CanRename();
    virtual BOOL CanCreateFromSelection() = 0;
    virtual BOOL CanCreateNew();
    virtual BOOL CanActivate() = 0;
    virtual BOOL CanDelete() = 0;
    virtual BOOL CanEditProperties() = 0;
    virtual BOOL CanSave() = 0;
    virtual BOOL CanLoad() = 0;
    virtual BOOL CanSelectBy();
    virtual BOOL Attach(void* pHandle, DWORD nId);
    virtual BOOL IsAttached();
    virtual BOOL IsKind(int nKind);
    virtual BOOL InitFromAttachment();
    virtual BOOL UpdateAttachment();
    // TRUE without a host object.
    virtual BOOL CheckAttachment();
    virtual BOOL CreateAttachment(void* pDrawing, DWORD dwFlags);
    virtual BOOL DeleteAttachment();
    // Draws into the device context only; the path is never written.
    virtual BOOL DrawThumbnail(CDC* pDC, const RECT& rect, LPCSTR lpszPath);

    // ---- framework ----
    int GetKind() const { return m_nKind; }
    const CString& GetName() const { return m_strName; }
    BOOL IsActive() const { return m_bActive; }
    BOOL SetName(LPCSTR lpszName);
    // Names the object: through SetName (its kind renames its host object, or refuses) while it is
    // attached; an object without a host object (a copy that a file or a set holds) takes the name.
    BOOL GiveName(LPCSTR lpszName);
    BOOL SetActive(BOOL bActive);
    // Sets the active flag and its property value without OnActivate/OnDeactivate and without notice:
    // for a state the host already holds.
    void SetActiveFlag(BOOL bActive);
    void AddProperty(UINT nId, const VARIANT& value);
    BOOL SetPropValue(UINT nId, const VARIANT& value);
    // The property collection with a reference for the caller (ReleaseProps gives it back).
    CObjXDBPropColl* GetProps();
    void ReleaseProps(CObjXDBPropColl* pProps);
    CObjXDBPropColl* Props() const { return m_pProps; }
    void EnableNotify() { m_bNotify = TRUE; }
    void DisableNotify() { m_bNotify = FALSE; }
    // Copies into the target: 0x1 property values, 0x4 members (of sets), 0x100 no host attachment.
    virtual BOOL CopyTo(CNamedObject* pTarget, DWORD dwFlags);
    // For each member of the collection, the object of the member kind with the member's name gets
    // the member's values of the properties whose switch is on in pSetProps; unmatched members are
    // skipped. The count of objects changed.
    int CopyNObjCollectionTo(CNamedObjectsArray* pTargets, CObjXDBPropColl* pSetProps, DWORD dwFlags);
    CNamedObjectsArray* GetOwner() const { return m_pOwner; }
    CNamedObjectsArray* GetMembers() const { return m_pMembers.get(); }
    UINT GetLastPropId() const { return m_nLastPropId; }

protected:
    void Notify(DWORD dwFlags);

    WORD m_nKind;
    CString m_strName;
    BOOL m_bActive = FALSE;
    CObjXDBPropColl* m_pProps = nullptr;
    CNamedObjectsArray* m_pOwner = nullptr;
    std::unique_ptr<CNamedObjectsArray> m_pMembers;
    UINT m_nLastPropId = 0;
    BOOL m_bNotify = TRUE;
    void* m_pAttachHandle = nullptr;
    DWORD m_nAttachId = 0;

private:
    // Takes the name, shows it as the name property's value and tells the change.
    void StoreName(const CString& name);

    friend class CNamedObjectsArray;
};

// ---- collections --------------------------------------------------------------------------------

// Objects grouped by kind in ascending kind order, insertion order within a kind. Style 1 owns its
// objects (deletes them with RemoveAt and RemoveAll), style 2 refers to them.
class GX_API CNamedObjectsArray {
public:
    explicit CNamedObjectsArray(int nStyle = 1);
    virtual ~CNamedObjectsArray();
    CNamedObjectsArray(const CNamedObjectsArray&) = delete;
    CNamedObjectsArray& operator=(const CNamedObjectsArray&) = delete;

    void SetStyle(int nStyle) { m_nStyle = nStyle; }
    int GetStyle() const { return m_nStyle; }
    // Adds at the end of the object's kind range; the index it got.
    int Add(CNamedObject* pObject);
    CNamedObject* GetAt(int nIndex) const;
    int GetSize() const { return m_nCount; }
    int Find(const CNamedObject* pObject) const;
    // Removes (a style-1 collection deletes the object unless bDelete is FALSE).
    void RemoveAt(int nIndex, BOOL bDelete = TRUE);
    BOOL Remove(CNamedObject* pObject, BOOL bDelete = TRUE);
    void RemoveAll();
    // The kind's range [StartIndex, EndIndex); both the place the kind would take when it has none.
    int StartIndex(int nKind) const;
    int EndIndex(int nKind) const;
    // The object attached to a host object (by handle and id) of the kind; null when none.
    CNamedObject* FromAttachment(void* pHandle, DWORD nId, int nKind) const;
    // The same among objects removed from the collection without being deleted.
    CNamedObject* FromAttachmentInHistory(void* pHandle, DWORD nId, int nKind) const;
    // The object of the kind with the name (compared without case), null when none.
    CNamedObject* FindByName(int nKind, LPCSTR lpszName) const;
    // The window that gets WM_NOBJECT_NOTIFY.
    void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }
    HWND GetNotifyWindow() const { return m_hNotifyWnd; }
    void NotifyObject(CNamedObject* pObject, DWORD dwFlags);
    // More windows that get WM_NOBJECT_NOTIFY, after the one above, in the order added (a window is
    // added once).
    void AddWndToNotify(HWND hWnd);
    void DeleteWndToNotify(HWND hWnd);
    // Re-keys the object in the attachment index (after Attach).
    void UpdateAttachmentIndex(CNamedObject* pObject, void* pOldHandle, DWORD nOldId);
    // Puts an object of the slot's kind into the slot, in the place of the one there (which is neither
    // deleted nor told): two calls swap two objects of a kind. FALSE for a slot out of range or of
    // another kind.
    BOOL SetAtGrow(int nIndex, CNamedObject* pObject);

private:
    struct Group {
        int nKind;
        std::vector<CNamedObject*> objects;
    };
    struct AttachKey {
        uintptr_t handle;
        DWORD id;
        int kind;
        bool operator==(const AttachKey& o) const { return handle == o.handle && id == o.id && kind == o.kind; }
    };
    struct AttachHash {
        size_t operator()(const AttachKey& k) const;
    };
    Group* GroupOf(int nKind, bool create);
    void Index(CNamedObject* pObject, bool add, std::unordered_multimap<AttachKey, CNamedObject*, AttachHash>& map);

    int m_nStyle;
    int m_nCount = 0;
    std::vector<Group> m_groups; // ascending kind
    std::unordered_multimap<AttachKey, CNamedObject*, AttachHash> m_attached;
    std::unordered_multimap<AttachKey, CNamedObject*, AttachHash> m_history;
    HWND m_hNotifyWnd = nullptr;
    std::vector<HWND> m_notifyWnds;
};

// Whether no other object of the kind in the collection has the name (compared without case, as host
// layer names compare).
GX_API BOOL IsNameUnique(CNamedObjectsArray* pCollection, int nKind, LPCSTR lpszName,
                         const CNamedObject* pExcept = nullptr);
