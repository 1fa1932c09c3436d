// Registration, template names, collections with their ranges, index and notifications, copies, and
// the property collection through its interfaces.
#include "testkinds.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace uictrls_test;

namespace {

// Exercises the named-object framework: registration, naming, ordered collections with their
// index, copies, and the property collection as COM callers see it. The fixture makes this test
// module, found through the address of TestModule itself, the resource source and registers the
// test kinds around each test; the later suites do without it. NoteProc gathers in g_notes what a
// collection sends to its window, so the tests clear that list before the step they check.
HINSTANCE TestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}


// Records WM_NOBJECT_NOTIFY as (object, flags).
std::vector<std::pair<WPARAM, LPARAM>> g_notes;
// The object pointer travels in wp and the flags in lp. The message still goes on to the default
// procedure after it is noted.
LRESULT CALLBACK NoteProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NOBJECT_NOTIFY) g_notes.emplace_back(wp, lp);
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle has to be set before the registration, which loads its texts from the current
        // resources.
        AfxSetResourceHandle(TestModule());
        RegisterTestKinds(props_, templates_);
    }
    void TearDown() override {
        // The kinds go first, while the resource handle they were registered under is still set.
        UnregisterTestKinds(props_, templates_);
        AfxSetResourceHandle(nullptr);
    }
    CPropertiesInfo props_;
    CNamedObjectsArray templates_{1};
};

TEST_F(Framework, RegistrationLoadsTextsFromTheCurrentResources) {
    const SPropInfo* visible = props_.Find(10101);
    ASSERT_NE(visible, nullptr);
    EXPECT_STREQ(visible->strName, "Visible");
    EXPECT_STREQ(visible->strToolTip, "Change visibility");
    EXPECT_STREQ(visible->strShortName, "Visible");
    // A switch belongs to the property of the same name id.
    EXPECT_EQ(props_.SwitchedProperty(10200)->nId, 10101u);
    EXPECT_EQ(props_.SwitchedProperty(10201)->nId, 10102u);
    // 10101 is a property and not a switch, so there is nothing for it to belong to.
    EXPECT_EQ(props_.SwitchedProperty(10101), nullptr);

    AddNamedObjectTypeInfo(5, 0, 0, 14, 1000, 5, 0);
    SetNamedObjectTypeName(5, 90, nullptr);
    SetNamedObjectTypeUINames(5, 66, 67);
    const SNamedObjectTypeInfo* info = GetNamedObjectTypeInfo(5);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->strName, "Layer");
    EXPECT_STREQ(info->strUINames[1], "LayersTemplates");
    // The stored name has exactly 31 characters, the length of the text expected on the next line.
    EXPECT_EQ(info->strStorageName.GetLength(), 31);
    EXPECT_STREQ(info->strStorageName, "AVeryLongTypeNameThatGoesBeyond");
    EXPECT_EQ(GetNamedObjectTypeInfo(kSetKind)->nMemberKind, kMemberKind);
    EXPECT_EQ(GetNamedObjectTypeInfo(9), nullptr);
    EXPECT_EQ(GetNamedObjectTypeTemplate(kSetKind)->GetKind(), kSetKind);
    EXPECT_EQ(GetNamedObjectTypeTemplate(9), nullptr);
}

TEST_F(Framework, TemplateNamesAndUniqueNames) {
    // The number after # is the first one to use, and the second argument is an offset from it: 1
    // + 2 gives Layer_3. With -1 the function counts by itself, so View_#1 gives 1 and then 2,
    // while Camera_#0 still starts at its own 0. Text behind the number stays, and a template
    // without # comes back as it is.
    EXPECT_STREQ(GetNextNamdObjectTemplateName("Layer_#1", 2), "Layer_3");
    EXPECT_STREQ(GetNextNamdObjectTemplateName("View_#1", -1), "View_1");
    EXPECT_STREQ(GetNextNamdObjectTemplateName("View_#1", -1), "View_2");
    EXPECT_STREQ(GetNextNamdObjectTemplateName("Camera_#0 copy", -1), "Camera_0 copy");
    EXPECT_STREQ(GetNextNamdObjectTemplateName("Plain", 3), "Plain");
    CNamedObjectsArray objects(1);
    objects.Add(new CTestMember("Walls"));
    // This name differs from the first in case alone, but the object is of another kind.
    objects.Add(new CTestSet("walls"));
    EXPECT_FALSE(IsNameUnique(&objects, kMemberKind, "WALLS"));
    // Excluding the first object frees the name for its own kind; the set called walls does not
    // stand in the way.
    EXPECT_TRUE(IsNameUnique(&objects, kMemberKind, "WALLS", objects.GetAt(0)));
    EXPECT_TRUE(IsNameUnique(&objects, kMemberKind, "Doors"));
}

// A member kind whose host object may refuse a new name; it counts the times it is asked.
class CRenamingMember : public CTestMember {
public:
    using CTestMember::CTestMember;
    BOOL OnChangeName(LPCSTR) override {
        // Counted before the answer, so that a refusal counts as a question too.
        ++asked;
        return allow;
    }
    int asked = 0;
    BOOL allow = TRUE;
};

// SetName asks the kind; GiveName asks it only while the object is attached (a loose copy just takes
// the name). A name taken is the Name property's value and is told once; the same name or a refused
// one changes nothing and tells nothing.
TEST_F(Framework, SetNameAndGiveNameStoreShowAndTellTheName) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoteProc;
    wc.lpszClassName = "UictrlsNameNotes";
    RegisterClassA(&wc);
    HWND notes =
        CreateWindowExA(0, "UictrlsNameNotes", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* what;
        bool give;
        bool attached;
        BOOL allow;
        const char* name;
        const char* expected;
        // How many times OnChangeName is expected to run.
        int asked;
    } cases[] = {
        {"set, allowed", false, false, TRUE, "B", "B", 1},
        {"set, refused", false, false, FALSE, "B", "A", 1},
        {"set, the same name", false, false, FALSE, "A", "A", 0},
        {"give to a loose copy", true, false, FALSE, "B", "B", 0},
        {"give the same name", true, false, TRUE, "A", "A", 0},
        {"give while attached, refused", true, true, FALSE, "B", "A", 1},
        {"give while attached, allowed", true, true, TRUE, "B", "B", 1},
    };
    for (const Case& c : cases) {
        CNamedObjectsArray objects(1);
        objects.SetNotifyWindow(notes);
        auto* object = new CRenamingMember("A");
        objects.Add(object);
        int handle = 0;
        if (c.attached) object->Attach(&handle, 1);
        object->allow = c.allow;
        // Drops whatever the adding and attaching sent, so that only the renaming is counted.
        g_notes.clear();
        const BOOL ok = c.give ? object->GiveName(c.name) : object->SetName(c.name);
        // Each object starts as A, so another expected name means that the new one was taken.
        const bool taken = std::string(c.expected) != "A";
        // The call fails only when the kind was asked and refused. Giving the same name again
        // succeeds without a question.
        EXPECT_EQ(ok, c.asked && !c.allow ? FALSE : TRUE) << c.what;
        EXPECT_EQ(object->asked, c.asked) << c.what;
        EXPECT_STREQ(object->GetName(), c.expected) << c.what;
        const VARIANT* shown = object->Props()->Find(NOBJ_PROP_NAME);
        ASSERT_TRUE(shown && shown->vt == VT_BSTR) << c.what;
        EXPECT_EQ(gx::BstrToAnsi(shown->bstrVal), c.expected) << c.what;
        // An assertion rather than an expectation, since g_notes[0] is read next and must exist.
        ASSERT_EQ(g_notes.size(), taken ? 1u : 0u) << c.what;
        if (taken) {
            EXPECT_EQ(g_notes[0], std::make_pair(reinterpret_cast<WPARAM>(object), LPARAM(1))) << c.what;
        }
        // The window is detached before the collection leaves scope at the end of the pass, so its
        // destruction has no window to tell.
        objects.SetNotifyWindow(nullptr);
    }
    DestroyWindow(notes);
    UnregisterClassA("UictrlsNameNotes", nullptr);
}

TEST_F(Framework, CollectionsKeepKindsInOrderWithIndexAndNotifications) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoteProc;
    wc.lpszClassName = "UictrlsNotes";
    RegisterClassA(&wc);
    HWND notes = CreateWindowExA(0, "UictrlsNotes", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_notes.clear();

    CNamedObjectsArray objects(1);
    objects.SetNotifyWindow(notes);
    auto* set = new CTestSet("S");
    auto* a = new CTestMember("A");
    auto* b = new CTestMember("B");
    // The value does not matter; the variable's address serves as the host handle, and an
    // attachment is that address with an id.
    int handle = 0;
    a->Attach(&handle, 7);
    // The set goes in first and still ends up last, at index 2, because the collection groups its
    // objects by kind.
    objects.Add(set);
    objects.Add(a);
    objects.Add(b); // into the middle: before the set kind
    ASSERT_EQ(objects.GetSize(), 3);
    EXPECT_EQ(objects.GetAt(0), a);
    EXPECT_EQ(objects.GetAt(1), b);
    EXPECT_EQ(objects.GetAt(2), set);
    // An index equal to the size gives null.
    EXPECT_EQ(objects.GetAt(3), nullptr);
    EXPECT_EQ(objects.StartIndex(kMemberKind), 0);
    // The end index is one past the last object: members at 0 and 1 give 2. A kind without objects
    // starts at the end, as kind 9 does at 3.
    EXPECT_EQ(objects.EndIndex(kMemberKind), 2);
    EXPECT_EQ(objects.StartIndex(kSetKind), 2);
    EXPECT_EQ(objects.StartIndex(9), 3);
    EXPECT_EQ(objects.FromAttachment(&handle, 7, kMemberKind), a);
    // Handle and id are right but the kind is not, and the lookup wants all three to match.
    EXPECT_EQ(objects.FromAttachment(&handle, 7, kSetKind), nullptr);
    b->Attach(&handle, 8); // attached after it was added
    EXPECT_EQ(objects.FromAttachment(&handle, 8, kMemberKind), b);
    // Three additions give three notifications; attaching b afterwards sent none.
    ASSERT_EQ(g_notes.size(), 3u);
    EXPECT_EQ(g_notes[0].second, 0x300);

    // Values: 0x1, with 0x8 for Active; OnActivate runs once.
    g_notes.clear();
    VARIANT v = MakeI4(3);
    EXPECT_TRUE(a->SetPropValue(10102, v));
    EXPECT_EQ(a->GetLastPropId(), 10102u);
    v = MakeBool(true);
    EXPECT_TRUE(a->SetPropValue(NOBJ_PROP_ACTIVE, v));
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(a->activations, 1);
    // The refused value sends no notification either, which is why the count below is 2.
    EXPECT_FALSE(a->SetPropValue(4242, v)); // not a property of the kind
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0], std::make_pair(reinterpret_cast<WPARAM>(a), LPARAM(1)));
    // 9 is 0x1 for the changed value together with 0x8 for Active.
    EXPECT_EQ(g_notes[1].second, 9);
    // From here on the object is silent, so the new name leaves the count at 2.
    a->DisableNotify();
    a->SetName("A2");
    EXPECT_EQ(g_notes.size(), 2u);

    // OnDelete leaves the collection without deleting; the index keeps it in its history.
    g_notes.clear();
    EXPECT_TRUE(a->OnDelete());
    EXPECT_EQ(objects.GetSize(), 2);
    EXPECT_EQ(a->GetOwner(), nullptr);
    EXPECT_EQ(objects.FromAttachment(&handle, 7, kMemberKind), nullptr);
    EXPECT_EQ(objects.FromAttachmentInHistory(&handle, 7, kMemberKind), a);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].second, 0x100);
    // The collection gave the object up in OnDelete, so the test has to delete it.
    delete a;
    objects.SetNotifyWindow(nullptr);
    DestroyWindow(notes);
    UnregisterClassA("UictrlsNotes", nullptr);
}

TEST_F(Framework, CopiesOfValuesMembersAndSwitchedValues) {
    CTestMember source("Src");
    VARIANT v = MakeI4(42);
    source.SetPropValue(10102, v);
    int handle = 0;
    source.Attach(&handle, 3);
    CTestMember plain("Plain"), attached("Attached");
    // NOBJ_COPY_NOATTACH keeps the attachment out of the copy; the second copy below omits the
    // flag and does become attached.
    EXPECT_TRUE(source.CopyTo(&plain, NOBJ_COPY_VALUES | NOBJ_COPY_NOATTACH));
    VARIANT got;
    VariantInit(&got);
    ASSERT_TRUE(plain.GetPropValue(10102, &got));
    EXPECT_EQ(got.lVal, 42);
    EXPECT_STREQ(plain.GetName(), "Plain"); // the name is the target's
    EXPECT_FALSE(plain.IsAttached());
    source.CopyTo(&attached, NOBJ_COPY_VALUES);
    EXPECT_TRUE(attached.IsAttached());

    // A set holding copies of two members; only the switched-on property (10101, switch 10200) goes
    // to the objects of the same names, and a member without an object is skipped.
    CNamedObjectsArray layers(1);
    auto* one = new CTestMember("One");
    auto* two = new CTestMember("Two");
    layers.Add(one);
    layers.Add(two);
    CTestSet set("Set");
    // The name "one" finds the layer One in spite of its case, while Three has no layer to go to.
    for (const char* name : {"one", "Three"}) {
        auto* member = new CTestMember(name);
        v = MakeBool(false);
        member->SetPropValue(10101, v);
        v = MakeI4(99);
        member->SetPropValue(10102, v);
        set.GetMembers()->Add(member);
    }
    // The answer counts the objects that were reached: one of the two members found its layer.
    EXPECT_EQ(set.CopyNObjCollectionTo(&layers, set.Props(), 1), 1);
    VariantInit(&got);
    one->GetPropValue(10101, &got);
    EXPECT_EQ(got.boolVal, VARIANT_FALSE);
    one->GetPropValue(10102, &got);
    // The 99 is not copied, and 7 is the value the layer has had since it was made.
    EXPECT_EQ(got.lVal, 7); // its switch is off
    two->GetPropValue(10101, &got);
    // No member is called Two, so this layer keeps its initial TRUE.
    EXPECT_EQ(got.boolVal, VARIANT_TRUE);

    // Members copied with flag 0x4.
    CTestSet copy("Copy");
    set.CopyTo(&copy, NOBJ_COPY_VALUES | NOBJ_COPY_MEMBERS | NOBJ_COPY_NOATTACH);
    ASSERT_EQ(copy.GetMembers()->GetSize(), 2);
    EXPECT_STREQ(copy.GetMembers()->GetAt(1)->GetName(), "Three");
    // The members are copied as new objects, so the two sets do not share pointers.
    EXPECT_NE(copy.GetMembers()->GetAt(1), set.GetMembers()->GetAt(1));
}

TEST_F(Framework, PropertyCollectionAnswersByNameAndAsNamedValues) {
    CTestMember layer("Walls");
    CObjXDBPropColl* props = layer.GetProps();
    ASSERT_NE(props, nullptr);
    // FALSE asks for no extra reference: d is borrowed from props and is not released here.
    IDispatch* d = props->GetIDispatch(FALSE);
    // Parent and Aggregate by name, as a script calls them.
    CTestMember other("Other");
    VARIANT parent;
    parent.vt = VT_DISPATCH;
    // This pointer is borrowed as well, so the variant is never cleared.
    parent.pdispVal = other.Props()->GetIDispatch(FALSE);
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Parent", parent).hr, S_OK);
    // The name was put as Parent and is read as parent: the lookup ignores case.
    gx::ole::DispatchResult r = gx::ole::DispatchGet(d, u"parent");
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.pdispVal, parent.pdispVal);
    VARIANT_BOOL ok = VARIANT_FALSE;
    VARIANT object, flag;
    object.vt = VT_UNKNOWN;
    // A null object is enough here, since Aggregate accepts it and reports success.
    object.punkVal = nullptr;
    // The answer comes back through this pointer. The variable starts as VARIANT_FALSE, so a TRUE
    // can only come from the call.
    flag.vt = VT_BYREF | VT_BOOL;
    flag.pboolVal = &ok;
    EXPECT_EQ(gx::ole::DispatchCall(d, u"Aggregate", DISPATCH_METHOD, {object, flag}).hr, S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(gx::ole::DispatchPut(d, u"Parent", VARIANT{}).hr, S_OK); // drops the parent

    IDBCollection* values = nullptr;
    ASSERT_EQ(props->ExternalQueryInterface(IID_IDBCOLLECTION, reinterpret_cast<void**>(&values)), S_OK);
    LONG count = 0;
    values->GetCount(&count);
    EXPECT_EQ(count, 7);
    // A value set through the interface goes through the object (its name follows).
    VARIANT name = MakeText("Doors");
    EXPECT_EQ(values->SetValue(NOBJ_PROP_NAME, name), S_OK);
    VariantClear(&name);
    EXPECT_STREQ(layer.GetName(), "Doors");
    SAFEARRAY* rows = nullptr;
    ASSERT_EQ(values->GetNamedValues(&rows), S_OK);
    LONG lo = -1, hi = -1;
    SafeArrayGetLBound(rows, 1, &lo);
    SafeArrayGetUBound(rows, 1, &hi);
    // The first dimension has a row for each of the seven values, 0 to 6, and the second has two
    // columns, the name at 0 and the value at 1.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 6);
    SafeArrayGetUBound(rows, 2, &hi);
    EXPECT_EQ(hi, 1);
    LONG at[2] = {2, 0};
    BSTR cell = nullptr;
    SafeArrayGetElement(rows, at, &cell);
    EXPECT_EQ(gx::BstrToAnsi(cell), "Visible");
    // SafeArrayGetElement hands out a copy of the string, so each cell that is read has to be
    // freed.
    SysFreeString(cell);
    at[1] = 1;
    SafeArrayGetElement(rows, at, &cell);
    EXPECT_EQ(gx::BstrToAnsi(cell), "-1"); // the platform's conversion of a Boolean
    SysFreeString(cell);
    SafeArrayDestroy(rows);
    // The interface from the query and the collection from GetProps are separate holds, and each
    // is given back in its own way.
    values->Release();
    layer.ReleaseProps(props);
}

TEST_F(Framework, ThumbnailsDrawIntoTheContextOnlyAndUnattachedObjectsCheck) {
    CTestMember layer("Walls");
    // An object that was never attached passes the check, although IsAttached answers FALSE.
    EXPECT_TRUE(layer.CheckAttachment());
    EXPECT_FALSE(layer.IsAttached());
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const std::string path = std::string(GX_BIN_DIR) + "/../test-output/uictrls-thumbnail.bmp";
    // A file left by an earlier run would make the check for its absence fail.
    std::remove(path.c_str());
    const RECT r{0, 0, 16, 16};
    EXPECT_TRUE(layer.DrawThumbnail(CDC::FromHandle(memory), r, path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path)); // the path is never written
    // Without a context there is nothing to draw into, and the call reports that.
    EXPECT_FALSE(layer.DrawThumbnail(nullptr, r, path.c_str()));
    // The bitmap must be out of the context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    CWnd::DeleteTempMap();
}

TEST(ControlsSettings, EntriesByNameAndTheirText) {
    CControlsSettings settings;
    // The comma belongs to the name, and Parse must tell it from the separators in front of the
    // five numbers.
    settings.Add("Name, first", -1, 120, 16, 1, 0xA);
    settings.Add("Color", 1, 2, 3, 4, 0);
    ASSERT_NE(settings.Find("Color"), nullptr);
    // Unlike the object names above, setting names are matched with their case.
    EXPECT_EQ(settings.Find("color"), nullptr);
    const CString text = CControlsSettings::Format(settings.GetAt(0));
    // The numbers are written in hexadecimal: -1 becomes FFFFFFFF, 120 becomes 00000078 and 16
    // becomes 00000010. The last field is not padded.
    EXPECT_STREQ(text, "Name, first,FFFFFFFF,00000078,00000010,00000001,A");
    SControlSetting back;
    ASSERT_TRUE(CControlsSettings::Parse(text, back));
    EXPECT_STREQ(back.strName, "Name, first");
    EXPECT_EQ(back.nIndex, -1);
    EXPECT_EQ(back.cx, 120);
    EXPECT_EQ(back.dwFlags, 1u);
    EXPECT_EQ(back.dwData, 0xAu);
    // A line with too few fields is refused, and so is one with a field that is no hexadecimal
    // number.
    EXPECT_FALSE(CControlsSettings::Parse("Name,1,2", back));
    EXPECT_FALSE(CControlsSettings::Parse("Name,1,2,3,4,ZZ", back));
}

// A kind that answers no attachment once its host object is gone still leaves the index when it is
// removed, so the collection never answers a deleted object.
TEST(FrameworkIndex, AnObjectWhoseHostObjectWentLeavesTheIndex) {
    // Acts as an ordinary member until gone is set, and then reports no attachment.
    struct Gone : CTestMember {
        bool gone = false;
        BOOL GetAttachment(void** handle, DWORD* id) override {
            return gone ? FALSE : CNamedObject::GetAttachment(handle, id);
        }
    };
    CNamedObjectsArray objects(1);
    int handle = 0;
    auto* object = new Gone;
    object->Attach(&handle, 5);
    objects.Add(object);
    ASSERT_EQ(objects.FromAttachment(&handle, 5, kMemberKind), object);
    // From now on the object cannot name its key, so RemoveAt has to clear the index entry without
    // its help.
    object->gone = true;
    objects.RemoveAt(0);
    EXPECT_EQ(objects.FromAttachment(&handle, 5, kMemberKind), nullptr);
}

// Two SetAtGrow calls swap two objects of a kind; a slot of another kind or out of range refuses.
TEST(FrameworkOrder, SetAtGrowSwapsWithinAKind) {
    CNamedObjectsArray objects(1);
    auto* a = new CTestMember("A");
    auto* b = new CTestMember("B");
    auto* set = new CTestSet("S");
    objects.Add(a);
    objects.Add(b);
    objects.Add(set);
    EXPECT_TRUE(objects.SetAtGrow(0, b));
    EXPECT_TRUE(objects.SetAtGrow(1, a));
    EXPECT_EQ(objects.GetAt(0), b);
    EXPECT_EQ(objects.GetAt(1), a);
    // Find has to follow the new order as well.
    EXPECT_EQ(objects.Find(a), 1);
    EXPECT_FALSE(objects.SetAtGrow(2, a)); // the set's slot
    // Slot 3 equals the size; in spite of the method's name the collection does not grow.
    EXPECT_FALSE(objects.SetAtGrow(3, a));
    EXPECT_FALSE(objects.SetAtGrow(-1, a));
    // The refused calls left the set where it was.
    EXPECT_EQ(objects.GetAt(2), set);
}
