// The property list on the tree list: property items read by name, the tree list's columns, bold and
// state images, filling the list the way a panel does, changes waiting in delayed mode shown bold,
// settings kept across a refill, and a value typed into a cell reaching the item.
#include "propfill.h"

#include <uictrls/tlframe.h>

#include <gxole.h>
#include <gxwin.h>
#include <stylepropertyfactory.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tlproplist_test {

// These helpers hand back a VARIANT by value with the type tag and its one matching member filled
// in, ready to pass to Item::Set.
VARIANT I4(LONG v) {
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}
VARIANT R8(double v) {
    VARIANT x;
    x.vt = VT_R8;
    x.dblVal = v;
    return x;
}
VARIANT Bool(bool v) {
    VARIANT x;
    x.vt = VT_BOOL;
    x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}
// Allocates a BSTR, so the result has an owner: Item::Set takes it over and the item's destructor
// frees it.
VARIANT Text(const char* v) {
    VARIANT x;
    x.vt = VT_BSTR;
    x.bstrVal = gx::BstrFromAnsi(v);
    return x;
}

// Only A to Z are folded, so "CategoryName" becomes "categoryname" and other characters pass
// unchanged. A null name gives an empty string.
std::u16string Lower(const OLECHAR* name) {
    std::u16string s;
    for (; name && *name; ++name)
        s += *name >= u'A' && *name <= u'Z' ? char16_t(*name - u'A' + u'a') : char16_t(*name);
    return s;
}

// A property item or a collection of them, answering its members by name (without regard to case),
// as the host's property objects do; an item with parts answers IPropertyComposite.
class Item final : public IPropertyComposite {
public:
    Item() = default;
    // A member answered by a property get (a put of "value" replaces it).
    Item* Set(const char16_t* name, VARIANT value) {
        // The value is taken over, not copied: the caller must not clear it afterwards. An
        // existing member is cleared first so that a string it held is freed.
        for (auto& [n, v] : m_members)
            if (n == Lower(reinterpret_cast<const OLECHAR*>(name))) {
                VariantClear(&v);
                v = value;
                return this;
            }
        // New members go to the end, so the dispatch ids handed out earlier, which are positions
        // plus one, stay valid.
        m_members.emplace_back(Lower(reinterpret_cast<const OLECHAR*>(name)), value);
        return this;
    }
    void Add(Item* child) { m_children.push_back(child); } // the collection keeps the reference
    void AddPart(Item* part) { m_parts.push_back(part); }   // so does a composite
    LONG m_limit = -1;                                       // -1: as many as there are
    // Compares without folding, so the name must be given in lower case: "value" is found, "Value"
    // is not. The pointer leads into m_members and holds only until a member is added.
    const VARIANT* Get(const char16_t* name) const {
        for (const auto& [n, v] : m_members)
            if (n == name) return &v;
        return nullptr;
    }
    ULONG Refs() const { return m_refs; }
    // Counts accepted puts only; a refused one returns before the count is raised.
    int m_puts = 0;
    bool m_refusePut = false;
    // Runs inside Invoke after the new value is stored and counted, so a list refilled from here
    // already reads the new value.
    std::function<void()> m_onPut; // what the item's owner does when a value is put

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The class always derives from IPropertyComposite but admits to it only when it has
        // parts. A plain item answers E_NOINTERFACE, which is how callers tell the two apart.
        const bool composite = IsEqualIID(riid, IID_IPropertyComposite) && !m_parts.empty();
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) && !composite) return E_NOINTERFACE;
        *ppv = composite ? static_cast<void*>(static_cast<IPropertyComposite*>(this)) : static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    // The second and fourth arguments are left untouched, so a caller's presets survive. The limit
    // is reported as set, even beyond the count: with three parts and m_limit 7 it says 7, and
    // cutting it down is left to the caller.
    STDMETHODIMP GetContext(LONG* count, LONG*, LONG* limit, LONG*) override {
        *count = LONG(m_parts.size());
        *limit = m_limit < 0 ? *count : m_limit;
        return S_OK;
    }
    // Indexes run from 0, and the part is returned with a reference that the caller releases.
    STDMETHODIMP GetItem(LONG index, IDispatch** item) override {
        if (index < 0 || size_t(index) >= m_parts.size()) return E_INVALIDARG;
        *item = m_parts[size_t(index)];
        (*item)->AddRef();
        return S_OK;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is looked up; names of arguments are ignored.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count < 1) return E_INVALIDARG;
        const std::u16string name = Lower(names[0]);
        ids[0] = DISPID_UNKNOWN;
        // Count and Item get fixed ids far above the members' own, which are positions from 1. For
        // an item made by Property, "ID" is 1 and "Value" is 6.
        if (!m_children.empty() || name == u"count" || name == u"item") {
            if (name == u"count") ids[0] = 1000;
            if (name == u"item") ids[0] = 1001;
        }
        // Runs last, so a member stored under the name "count" or "item" would win over the
        // collection's own.
        for (size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].first == name) ids[0] = DISPID(i + 1);
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // Answered without children too, so an item that is no collection counts as an empty one.
        if (member == 1000) {
            if (result) *result = I4(LONG(m_children.size()));
            return S_OK;
        }
        if (member == 1001) {
            if (!params || params->cArgs < 1) return DISP_E_BADPARAMCOUNT;
            VARIANT index;
            VariantInit(&index);
            // Arguments arrive in reverse order, so the first one is the last in rgvarg. It is
            // converted to VT_I4, which lets the caller pass the index in another type that
            // converts to a number.
            if (FAILED(VariantChangeType(&index, &params->rgvarg[params->cArgs - 1], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
            if (index.lVal < 0 || size_t(index.lVal) >= m_children.size()) return DISP_E_BADINDEX;
            Item* child = m_children[size_t(index.lVal)];
            // This reference goes out with the result and is the caller's to release.
            child->AddRef();
            result->vt = VT_DISPATCH;
            result->pdispVal = child;
            return S_OK;
        }
        if (member < 1 || size_t(member) > m_members.size()) return DISP_E_MEMBERNOTFOUND;
        auto& [name, value] = m_members[size_t(member - 1)];
        // Only "value" can be put; a put on another member is answered as if the member did not
        // exist.
        if (flags & DISPATCH_PROPERTYPUT) {
            if (name != u"value" || !params || params->cArgs < 1) return DISP_E_MEMBERNOTFOUND;
            // Refused before anything is cleared, so the old value stays readable.
            if (m_refusePut) return E_FAIL;
            // The argument is copied with whatever type it carries; nothing is converted here.
            // That lets the tests see whether the list turned typed text into the item's type
            // before putting it.
            VariantClear(&value);
            VariantCopy(&value, &params->rgvarg[0]);
            ++m_puts;
            if (m_onPut) m_onPut();
            return S_OK;
        }
        if (result) VariantCopy(result, &value);
        return S_OK;
    }

private:
    // Private, so an item can't live on the stack and goes only through Release. It gives back the
    // references that Add and AddPart took over from their callers.
    ~Item() {
        for (auto& [n, v] : m_members)
            VariantClear(&v);
        for (Item* child : m_children)
            child->Release();
        for (Item* part : m_parts)
            part->Release();
    }
    std::vector<std::pair<std::u16string, VARIANT>> m_members;
    std::vector<Item*> m_children, m_parts;
    // Starts with the creator's reference, which Add or AddPart then passes on to the collection
    // without counting up.
    ULONG m_refs = 1;
};

// A property of a style-like object: id, name, category (-1: the host names it), value.
Item* Property(LONG id, const char* name, LONG category, const char* categoryName, VARIANT value) {
    auto* item = new Item;
    // Type is read from the value's own tag, so a property made with R8 reports VT_R8.
    item->Set(u"ID", I4(id))->Set(u"Name", Text(name))->Set(u"Type", I4(value.vt));
    item->Set(u"Category", I4(category))->Set(u"CategoryName", Text(categoryName))->Set(u"Value", value);
    return item;
}

// A pen-like object: colour and width under "Pen", a read-only count under "Info", one hidden.
Item* PenObject() {
    auto* object = new Item;
    // The object gets children but no members of its own, so it answers as a pure collection. Ids
    // run one ahead of the indexes: "Width" has id 2 at index 1.
    object->Add(Property(1, "Colour", 7, "Pen", I4(255)));
    object->Add(Property(2, "Width", 7, "Pen", R8(0.5)));
    object->Add(Property(3, "Uses", 8, "Info", I4(4))->Set(u"ReadOnly", Bool(true)));
    object->Add(Property(4, "Secret", 8, "Info", I4(0))->Set(u"Hidden", Bool(true)));
    // Category 0 with an empty name means no category: the list shows this item at the top level.
    object->Add(Property(5, "Label", 0, "", Text("plain")));
    return object;
}

// ---- items read by name ---------------------------------------------------------------------------

TEST(PropertyItems, CollectionsAndItemsAreReadByName) {
    Item* object = PenObject();
    EXPECT_EQ(CollGetCount(object, nullptr), 5);
    EXPECT_EQ(CollGetCount(nullptr, nullptr), 0);
    IDispatch* item = nullptr;
    // The indexes just outside 0 to 4. The call has to fail and leave the pointer null, so that a
    // caller can't release something it never received.
    for (int bad : {-1, 5}) {
        EXPECT_FALSE(CollGetItem(object, bad, &item, nullptr));
        EXPECT_EQ(item, nullptr);
    }
    struct Case {
        int index;
        UINT id;
        const char* name;
        int type;
        VARTYPE vt;
        int category;
        const char* categoryName;
    };
    const Case cases[] = {
        {0, 1, "Colour", PROPINFO_TYPE_VALUE, VT_I4, 7, "Pen"},
        {1, 2, "Width", PROPINFO_TYPE_VALUE, VT_R8, 7, "Pen"},
        {2, 3, "Uses", PROPINFO_TYPE_READONLY, VT_I4, 8, "Info"},
        {3, 4, "Secret", PROPINFO_TYPE_HIDDEN, VT_I4, 8, "Info"},
        {4, 5, "Label", PROPINFO_TYPE_VALUE, VT_BSTR, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CollGetItem(object, c.index, &item, nullptr));
        SPropertyInfo info;
        ASSERT_TRUE(GetPropertyInfo(item, &info, FALSE));
        EXPECT_EQ(info.nId, c.id);
        EXPECT_EQ(std::string(info.strName), c.name);
        EXPECT_EQ(info.nType, c.type);
        EXPECT_EQ(info.vtValue, c.vt);
        // The type of the value is reported even when the value object itself isn't asked for.
        EXPECT_EQ(info.pValue, nullptr);
        SPropCategoryInfo category;
        ASSERT_TRUE(GetCategoryInfo(item, &category, 0));
        EXPECT_EQ(category.nId, c.category);
        EXPECT_EQ(std::string(category.strName), c.categoryName);
        // With bValue the value object comes with a reference of the caller's.
        const ULONG refs = static_cast<Item*>(item)->Refs();
        ASSERT_TRUE(GetPropertyInfo(item, &info, TRUE));
        // The value object is the item itself, so two references are now held on it: one from
        // CollGetItem and one from this call. Both are released below.
        EXPECT_EQ(info.pValue, item);
        EXPECT_EQ(static_cast<Item*>(item)->Refs(), refs + 1);
        info.pValue->Release();
        item->Release();
    }
    // An item without an id, a name or a category is no property (or has no category); one without
    // a value only groups.
    auto* nameless = (new Item)->Set(u"Id", I4(9));
    SPropertyInfo info;
    EXPECT_FALSE(GetPropertyInfo(nameless, &info, TRUE));
    SPropCategoryInfo category;
    EXPECT_FALSE(GetCategoryInfo(nameless, &category, 0));
    // A name is enough to make the item readable. With no value member it becomes a group, and
    // pValue stays null although the value was asked for.
    nameless->Set(u"Name", Text("Group"));
    ASSERT_TRUE(GetPropertyInfo(nameless, &info, TRUE));
    EXPECT_EQ(info.nType, PROPINFO_TYPE_GROUP);
    EXPECT_EQ(info.pValue, nullptr);
    // Neither the failed reads nor the successful group read may leave a reference behind.
    EXPECT_EQ(nameless->Refs(), 1u);
    nameless->Release();
    EXPECT_EQ(object->Refs(), 1u);
    object->Release();
}

TEST(PropertyItems, CompositePartsComeThroughTheirInterface) {
    Item* point = Property(10, "Origin", 7, "Pen", Text("0, 0"));
    const char* axes[] = {"X", "Y", "Z"};
    for (LONG i = 0; i < 3; ++i)
        point->AddPart(Property(11 + i, axes[i], 7, "Pen", R8(double(i))));
    struct Case {
        LONG limit;
        int count, limit_;
    };
    // Three parts throughout: no limit gives 3, a limit of 2 is kept, and a limit of 7 is cut down
    // to the count of 3.
    const Case cases[] = {{-1, 3, 3}, {2, 3, 2}, {7, 3, 3}};
    for (const Case& c : cases) {
        point->m_limit = c.limit;
        // Start and reserved are preset to -1, which the item never writes, so finding -1
        // afterwards shows that the helper didn't overwrite them either.
        int count = 0, start = -1, limit = 0, reserved = -1;
        EXPECT_TRUE(GetCompPropContext(point, &count, &start, &limit, &reserved));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(limit, c.limit_);
        EXPECT_EQ(start, -1); // the preset stays
        EXPECT_EQ(reserved, -1);
    }
    IDispatch* part = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetCompPropItem(point, i, &part));
        SPropertyInfo info;
        ASSERT_TRUE(GetPropertyInfo(part, &info, FALSE));
        EXPECT_EQ(info.nId, UINT(11 + i));
        part->Release();
    }
    // The pointer still holds the address of the last part released in the loop, so the null check
    // shows that a failing call clears it.
    EXPECT_FALSE(GetCompPropItem(point, 3, &part));
    EXPECT_EQ(part, nullptr);
    EXPECT_FALSE(GetCompPropItem(point, -1, &part));
    // A plain item has no parts.
    Item* plain = Property(20, "Width", 7, "Pen", R8(1));
    // Count and limit start at 5, so the zeros below prove that a failing call resets them.
    int count = 5, start = -1, limit = 5, reserved = -1;
    EXPECT_FALSE(GetCompPropContext(plain, &count, &start, &limit, &reserved));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(limit, 0);
    EXPECT_FALSE(GetCompPropItem(plain, 0, &part));
    EXPECT_FALSE(GetCompPropContext(nullptr, &count, &start, &limit, &reserved));
    // The list keeps a composite while it is listed.
    CPropList list;
    // This list has no window; AddCompProp and ClearAll have to work without one. The reference
    // count goes from 1 to 2 and back.
    list.AddCompProp(point);
    EXPECT_EQ(point->Refs(), 2u);
    EXPECT_EQ(list.GetCompPropCount(), 1);
    list.ClearAll();
    EXPECT_EQ(point->Refs(), 1u);
    plain->Release();
    point->Release();
}

TEST(PropertyItems, ControlsEntriesKeepTheirPlaces) {
    CControlsInfo controls;
    const int first = controls.Add(7, PROPINFO_TYPE_VALUE, "Colour", "the pen's colour", 3, 0x8001, nullptr, 1);
    SControlInfo* kept = controls.GetAt(first);
    // Adds 92 more entries, enough to make a plain growing array move its contents; the first
    // entry must still lie at its old address.
    for (UINT id = 8; id < 100; ++id)
        controls.Add(id, 0, "x", nullptr, 0, 0, nullptr, 0);
    EXPECT_EQ(controls.GetAt(first), kept); // a row may hold the address
    EXPECT_EQ(kept->nId, 7u);
    EXPECT_EQ(std::string(kept->strName), "Colour");
    EXPECT_EQ(kept->dwFlags, 0x8001u);
    // Find goes by property id and GetAt by position. Both answer null for what isn't there,
    // including the position just past the end.
    EXPECT_EQ(controls.Find(50)->nId, 50u);
    EXPECT_EQ(controls.Find(500), nullptr);
    EXPECT_EQ(controls.GetAt(-1), nullptr);
    EXPECT_EQ(controls.GetAt(controls.GetSize()), nullptr);
}

// ---- the list in a frame --------------------------------------------------------------------------

class PropListTree : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        cls.lpszClassName = "PropListTreeHost";
        RegisterClassA(&cls);
        m_host = CreateWindowExA(0, "PropListTreeHost", "host", WS_POPUP | WS_VISIBLE, 50, 50, 320, 260, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
        SetActiveWindow(m_host);
        // The frame is a child of the host and needs it first; the header is set up only after the
        // frame has been initialized.
        ASSERT_TRUE(m_frame.Create(WS_VISIBLE, RECT{10, 10, 290, 230}, CWnd::FromHandle(m_host), 103));
        ASSERT_TRUE(m_frame.Initialize());
        List().InitHeader();
    }
    void TearDown() override {
        // The list gives back its references first, so that releasing m_object afterwards really
        // frees the items. The class goes last, since it can't be unregistered while a window of
        // it exists.
        List().ClearAll();
        if (m_object) m_object->Release();
        m_frame.DestroyWindow();
        DestroyWindow(m_host);
        UnregisterClassA("PropListTreeHost", nullptr);
    }
    CPropList& List() { return m_frame.m_tree; }

    void Fill(Item* object) { uictrls_test::FillLikePanel(List(), object); }
    // Finds the first row with this label, or null. Tests ask again after each refill because row
    // handles don't outlive ClearAll.
    HTREEITEM Row(const char* label) {
        for (HTREEITEM row : List().GetAllItems())
            if (List().GetItemText(row) == CString(label)) return row;
        return nullptr;
    }
    // Joins the rows as "label=value;" in the list's order, so a category row, which has no value,
    // reads "Pen=;".
    std::string Values() {
        std::string texts;
        for (HTREEITEM row : List().GetAllItems())
            texts += std::string(List().GetItemText(row)) + "=" + std::string(List().GetItemText(row, 1)) + ";";
        return texts;
    }
    // Returns a borrowed pointer: the reference from CollGetItem is dropped at once, which keeps
    // the counts the tests compare undisturbed. It is good only while m_object lives.
    Item* Child(int index) {
        IDispatch* item = nullptr;
        CollGetItem(m_object, index, &item, nullptr);
        item->Release(); // the object keeps it
        return static_cast<Item*>(item);
    }

    HWND m_host = nullptr;
    CTLFrame m_frame{0, 0, 0, 0, 1};
    Item* m_object = nullptr;
};

TEST_F(PropListTree, ColumnsBoldStateImagesAndRowsUnderRows) {
    CNewTreeListCtrl& tree = List();
    const HTREEITEM top = tree.InsertItem("Pen", TVI_ROOT, TVI_LAST);
    const HTREEITEM under = tree.InsertItem("Width", top, TVI_LAST);
    const HTREEITEM deeper = tree.InsertItem("Unit", under, TVI_LAST);
    EXPECT_EQ(tree.GetParentItem(deeper), under);
    EXPECT_TRUE(tree.SetItemText(under, 1, "0.5"));
    EXPECT_TRUE(tree.SetItemText(deeper, 2, "mm")); // a column beyond the header's is kept too
    EXPECT_EQ(tree.GetItemText(under, 1), CString("0.5"));
    EXPECT_EQ(tree.GetItemText(under, 0), CString("Width"));
    EXPECT_EQ(tree.GetItemText(deeper, 2), CString("mm"));
    EXPECT_EQ(tree.GetItemText(top, 1), CString(""));
    EXPECT_FALSE(tree.SetItemText(nullptr, 1, "x"));

    // The third argument decides whether the bold reaches beyond the label into the value column.
    EXPECT_TRUE(tree.SetItemBold(top, TRUE, TRUE));
    EXPECT_TRUE(tree.IsItemBold(top, 0));
    EXPECT_TRUE(tree.IsItemBold(top, 1));
    EXPECT_TRUE(tree.GetItemState(top, TVIS_BOLD) & TVIS_BOLD);
    EXPECT_TRUE(tree.SetItemBold(under, TRUE, FALSE)); // the label only
    EXPECT_TRUE(tree.IsItemBold(under, 0));
    EXPECT_FALSE(tree.IsItemBold(under, 1));
    EXPECT_TRUE(tree.SetItemBold(top, FALSE, TRUE));
    EXPECT_FALSE(tree.IsItemBold(top, 0));
    EXPECT_FALSE(tree.IsItemBold(top, 1));

    // The state image index sits in bits 12 to 15 of the item state, so index 3 is written as
    // 0x3000.
    tree.SetItemState(top, 3u << 12, TVIS_STATEIMAGEMASK);
    EXPECT_EQ(tree.GetItemStateImage(top), 3);
    EXPECT_TRUE(tree.SetItemData(under, 0x1234));
    EXPECT_EQ(tree.GetItemData(under), DWORD_PTR(0x1234));

    // Cells lie in their columns; a point finds its column.
    const int c0 = tree.GetColumnWidth(0), c1 = tree.GetColumnWidth(1);
    // A tree view gives no rectangle for a row under a closed parent, so the parent is opened
    // before the cell is measured.
    tree.Expand(top, TVE_EXPAND);
    RECT cell{};
    ASSERT_TRUE(tree.GetCellRect(under, 1, &cell));
    EXPECT_EQ(cell.left, c0);
    EXPECT_EQ(cell.right, c0 + c1);
    // The header has only columns 0 and 1. A text can be stored for column 2, but there is no cell
    // to place it in.
    EXPECT_FALSE(tree.GetCellRect(under, 2, &cell));
    EXPECT_EQ(tree.ColumnAt(0), 0);
    // A column includes its left edge and not its right one: c0 already belongs to column 1, and
    // c0 + c1 lies past the last column and gives -1.
    EXPECT_EQ(tree.ColumnAt(c0), 1);
    EXPECT_EQ(tree.ColumnAt(c0 + c1), -1);

    // Deleted rows take their cells with them.
    EXPECT_TRUE(tree.DeleteItem(under));
    // Deleting "Width" takes "Unit" below it along, leaving only the top row.
    EXPECT_EQ(tree.GetAllItems(), std::vector<HTREEITEM>{top});
    // A fresh row must start with empty, plain cells, even if the control gives it the handle of a
    // deleted one.
    const HTREEITEM again = tree.InsertItem("Other", top, TVI_LAST);
    EXPECT_EQ(tree.GetItemText(again, 1), CString(""));
    EXPECT_FALSE(tree.IsItemBold(again, 1));
}

// The columns fill the list whatever width the frame is given, each keeping its share, and the list
// speaks in the font of the window around the frame, which the header's captions use too.
TEST_F(PropListTree, TheColumnsFollowTheFramesWidthAndTheListTakesItsParentsFont) {
    CNewTreeListCtrl& tree = List();
    // Measured anew at each call, because the client width changes with every move of the frame.
    auto listWidth = [&] {
        RECT r{};
        tree.GetClientRect(&r);
        return int(r.right);
    };
    // Two columns that fill the list.
    tree.SetColumnWidth(0, 90);
    tree.SetColumnWidth(1, listWidth() - 90);
    ASSERT_EQ(tree.GetColumnWidth(0) + tree.GetColumnWidth(1), listWidth());
    // Taken once, before any resizing. Each width is compared with this first share, so rounding
    // errors that build up from one resize to the next would show.
    const double share = double(tree.GetColumnWidth(0)) / listWidth();
    for (int width : {180, 520, 280}) {
        SCOPED_TRACE(width);
        m_frame.MoveWindow(10, 10, width, 220);
        EXPECT_EQ(tree.GetColumnWidth(0) + tree.GetColumnWidth(1), listWidth());
        // The tolerance leaves room for whole pixels: in a list 180 wide, 0.02 is between three
        // and four pixels.
        EXPECT_NEAR(double(tree.GetColumnWidth(0)) / listWidth(), share, 0.02);
    }

    // A frame made in a window with a font of its own gives its list that font.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    ::SendMessageA(m_host, WM_SETFONT, WPARAM(font), FALSE);
    // A second frame is needed because the one from SetUp was made before the host had this font.
    CTLFrame other{0, 0, 0, 0, 1};
    ASSERT_TRUE(other.Create(WS_VISIBLE, RECT{10, 10, 290, 230}, CWnd::FromHandle(m_host), 104));
    ASSERT_TRUE(other.Initialize());
    EXPECT_EQ(reinterpret_cast<HFONT>(other.m_tree.SendMessage(WM_GETFONT)), font);
    // The window goes before the font, since a font must not be deleted while the list still draws
    // with it.
    other.DestroyWindow();
    DeleteObject(font);
}

TEST_F(PropListTree, ListsItemsUnderTheirCategoriesAndLetsGoOfThemAll) {
    m_object = PenObject();
    Fill(m_object);
    // "Secret" is hidden and gets no row. "Label" has no category and stands at the top level,
    // after the two groups.
    EXPECT_EQ(Values(), "Pen=;Colour=255;Width=0.5;Info=;Uses=4;Label=plain;");
    const HTREEITEM pen = Row("Pen");
    EXPECT_TRUE(List().IsItemBold(pen, 0));
    EXPECT_EQ(List().GetItemStateImage(pen), 0);
    EXPECT_EQ(List().GetParentItem(Row("Width")), pen);
    EXPECT_EQ(List().GetParentItem(Row("Label")), nullptr);
    // Counts properties only: four of the five items, without the hidden one and without the
    // category rows, which have no row info either.
    EXPECT_EQ(List().GetControlsInfo().GetSize(), 4);
    EXPECT_EQ(List().GetRowInfo(Row("Width"))->nId, 2u);
    EXPECT_EQ(List().GetRowInfo(pen), nullptr);
    EXPECT_EQ(List().FindPropertyRow(3), Row("Uses"));
    EXPECT_EQ(List().GetConnectionCount(), 4);
    // Index 3 is the hidden item, which is left out of this check.
    for (int i : {0, 1, 2, 4})
        EXPECT_GT(Child(i)->Refs(), 1u);
    // A value changed by its owner shows once the row is read again.
    Child(1)->Set(u"Value", R8(0.75));
    // Takes the property's id, not its index: the item at index 1 has id 2.
    EXPECT_TRUE(List().UpdatePropertyRow(2));
    EXPECT_EQ(List().GetItemText(Row("Width"), 1), CString("0.75"));

    List().ClearAll();
    EXPECT_EQ(List().GetCount(), 0u);
    EXPECT_EQ(List().GetControlsInfo().GetSize(), 0);
    EXPECT_EQ(List().GetConnectionCount(), 0);
    EXPECT_EQ(List().GetPropDisp(2), nullptr);
    // Includes the hidden item. A count of 1 is the collection's own reference, so neither the
    // rows nor the connections kept one.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Child(i)->Refs(), 1u) << i;
}

TEST_F(PropListTree, ChangesWaitingInDelayedModeShowBold) {
    m_object = PenObject();
    CPropChangeMap changes(10);
    // The hash table's size has to be set while the map is still empty.
    changes.InitHashTable(17);
    VARIANT old = R8(0.25);
    // Keyed by property id, with the address of the old value, so that variable has to stay alive
    // as long as the map is in use.
    changes[2] = &old;
    // The map given before the rows marks them as they are registered, and a new map marks again.
    List().DelayUpdate(TRUE, &changes);
    Fill(m_object);
    EXPECT_TRUE(List().IsItemBold(Row("Width"), 1));
    EXPECT_FALSE(List().IsItemBold(Row("Colour"), 1));
    // Only the value cell turns bold for a waiting change; bold labels are left to the category
    // rows.
    EXPECT_FALSE(List().IsItemBold(Row("Width"), 0));
    changes.RemoveKey(2);
    changes[1] = &old;
    // Changing the map alone marks nothing; this call goes over the rows again, taking the bold
    // from id 2 and giving it to id 1.
    List().DelayUpdate(TRUE, &changes);
    EXPECT_FALSE(List().IsItemBold(Row("Width"), 1));
    EXPECT_TRUE(List().IsItemBold(Row("Colour"), 1));
    List().DelayUpdate(FALSE, nullptr);
    EXPECT_FALSE(List().IsItemBold(Row("Colour"), 1));
    EXPECT_FALSE(List().IsDelayUpdate());

    // What a user sees: the list with a waiting change.
    List().DelayUpdate(TRUE, &changes);
    List().Expand(Row("Pen"), TVE_EXPAND);
    List().Expand(Row("Info"), TVE_EXPAND);
    // Lets the pending paint messages run, so that the picture shows the opened rows.
    gx::PumpMessages();
    HBITMAP shot = gx::WindowSnapshot(m_frame.m_hWnd);
    ASSERT_NE(shot, nullptr);
    const std::string dir = std::string(GX_BIN_DIR) + "/../test-output/uictrls";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(gx::SavePng(shot, dir + "/proplist-delayed.png", &error)) << error;
    DeleteObject(shot);
}

TEST_F(PropListTree, ExpandedAndSelectedRowsSurviveARefill) {
    m_object = PenObject();
    Fill(m_object);
    List().Expand(Row("Info"), TVE_EXPAND);
    List().SelectItem(Row("Uses"));
    // Has to come before ClearAll, while there are still rows whose state can be read.
    List().SaveControlsSettings();
    List().ClearAll();
    Fill(m_object);
    // A refill alone brings nothing back, so what is open after the next call comes from the saved
    // settings.
    EXPECT_FALSE(List().GetItemState(Row("Info"), TVIS_EXPANDED) & TVIS_EXPANDED);
    List().RestoreControlsSettings();
    EXPECT_TRUE(List().GetItemState(Row("Info"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(List().GetItemState(Row("Pen"), TVIS_EXPANDED) & TVIS_EXPANDED);
    // Compared with the row looked up now: the row that was selected when the settings were saved
    // no longer exists.
    EXPECT_EQ(List().GetSelectedItem(), Row("Uses"));
    // Rows that are gone are passed over.
    List().ClearAll();
    Fill(m_object);
    // "Uses" goes along with its category, so neither the row to open nor the one to select can be
    // found.
    List().DeleteItem(Row("Info"));
    List().RestoreControlsSettings();
    EXPECT_EQ(List().GetSelectedItem(), nullptr);
}

TEST_F(PropListTree, ATypedValueReachesTheItemInItsOwnType) {
    m_object = PenObject();
    Fill(m_object);
    List().Expand(Row("Pen"), TVE_EXPAND);
    List().Expand(Row("Info"), TVE_EXPAND);
    struct Case {
        const char* row;
        const char* typed;
        bool opens;
        int puts;         // puts the item received
        const char* shown; // the cell afterwards
    };
    // The cases run in order on the same object, so the second "Width" case expects the 2.5 that
    // the first one put.
    const Case cases[] = {
        {"Width", "2.5", true, 1, "2.5"},
        {"Width", "wide", true, 0, "2.5"}, // no number: nothing put
        {"Colour", "65280", true, 1, "65280"},
        {"Label", "dashed line", true, 1, "dashed line"},
        {"Uses", "9", false, 0, "4"}, // read-only: no box opens
        {"Pen", "x", false, 0, ""},   // a category row holds no property
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.typed);
        const HTREEITEM row = Row(c.row);
        const SControlInfo* info = List().GetRowInfo(row);
        // Null for a category row, which has no info. The pointer is borrowed from the list and
        // isn't released here.
        Item* item = info ? static_cast<Item*>(List().GetPropDisp(info->nId)) : nullptr;
        const int before = item ? item->m_puts : 0;
        // The result says whether an edit box opened, not whether the value was taken: "wide"
        // opens one and puts nothing.
        EXPECT_EQ(gx::PropListTypeValue(List(), row, c.typed) != FALSE, c.opens);
        EXPECT_FALSE(List().IsEditing());
        EXPECT_EQ(item ? item->m_puts - before : 0, c.puts);
        EXPECT_EQ(List().GetItemText(row, 1), CString(c.shown));
    }
    const VARIANT* width = Child(1)->Get(u"value");
    // The item stores whatever type it is given, so VT_R8 here shows that the list converted the
    // typed text before the put.
    EXPECT_EQ(width->vt, VT_R8);
    EXPECT_EQ(width->dblVal, 2.5);
    EXPECT_EQ(Child(0)->Get(u"value")->vt, VT_I4);
    EXPECT_EQ(Child(0)->Get(u"value")->lVal, 65280);
    EXPECT_EQ(Child(4)->Get(u"value")->vt, VT_BSTR);
}

TEST_F(PropListTree, EscapeRefusalAndARefillDuringThePut) {
    m_object = PenObject();
    Fill(m_object);
    List().Expand(Row("Pen"), TVE_EXPAND);
    // Stays valid through the refills below because m_object keeps its own reference to the item.
    Item* width = Child(1);
    // Escape leaves the value.
    ASSERT_TRUE(List().EditValue(Row("Width")));
    List().GetEditWindow()->SetWindowText("7");
    gx::PressKey(VK_ESCAPE);
    gx::PumpMessages();
    EXPECT_FALSE(List().IsEditing());
    EXPECT_EQ(width->m_puts, 0);
    // An item that refuses the value: the cell shows what the item holds.
    width->m_refusePut = true;
    // True although the put fails, since the box did open. Afterwards the cell must be read back
    // from the item, not left showing the typed 3.
    EXPECT_TRUE(gx::PropListTypeValue(List(), Row("Width"), "3"));
    EXPECT_EQ(width->m_puts, 0);
    EXPECT_EQ(List().GetItemText(Row("Width"), 1), CString("0.5"));
    width->m_refusePut = false;
    // The owner refills the list while the value is being put (as a panel does on the change it is
    // told of): the new rows show the new value.
    width->m_onPut = [this] {
        // This removes the very row being edited while the list is still inside its put, so the
        // list can't rely on the old row or its info once the put returns.
        List().ClearAll();
        Fill(m_object);
        List().Expand(Row("Pen"), TVE_EXPAND);
    };
    EXPECT_TRUE(gx::PropListTypeValue(List(), Row("Width"), "4"));
    width->m_onPut = nullptr;
    // Filling the list again must only read the values: one typed entry makes one put.
    EXPECT_EQ(width->m_puts, 1);
    EXPECT_EQ(List().GetItemText(Row("Width"), 1), CString("4"));
    // Destroying the list while a box is open ends the editing.
    ASSERT_TRUE(List().EditValue(Row("Colour")));
    List().ClearAll();
    EXPECT_FALSE(List().IsEditing());
}

} // namespace tlproplist_test
