// The property list's rows and editing: columns from a kind's properties (hidden ones left out), rows
// added and found, sorting by numbers and texts, moving selected rows, each editor kind committing a
// value between the change callbacks, a cancelled edit, and a value written to every selected row
// when the owner allows it.
#include "testkinds.h"

#include <uictrls/inistring.h>
#include <uictrls/narray.h>
#include <uictrls/nobjlist.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace proplist_test {

using uictrls_test::MakeBool;
using uictrls_test::MakeI4;
using uictrls_test::MakeR8;

// The tests drive a CPropCollList inside a plain owner window and check cell texts, selection and
// the values in the row objects. The list builds its columns from a row's properties and the
// descriptions that the fixture keeps in props_. An edit starts with EditSubItem, takes its text
// in the editor windows and ends with DeleteItemControl. The change callbacks and the owner's
// window procedure append to g_calls, so comparing that list checks which events came and in what
// order. g_extAnswer sets what the owner replies when the list asks how far an edit may go.
constexpr int kRowKind = 1;
constexpr UINT kVisible = 10101, kColor = 10102, kOrder = 10104, kPosition = 10107, kType = 10212;

// Builds three texts without names, the plain form of a vector; the cell joins them, as in 0, 0,
// 0. The caller must clear the returned value.
VARIANT MakeVector(const char* x, const char* y, const char* z) {
    VARIANT v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreateVector(VT_BSTR, 0, 3);
    const char* texts[3] = {x, y, z};
    for (LONG i = 0; i < 3; ++i) {
        BSTR text = gx::BstrFromAnsi(texts[i]);
        SafeArrayPutElement(v.parray, &i, text);
        SysFreeString(text);
    }
    return v;
}

// Each option is a named element whose value is 1 for the chosen one and 0 for the rest, so
// MakeChoice(0) selects Point. An index outside 0 to 2 selects none.
VARIANT MakeChoice(int selected) {
    VARIANT v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateNArray(3);
    const char* names[3] = {"Point", "Spot", "Sun"};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(v.parray, i, names[i], i == selected ? "1" : "0");
    return v;
}

// The object behind a list row. Its properties cover a check, a color, a number, a vector and a
// choice, all with fixed defaults; only name and order differ from row to row.
class CRow : public uictrls_test::CTestKind {
public:
    CRow(const char* name, double order) : CTestKind(kRowKind, name) {
        // Must come first, because it adds the order property that is set below. A virtual call in
        // a constructor would not reach a derived class anyway, and the qualified name makes that
        // plain.
        CRow::InitProps();
        VARIANT v = MakeR8(order);
        SetPropValue(kOrder, v);
    }
    void InitProps() override {
        // The base adds its properties before those below, which is why Name and Active are the
        // first two columns.
        CNamedObject::InitProps();
        VARIANT v = MakeBool(true);
        AddProperty(kVisible, v);
        v = MakeI4(RGB(1, 2, 3));
        AddProperty(kColor, v);
        v = MakeR8(0);
        AddProperty(kOrder, v);
        v = MakeVector("0", "0", "0");
        AddProperty(kPosition, v);
        VariantClear(&v);
        v = MakeChoice(0);
        AddProperty(kType, v);
        VariantClear(&v);
    }
    CNamedObject* CreateCopy(DWORD) override { return nullptr; }
    CNamedObject* CreateNew() override { return nullptr; }
};

std::vector<std::string> g_calls;
// Bit 1 lets a value go to every selected row, and bit 2 makes an action switch back after it was
// performed.
LRESULT g_extAnswer = 0;

void Before(void*, CNamedObject* object, DWORD id) {
    // The name is read at the time of the call, so when the name itself is edited this entry shows
    // the old one and the entry from After the new one.
    g_calls.push_back("before " + std::to_string(id) + " " + static_cast<LPCSTR>(object->GetName()));
}
void After(void*, CNamedObject* object, DWORD id) {
    g_calls.push_back("after " + std::to_string(id) + " " + static_cast<LPCSTR>(object->GetName()));
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWTHUMBNAIL) {
        const auto* item = reinterpret_cast<const LVITEMA*>(wParam);
        const auto* thumbnail = reinterpret_cast<const SNObjThumbnail*>(lParam);
        // The item's lParam carries the dispatch pointer of the row's property collection. Turning
        // it back into the object shows that the right kind of pointer arrived; anything else is
        // logged as none.
        auto* props = dynamic_cast<CObjXDBPropColl*>(CCmdTarget::FromIDispatch(reinterpret_cast<IDispatch*>(item->lParam)));
        g_calls.push_back("thumbnail " + std::to_string(item->iItem) + (props ? " props " : " none ") +
                          std::to_string(thumbnail->rect.right - thumbnail->rect.left) +
                          (thumbnail->hDC ? " dc" : " no dc"));
        return 1;
    }
    if (message == WM_GET_EXT_PROPINFO) {
        g_calls.push_back("ask " + std::to_string(wParam) + " " + std::to_string(lParam));
        // Only the bit that was asked for is answered, so an owner set to 2 still says no to a
        // question about bit 1.
        return g_extAnswer & lParam;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Both names are set to the same text, so ColumnOf finds a column by it whichever of the two the
// header shows.
void AddInfo(CPropertiesInfo& props, UINT id, int kind, const char* shortName) {
    SPropInfo info;
    info.nId = id;
    info.nEditKind = kind;
    info.strName = shortName;
    info.strShortName = shortName;
    props.Add(info);
}

class PropList : public ::testing::Test {
protected:
    void SetUp() override {
        // This global is what links props_ to the list, so it is set before any column is made,
        // and TearDown resets it before props_ is destroyed.
        g_pPropertiesInfoStuff = &props_;
        AddInfo(props_, NOBJ_PROP_NAME, NOBJ_EDIT_TEXT, "Name");
        AddInfo(props_, NOBJ_PROP_ACTIVE, NOBJ_EDIT_ACTION, "Active");
        AddInfo(props_, kVisible, NOBJ_EDIT_CHECK, "Visible");
        AddInfo(props_, kColor, NOBJ_EDIT_COLOR, "Color");
        AddInfo(props_, kOrder, NOBJ_EDIT_NUMBER, "Order");
        AddInfo(props_, kPosition, NOBJ_EDIT_VECTOR, "Position");
        AddInfo(props_, kType, NOBJ_EDIT_CHOICE, "Type");
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "PropListOwner";
        RegisterClassA(&wc);
        // The owner is created without WS_VISIBLE, so its child list paints nothing until a test
        // shows the window.
        owner_ = CreateWindowExA(0, "PropListOwner", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        // No delete matches this new, because the list goes away with its window. After
        // DestroyWindow the pointer must not be used.
        list_ = new CPropCollList;
        ASSERT_TRUE(list_->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 560, 300}, CWnd::FromHandle(owner_),
                                  1010));
        list_->SetBeforeFireChangeValueCallback_Ctrl(Before, nullptr);
        list_->SetAfterFireChangeValueCallback_Ctrl(After, nullptr);
        // Cleared last, so messages sent while the windows were created do not count as calls.
        g_calls.clear();
        g_extAnswer = 0;
    }
    void TearDown() override {
        if (list_->m_hWnd) list_->DestroyWindow(); // deletes the list
        DestroyWindow(owner_);
        UnregisterClassA("PropListOwner", nullptr);
        // The rows belong to the fixture, not to the list. They are deleted only after the list is
        // gone, since it refers to them while it lives.
        for (CRow* row : rows_)
            delete row;
        props_.RemoveAll();
        g_pPropertiesInfoStuff = nullptr;
    }
    // Rows named and ordered as given, listed in that order.
    void Fill(const std::vector<std::pair<const char*, double>>& rows) {
        // The 1 asks AddNObject to make the columns from this first object. Its result is passed
        // to the next call and becomes 0 once the columns exist, so they are made just once.
        int first = 1;
        for (const auto& [name, order] : rows) {
            rows_.push_back(new CRow(name, order));
            first = list_->AddNObject(rows_.back(), first, 0);
        }
    }
    // Joins the cells of a column from top to bottom with bars, as in B|A|C, so one comparison
    // checks both content and row order.
    std::string Column(int column) const {
        std::string texts;
        for (int row = 0; row < list_->GetItemCount(); ++row)
            texts += (row ? "|" : "") + std::string(static_cast<LPCSTR>(list_->GetItemText(row, column)));
        return texts;
    }
    std::string Selected() const {
        std::string rows;
        // Row numbers are written without a separator, so rows 2 and 3 give 23. This is readable
        // only with fewer than ten rows.
        for (int row = list_->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_->GetNextItem(row, LVNI_SELECTED))
            rows += std::to_string(row);
        return rows;
    }
    void Select(const std::vector<int>& rows) {
        // Index -1 addresses all items, so the old selection and focus are gone before the new
        // rows are selected.
        list_->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int row : rows)
            list_->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Gives -1 for a title that is not in the header, which is how a hidden column is recognized.
    int ColumnOf(const char* title) const {
        for (int c = 0; c < list_->GetColumnCount(); ++c) {
            char text[64] = "";
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT;
            column.pszText = text;
            column.cchTextMax = sizeof text;
            list_->GetColumn(c, &column);
            if (std::string(text) == title) return c;
        }
        return -1;
    }
    CPropertiesInfo props_;
    HWND owner_ = nullptr;
    CPropCollList* list_ = nullptr;
    std::vector<CRow*> rows_;
};

TEST_F(PropList, HeaderFromPropertiesWithHiddenColumnsAndWidths) {
    // The settings are added before InitHeader, which applies hiding and widths as it builds the
    // columns.
    list_->GetControlsSettings().Add("Color", 3, 50, 0, 1, 0); // hidden
    list_->GetControlsSettings().Add("Order", 4, 33, 0, 0, 0);
    CRow row("A", 1);
    list_->SetItemNamePID(NOBJ_PROP_NAME);
    // With FALSE no reference is added to the dispatch pointer, so there is nothing to release.
    ASSERT_TRUE(list_->InitHeader(row.Props()->GetIDispatch(FALSE)));
    std::vector<std::string> titles;
    for (const char* t : {"Name", "Active", "Visible", "Color", "Order", "Position", "Type"})
        if (ColumnOf(t) >= 0) titles.push_back(std::to_string(ColumnOf(t)) + t);
    EXPECT_EQ(titles, (std::vector<std::string>{"0Name", "1Active", "2Visible", "3Order", "4Position", "5Type"}));
    // Hiding Color closes the gap: Order moves from place 4 to 3 and takes its width of 33 along.
    // A column index therefore says nothing about the property until GetColumnPID translates it.
    EXPECT_EQ(list_->GetColumnPID(3), kOrder);
    EXPECT_EQ(list_->GetColumnWidth(3), 33);
    // Six columns are left, so index 6 is one past the last and gives 0 instead of an id.
    EXPECT_EQ(list_->GetColumnPID(6), 0u);
    // The name property chosen first leads even when the collection lists it elsewhere.
    list_->SetItemNamePID(kOrder);
    ASSERT_TRUE(list_->InitHeader(row.Props()->GetIDispatch(FALSE)));
    EXPECT_EQ(list_->GetColumnPID(0), kOrder);
    EXPECT_EQ(list_->GetColumnPID(1), UINT(NOBJ_PROP_NAME));
    EXPECT_FALSE(list_->InitHeader(nullptr));
}

TEST_F(PropList, RowsAddedShownAndFound) {
    EXPECT_EQ(list_->AddNObject(nullptr, 1, 0), 1); // no object: nothing, the next call still makes columns
    Fill({{"B", 2}, {"A", 10}, {"C", 1.5}});
    ASSERT_EQ(list_->GetItemCount(), 3);
    EXPECT_EQ(list_->GetColumnCount(), 7);
    EXPECT_EQ(Column(0), "B|A|C");
    // The text depends on the editor kind: a check reads Yes or No, a color its red, green and
    // blue parts, and a choice the name of the selected option.
    EXPECT_EQ(Column(2), "Yes|Yes|Yes");
    EXPECT_EQ(Column(3), "1,2,3|1,2,3|1,2,3");
    EXPECT_EQ(Column(4), "2|10|1.5");
    EXPECT_EQ(Column(5), "0, 0, 0|0, 0, 0|0, 0, 0");
    EXPECT_EQ(Column(6), "Point|Point|Point");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list_->FindListItem(rows_[size_t(i)]), i);
        EXPECT_EQ(list_->GetItemNObject(i), rows_[size_t(i)]);
    }
    CRow stranger("X", 0);
    EXPECT_EQ(list_->FindListItem(&stranger), -1);
    // Row 3 is one past the last row, so there is no object to give.
    EXPECT_EQ(list_->GetItemNObject(3), nullptr);
    // Flag 1 selects and focuses the new row and makes it current.
    rows_.push_back(new CRow("D", 0));
    // The first argument is 0 because the columns already exist.
    EXPECT_EQ(list_->AddNObject(rows_.back(), 0, 1), 0);
    EXPECT_EQ(Selected(), "3");
    EXPECT_EQ(list_->m_nCurrentRow, 3);
    // The columns go as well as the rows, so the next object added has to make them again. The row
    // objects are not deleted, which tests that clear the list in a loop do themselves.
    list_->ClearAll();
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_EQ(list_->GetColumnCount(), 0);
}

TEST_F(PropList, SortsNumbersByValueAndTextsByText) {
    Fill({{"b", 10}, {"C", 9}, {"a", 100}});
    Select({1});
    struct Case {
        const char* column;
        const char* names;
    };
    // The cases run one after another on the same list, and each relies on the order the last one
    // left. Sorting by the same column reverses it, while a different column starts ascending
    // again. With regard to case, C would come before a.
    const Case cases[] = {
        {"Order", "C|b|a"}, // 9 < 10 < 100, not "10" < "100" < "9"
        {"Order", "a|b|C"}, // the same column again: reversed
        {"Name", "a|b|C"},  // texts without regard to case
        {"Name", "C|b|a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.names);
        ASSERT_TRUE(list_->SortItem(ColumnOf(c.column)));
        EXPECT_EQ(Column(0), c.names);
        EXPECT_EQ(list_->GetItemText(list_->GetNextItem(-1, LVNI_SELECTED), 0), CString("C")); // state moves along
        // The object has to move together with its texts, or a later edit would change the wrong
        // one.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(list_->GetItemText(row, 0), list_->GetItemNObject(row)->GetName());
    }
    // The seven columns run from 0 to 6.
    EXPECT_FALSE(list_->SortItem(7));
}

TEST_F(PropList, MovesSelectedRowsToARowOrAfterTheLast) {
    struct Case {
        std::vector<int> selected;
        int target;
        const char* names;
        const char* selectedAfter;
    };
    // The target is counted before anything moves, and the selected rows land in front of the row
    // that stood there, in their old order. Moving rows 0 and 2 to 4 puts A and C before E, which
    // makes them rows 2 and 3. Both -1 and the row count, here 5, mean the end.
    const Case cases[] = {
        {{3}, 0, "D|A|B|C|E", "0"},
        {{0, 2}, 4, "B|D|A|C|E", "23"},
        {{0, 1}, -1, "C|D|E|A|B", "34"},
        {{4}, 5, "A|B|C|D|E", "4"},
        {{1, 3}, 2, "A|B|D|C|E", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        // The list is emptied before its row objects are deleted, so it holds no pointer to a
        // deleted one.
        list_->ClearAll();
        for (CRow* row : rows_)
            delete row;
        rows_.clear();
        Fill({{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}});
        Select(c.selected);
        ASSERT_TRUE(list_->MoveSelectedItems(c.target));
        EXPECT_EQ(Column(0), c.names);
        EXPECT_EQ(Selected(), c.selectedAfter);
        // Names are one letter with a bar between them, so the position divided by 2 is the row:
        // in D|A|B|C|E the A stands at 2, which is row 1.
        EXPECT_EQ(list_->FindListItem(rows_[0]), static_cast<int>(std::string(c.names).find('A') / 2));
    }
    Select({});
    // With nothing selected there is nothing to move, and the call says so.
    EXPECT_FALSE(list_->MoveSelectedItems(0));
    Select({0});
    // Five rows allow targets up to 5, and of the negative ones -2 has no meaning as -1 has.
    EXPECT_FALSE(list_->MoveSelectedItems(6));
    EXPECT_FALSE(list_->MoveSelectedItems(-2));
}

TEST_F(PropList, EachEditorCommitsBetweenTheCallbacks) {
    Fill({{"A", 1}, {"B", 2}});
    struct Case {
        const char* column;
        std::function<void(CPropCollList*)> type; // what the user does in the open editor (null: none opens)
        const char* shown;                         // the cell afterwards
    };
    // Returns a function that types into one box of the open editor; the part number tells the
    // boxes of a vector apart.
    auto text = [](int part, const char* t) {
        return [=](CPropCollList* list) { list->GetEditorWindow(part)->SetWindowText(t); };
    };
    auto choose = [](const char* t) {
        return [=](CPropCollList* list) {
            HWND box = list->GetEditorWindow(0)->m_hWnd;
            // Starting at -1 searches the whole box for an entry equal to the text. CB_SETCURSEL
            // sends no change notification to the parent, so the commit has to read the selection
            // from the box itself.
            const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(t));
            ASSERT_GE(at, 0);
            SendMessageA(box, CB_SETCURSEL, WPARAM(at), 0);
        };
    };
    // The number loses the blanks around it, while a vector keeps its parts as typed, so 3e2 stays
    // 3e2. Visible opens no editor: EditSubItem switches it at once. Changes stay from case to
    // case, so after the second one the row is called Walls.
    const Case cases[] = {
        {"Order", text(0, " 12.5 "), "12.5"},
        {"Name", text(0, "Walls"), "Walls"},
        {"Color", choose("Red"), "255,0,0"},
        {"Position", [](CPropCollList* list) {
             list->GetEditorWindow(0)->SetWindowText("1");
             list->GetEditorWindow(1)->SetWindowText("-2.5");
             list->GetEditorWindow(2)->SetWindowText("3e2");
         }, "1, -2.5, 3e2"},
        {"Type", choose("Sun"), "Sun"},
        {"Visible", nullptr, "No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        g_calls.clear();
        const int column = ColumnOf(c.column);
        const UINT id = list_->GetColumnPID(column);
        const CString before0 = list_->GetItemText(0, column);
        // Taken before the edit, because renaming the row changes what the two callbacks see.
        const std::string nameBefore = static_cast<LPCSTR>(rows_[1]->GetName());
        ASSERT_TRUE(list_->EditSubItem(1, column, POINT{-1, -1}));
        if (c.type) {
            ASSERT_TRUE(list_->IsEditing());
            EXPECT_EQ(list_->GetEditRow(), 1);
            // Nothing is written and nobody is told while the editor is merely open; both happen
            // in DeleteItemControl.
            EXPECT_TRUE(g_calls.empty());
            c.type(list_);
            ASSERT_TRUE(list_->DeleteItemControl());
            EXPECT_EQ(list_->GetEditorWindow(0), nullptr);
        } else {
            EXPECT_FALSE(list_->IsEditing());
        }
        const std::string name = static_cast<LPCSTR>(rows_[1]->GetName());
        // Exactly two calls are allowed, both naming the edited property, so a second write or a
        // write to another row would fail here.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"before " + std::to_string(id) + " " + nameBefore,
                                                      "after " + std::to_string(id) + " " + name}));
        EXPECT_EQ(std::string(static_cast<LPCSTR>(list_->GetItemText(1, column))), c.shown);
        EXPECT_EQ(list_->GetItemText(0, column), before0); // the other row keeps its value
    }
    // The values reached the object with their own types.
    const VARIANT* order = rows_[1]->Props()->Find(kOrder);
    EXPECT_EQ(order->vt, VT_R8);
    EXPECT_EQ(order->dblVal, 12.5);
    EXPECT_EQ(rows_[1]->Props()->Find(kColor)->vt, VT_I4);
    EXPECT_EQ(rows_[1]->Props()->Find(kColor)->lVal, LONG(RGB(255, 0, 0)));
    // Sun is the third option, hence index 2.
    EXPECT_EQ(NRadioArrayGetSelection(rows_[1]->Props()->Find(kType)->parray), 2);
    EXPECT_EQ(rows_[0]->Props()->Find(kOrder)->dblVal, 1.0); // the other row untouched
}

// Vectors kept as named-value arrays (a view's target, its four extents) show their values in the
// cell and open one box per coordinate; the edited value keeps the names, and a box that holds no
// number writes nothing.
TEST_F(PropList, NamedVectorsAreShownAndEdited) {
    constexpr UINT kTarget = 10108, kExtents = 10113;
    // These two ids are not among the fixture's descriptions, so they are added before the row
    // that brings them, when the columns are made.
    AddInfo(props_, kTarget, NOBJ_EDIT_VECTOR, "Target");
    AddInfo(props_, kExtents, NOBJ_EDIT_VECTOR, "Extents");
    auto named = [](std::vector<std::pair<const char*, const char*>> elements) {
        VARIANT v;
        v.vt = VT_ARRAY | VT_BSTR;
        // Each element holds a name and a value, unlike the plain texts of MakeVector, and the
        // array may have any length.
        v.parray = CreateNArray(int(elements.size()));
        for (size_t i = 0; i < elements.size(); ++i)
            NArrayPutElement(v.parray, int(i), elements[i].first, elements[i].second);
        return v;
    };
    rows_.push_back(new CRow("View", 1));
    VARIANT target = named({{"x", "1"}, {"y", "2.5"}, {"z", "-3"}});
    VARIANT extents = named({{"Left", "0"}, {"Top", "10"}, {"Right", "20"}, {"Bottom", "0"}});
    rows_.back()->AddProperty(kTarget, target);
    rows_.back()->AddProperty(kExtents, extents);
    VariantClear(&target);
    VariantClear(&extents);
    // The 1 is needed here because Fill is not used, and the columns have to come from this row
    // with its two extra properties.
    list_->AddNObject(rows_.back(), 1, 0);
    EXPECT_EQ(std::string(list_->GetItemText(0, ColumnOf("Target"))), "1, 2.5, -3");
    EXPECT_EQ(std::string(list_->GetItemText(0, ColumnOf("Extents"))), "0, 10, 20, 0");

    // The third case edits the same cell as the first. One unreadable part rejects the whole
    // vector, so 4, 5, 6e1 stays and the 6 that was typed is not taken either.
    const struct {
        const char* column;
        std::vector<const char*> typed;
        const char* shown;
        const char* names;
    } cases[] = {
        {"Target", {"4", "5", "6e1"}, "4, 5, 6e1", "x,y,z,"},
        {"Extents", {"-1", "11", "21", "0.5"}, "-1, 11, 21, 0.5", "Left,Top,Right,Bottom,"},
        {"Target", {"4", "five", "6"}, "4, 5, 6e1", "x,y,z,"}, // no number: nothing written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const int column = ColumnOf(c.column);
        ASSERT_TRUE(list_->EditSubItem(0, column, POINT{-1, -1}));
        ASSERT_TRUE(list_->IsEditing());
        for (size_t part = 0; part < c.typed.size(); ++part) {
            ASSERT_NE(list_->GetEditorWindow(int(part)), nullptr) << part;
            list_->GetEditorWindow(int(part))->SetWindowText(c.typed[part]);
        }
        // The box after the last coordinate must not exist: three for the target and four for the
        // extents.
        EXPECT_EQ(list_->GetEditorWindow(int(c.typed.size())), nullptr);
        list_->DeleteItemControl();
        EXPECT_EQ(std::string(list_->GetItemText(0, column)), c.shown);
        const VARIANT* value = rows_.back()->Props()->Find(list_->GetColumnPID(column));
        ASSERT_EQ(value->vt, VT_ARRAY | VT_BSTR);
        std::string names;
        for (int i = 0; i < NArrayGetCount(value->parray); ++i) {
            CString name;
            // The null stands for the value, which is not wanted here; only the names and their
            // order are compared.
            NArrayGetElement(value->parray, i, &name, nullptr);
            names += std::string(name) + ",";
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(PropList, CancelledOrUnreadableEditsWriteNothing) {
    Fill({{"A", 1}});
    struct Case {
        const char* column;
        const char* typed;
        BOOL save;
    };
    // A number must fill the whole text, so 7 apples is refused although it starts with one, and
    // an empty text does not count as 0.
    const Case cases[] = {
        {"Order", "7", FALSE},     // cancelled
        {"Order", "7 apples", TRUE}, // no number
        {"Order", "", TRUE},
        {"Name", "Other", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed);
        g_calls.clear();
        ASSERT_TRUE(list_->EditSubItem(0, ColumnOf(c.column), POINT{-1, -1}));
        list_->GetEditorWindow(0)->SetWindowText(c.typed);
        // True means that an editor was closed, not that a value was stored. With no editor open
        // the same call gives false, as checked below.
        EXPECT_TRUE(list_->DeleteItemControl(c.save));
        EXPECT_FALSE(list_->IsEditing());
        EXPECT_TRUE(g_calls.empty());
    }
    EXPECT_EQ(list_->GetItemText(0, ColumnOf("Order")), CString("1"));
    EXPECT_EQ(list_->GetItemText(0, 0), CString("A"));
    EXPECT_FALSE(list_->DeleteItemControl());
    // Column 9 lies beyond the seven columns and row 5 beyond the single row, so no editor opens.
    EXPECT_FALSE(list_->EditSubItem(0, 9, POINT{-1, -1}));
    EXPECT_FALSE(list_->EditSubItem(5, 0, POINT{-1, -1}));
}

TEST_F(PropList, OwnerDecidesWhetherEverySelectedRowTakesTheValue) {
    struct Case {
        LRESULT answer;
        std::vector<int> selected;
        const char* visible; // column Visible afterwards, after a click on row 1's check
        std::vector<std::string> calls;
    };
    const std::string v = std::to_string(kVisible);
    // The owner is asked only when several rows are selected and the clicked one is among them. If
    // it agrees, rows are changed from top to bottom, each between its own pair of callbacks.
    // Otherwise only row 1 changes, whatever else is selected.
    const Case cases[] = {
        {1, {0, 1, 2}, "No|No|No",
         {"ask " + v + " 1", "before " + v + " A", "after " + v + " A", "before " + v + " B", "after " + v + " B",
          "before " + v + " C", "after " + v + " C"}},
        {0, {0, 1, 2}, "Yes|No|Yes", {"ask " + v + " 1", "before " + v + " B", "after " + v + " B"}},
        {1, {1}, "Yes|No|Yes", {"before " + v + " B", "after " + v + " B"}}, // one row: nothing to ask
        {1, {0, 2}, "Yes|No|Yes", {"before " + v + " B", "after " + v + " B"}}, // the row is not selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        list_->ClearAll();
        for (CRow* row : rows_)
            delete row;
        rows_.clear();
        // New rows for each case, so every check starts at Yes again.
        Fill({{"A", 0}, {"B", 0}, {"C", 0}});
        Select(c.selected);
        g_extAnswer = c.answer;
        // Cleared after the rows are filled and selected, so only the edit is recorded.
        g_calls.clear();
        ASSERT_TRUE(list_->EditSubItem(1, ColumnOf("Visible"), POINT{-1, -1}));
        EXPECT_EQ(Column(ColumnOf("Visible")), c.visible);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(PropList, ActionPerformsAndResetsWhenTheOwnerSaysSo) {
    Fill({{"A", 0}});
    const std::string a = std::to_string(NOBJ_PROP_ACTIVE);
    g_extAnswer = 2;
    ASSERT_TRUE(list_->EditSubItem(0, ColumnOf("Active"), POINT{-1, -1}));
    // Bit 2 is asked for even with a single row. The first pair of callbacks switches the action
    // on and the second switches it off again, so the cell ends at No.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ask " + a + " 2", "before " + a + " A", "after " + a + " A",
                                                 "before " + a + " A", "after " + a + " A"}));
    EXPECT_EQ(list_->GetItemText(0, ColumnOf("Active")), CString("No"));
    // Without bit 2 it switches like a check.
    g_extAnswer = 0;
    g_calls.clear();
    ASSERT_TRUE(list_->EditSubItem(0, ColumnOf("Active"), POINT{-1, -1}));
    EXPECT_EQ(list_->GetItemText(0, ColumnOf("Active")), CString("Yes"));
    // One question and one pair of callbacks: without the reset the action stays on.
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(PropList, IconViewAsksTheMakerForThumbnails) {
    Fill({{"A", 0}, {"B", 0}});
    // A hidden window is not painted, and thumbnails are asked for only while painting, so the
    // owner must be visible.
    ShowWindow(owner_, SW_SHOW);
    list_->SetView(LV_VIEW_ICON);
    list_->UpdateWindow();
    EXPECT_TRUE(g_calls.empty()); // no maker yet
    list_->SetThumbnailMaker(CWnd::FromHandle(owner_), 0);
    // UpdateWindow paints only what is marked as invalid. After the earlier update nothing is, so
    // without this line no thumbnail would be asked for.
    list_->InvalidateRect(nullptr);
    list_->UpdateWindow();
    RECT icon{};
    // The expected width is taken from the list itself, so the test does not depend on a fixed
    // icon size.
    ASSERT_TRUE(list_->GetItemRect(0, &icon, LVIR_ICON));
    const std::string width = std::to_string(icon.right - icon.left);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"thumbnail 0 props " + width + " dc", "thumbnail 1 props " + width + " dc"}));
    g_calls.clear();
    list_->SetView(LV_VIEW_DETAILS); // the report view shows no thumbnails
    list_->InvalidateRect(nullptr);
    list_->UpdateWindow();
    EXPECT_TRUE(g_calls.empty());
    // A direct call reaches the maker in the report view too, and it passes on the rectangle, 10
    // wide, and the missing device context as given.
    EXPECT_TRUE(list_->DrawThumbnail(1, nullptr, RECT{0, 0, 10, 10}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"thumbnail 1 props 10 no dc"}));
    // With two rows, index 2 has no item to draw.
    EXPECT_FALSE(list_->DrawThumbnail(2, nullptr, RECT{0, 0, 10, 10}));
}

TEST_F(PropList, ClickOnTheCurrentRowArmsTheEditTimer) {
    Fill({{"A", 0}, {"B", 0}});
    // The row needs to be the current one before the click, since only then does a click lead to
    // an edit.
    list_->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_->m_nCurrentRow = 0;
    RECT cell{};
    list_->GetItemRect(0, &cell, LVIR_BOUNDS);
    const int x = list_->GetColumnWidth(0) + 5; // in column 1
    list_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, cell.top + 2));
    // The click only notes the cell; the value changes when the timer message arrives.
    EXPECT_EQ(list_->m_nPendingEditRow, 0);
    EXPECT_EQ(list_->m_nPendingEditColumn, 1);
    // Sent by hand, so the test does not wait for a real timer.
    list_->SendMessage(WM_TIMER, CPropCollList::kClickEditTimer, 0);
    // A pending row of -1 means that no edit is waiting.
    EXPECT_EQ(list_->m_nPendingEditRow, -1);
    EXPECT_EQ(list_->GetItemText(0, 1), CString("Yes")); // Active switched on (it was off)
    // A click on another row makes it current without arming.
    RECT other{};
    list_->GetItemRect(1, &other, LVIR_BOUNDS);
    list_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, other.top + 2));
    EXPECT_EQ(list_->m_nPendingEditRow, -1);
    EXPECT_EQ(list_->m_nCurrentRow, 1);
}

} // namespace proplist_test
