// The style-property factory on the application's COM object: the drawing and notify manager it is
// given, the property objects it makes and lets go, their dispatch collection of items, and a put of
// an item's Value raising notification 30 for the style's editor.
#include "coredb_fixture.h"

#include "coredb.h"
#include "coredb/categorystyles.h"
#include "coredb/graphicprops.h"
#include "stylepropertyfactory.h"

#include <gxdispatch.h>
#include <notifymanager.h>
#include <oleauto.h>

#include <string>
#include <vector>

namespace stylefactory_test {

// Packs the category into the high word and the style into the low word, so Key(2, 1) is
// 0x00020001. The mask keeps a negative style from spreading its sign bits over the category.
LONG Key(LONG category, LONG style) {
    return LONG((DWORD(category) << 16) | DWORD(style & 0xFFFF));
}

// A bare VT_BYREF, with no element type, carries a raw pointer. The variant owns nothing, so it
// can go out of scope without VariantClear.
VARIANT ByRef(void* pointer) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF;
    v.byref = pointer;
    return v;
}

VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Keeps what notification 30 carried.
struct Editor : CNotifyCallback {
    DWORD code = 0;
    WORD count = 0;
    IUnknown* source = nullptr;
    VARTYPE drawingType = VT_EMPTY;
    void* drawing = nullptr;
    LONG key = 0, id = 0;
    VARTYPE valueType = VT_EMPTY;
    LONG value = 0;
    int calls = 0;
    void OnNotify(CNotifyManager*, DWORD c, WORD n, VARIANT* args) override {
        // Counted before the length check, so a notification with too few arguments still shows up
        // in calls.
        ++calls;
        code = c;
        count = n;
        if (n < 5) return;
        // Kept without AddRef: the tests only compare the address and never call through it.
        source = args[0].vt == VT_UNKNOWN ? args[0].punkVal : nullptr;
        drawingType = args[1].vt;
        drawing = args[1].byref;
        key = args[2].lVal;
        id = args[3].lVal;
        valueType = args[4].vt;
        // The argument points at a variant owned by the sender, so the number is copied out during
        // the call. Any other type leaves value at 0 and shows in valueType.
        if (args[4].vt == (VT_BYREF | VT_VARIANT)) value = args[4].pvarVal->lVal;
    }
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
};

class StyleFactory : public DrawingTest {
protected:
    // The base class goes first because d_ and app_ are used here. The category must be registered
    // before the style is added, since HostDrawingAddStyle finds it by the name "Wall Styles". The
    // tests then address this style as category 2, style 1.
    void SetUp() override {
        DrawingTest::SetUp();
        HostStyleCategoryDef walls;
        walls.kind = "Wall Styles";
        walls.id = 2;
        ASSERT_NE(HostSetStyleCategory(walls), 0);
        props_ = HostDrawingAddStyle(d_, "Brick", "Wall Styles");
        ASSERT_NE(props_, nullptr);
        VARIANT thick = I4(240);
        // Added after the built-in properties exist, which is why the tests look for Thickness at
        // the last position.
        GraphicAddProperty(props_, "Thickness", &thick);
        IUnknown* app = AppRecComObject(app_);
        ASSERT_NE(app, nullptr);
        ASSERT_EQ(app->QueryInterface(IID_IStylePropertyFactory, reinterpret_cast<void**>(&factory_)), S_OK);
    }
    void TearDown() override {
        // An ASSERT in SetUp can stop it before factory_ is set, and TearDown still runs then,
        // hence the null check.
        if (factory_) factory_->Release();
        DrawingTest::TearDown();
    }
    // The property object of a style, as the style's editor asks for it.
    IPropertyComposite* Create(LONG category, LONG style, CNotifyManager* manager) {
        VARIANT drawing = ByRef(d_);
        EXPECT_EQ(factory_->SetProperty(kStyleFactoryDrawing, &drawing, 0), S_OK);
        VARIANT m = ByRef(manager);
        // The drawing and the manager are both set before CreateObject, because the object is made
        // for whatever the factory holds at that moment. A null result means the creation failed;
        // otherwise the caller owns one reference.
        EXPECT_EQ(factory_->SetNotifyManager(&m), S_OK);
        IUnknown* made = nullptr;
        if (FAILED(factory_->CreateObject(category, style, &made)) || !made) return nullptr;
        IPropertyComposite* composite = nullptr;
        made->QueryInterface(IID_IPropertyComposite, reinterpret_cast<void**>(&composite));
        // The composite pointer holds its own reference from QueryInterface, so the one from
        // CreateObject can be given back here.
        made->Release();
        return composite;
    }
    // Item `index` of the collection through its IDispatch, by name.
    IDispatch* Item(IPropertyComposite* composite, LONG index) {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(composite, u"Item", {I4(index)});
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH) return nullptr;
        IDispatch* item = r.value.pdispVal;
        // Gives the caller a reference that does not depend on r, which goes out of scope on
        // return. Every item that comes back non-null has to be released by the test.
        item->AddRef();
        return item;
    }
    std::string Name(IDispatch* item) {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(item, u"Name");
        // "?" stands for a failed call or a value that is not a string, so a mismatch shows up in
        // the comparison instead of stopping the test.
        if (FAILED(r.hr) || r.value.vt != VT_BSTR) return "?";
        std::string text;
        // Narrows each 16-bit unit to one char, which is right only for ASCII names such as
        // "PenColor". SysStringLen gives 0 for a null BSTR.
        for (UINT i = 0; i < SysStringLen(r.value.bstrVal); ++i)
            text += char(r.value.bstrVal[i]);
        return text;
    }
    LONG Long(IDispatch* item, const char16_t* name) {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(item, name);
        VARIANT v;
        VariantInit(&v);
        // Coerces whatever integer type the property returns to VT_I4. Failure gives -999 and not
        // -1, because -1 is a value the tests expect from Category.
        if (FAILED(r.hr) || FAILED(VariantChangeType(&v, &r.value, 0, VT_I4))) return -999;
        return v.lVal;
    }

    GraphicStruct* props_ = nullptr;
    // Holds the reference taken by QueryInterface in SetUp until TearDown.
    IStylePropertyFactory* factory_ = nullptr;
};

TEST_F(StyleFactory, TheObjectIsACollectionOfTheStylesProperties) {
    IPropertyComposite* composite = Create(2, 1, DrawingGetNotifyManager(d_));
    ASSERT_NE(composite, nullptr);
    const LONG count = Long(composite, u"Count");
    EXPECT_EQ(count, GraphicPropertyCount(props_));
    LONG n = 0, start = -1, limit = 0, reserved = -1;
    ASSERT_EQ(composite->GetContext(&n, &start, &limit, &reserved), S_OK);
    EXPECT_EQ(n, count);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(limit, count);
    EXPECT_EQ(reserved, -1);
    // Item by position: the built-in properties first, then the added one.
    std::vector<std::string> names;
    for (LONG i = 0; i < count; ++i) {
        IDispatch* item = Item(composite, i);
        ASSERT_NE(item, nullptr);
        names.push_back(Name(item));
        EXPECT_EQ(Long(item, u"Category"), -1);
        item->Release();
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "PenColor");
    EXPECT_EQ(names.back(), "Thickness");
    IDispatch* thickness = Item(composite, count - 1);
    ASSERT_NE(thickness, nullptr);
    EXPECT_EQ(Long(thickness, u"Value"), 240);
    LONG id = 0;
    // Looks the ID up by name in the style's own properties, so the item has to report the same ID
    // and not merely its position.
    GraphicGetIDsOfNames(props_, "Thickness", 1, 0, &id);
    EXPECT_EQ(Long(thickness, u"ID"), id);
    EXPECT_EQ(Long(thickness, u"Type"), VT_I4);
    thickness->Release();
    // Valid positions run from 0 to count - 1. One past either end gives no item through
    // IDispatch, and GetItem called directly answers E_INVALIDARG.
    EXPECT_EQ(Item(composite, count), nullptr);
    EXPECT_EQ(Item(composite, -1), nullptr);
    IDispatch* direct = nullptr;
    EXPECT_EQ(composite->GetItem(count, &direct), E_INVALIDARG);
    IPropertyComposite* sub = nullptr;
    ASSERT_EQ(composite->GetItem(0, &direct), S_OK);
    // An item is a leaf: it cannot be walked as a collection in its turn.
    EXPECT_EQ(direct->QueryInterface(IID_IPropertyComposite, reinterpret_cast<void**>(&sub)), E_NOINTERFACE);
    direct->Release();
    // Ends the factory's hold on the object; the reference from Create is separate and is released
    // on the next line.
    EXPECT_EQ(factory_->ReleaseObject(composite), S_OK);
    composite->Release();
}

TEST_F(StyleFactory, PuttingAValueRaisesNotificationThirtyAndChangesNothingItself) {
    CNotifyManager* manager = DrawingGetNotifyManager(d_);
    Editor editor;
    const DWORD cookie = manager->Advise(&editor);
    IPropertyComposite* composite = Create(2, 1, manager);
    ASSERT_NE(composite, nullptr);
    IDispatch* pen = Item(composite, 0);
    ASSERT_NE(pen, nullptr);
    // The notification arrives inside the put: calls is already 1 when the next line reads it.
    EXPECT_EQ(gx::ole::DispatchPut(pen, u"Value", I4(0x00FF00)).hr, S_OK);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.code, kStylePropertyChangeCode);
    EXPECT_EQ(editor.count, 5);
    EXPECT_EQ(editor.source, static_cast<IUnknown*>(composite));
    EXPECT_EQ(editor.drawingType, VT_BYREF);
    EXPECT_EQ(editor.drawing, d_);
    EXPECT_EQ(editor.key, Key(2, 1));
    EXPECT_EQ(editor.id, HOST_PROPERTY_PEN_COLOR);
    EXPECT_EQ(editor.valueType, VT_BYREF | VT_VARIANT);
    EXPECT_EQ(editor.value, 0x00FF00);
    EXPECT_NE(GraphicGetPenColor(props_), 0x00FF00); // the editor carries it out, not the object

    // Let go by the factory: puts no longer reach the manager.
    EXPECT_EQ(factory_->ReleaseObject(composite), S_OK);
    // The second release finds nothing to let go and says so with S_FALSE, while the test's own
    // reference keeps the object alive for the put below.
    EXPECT_EQ(factory_->ReleaseObject(composite), S_FALSE);
    EXPECT_NE(gx::ole::DispatchPut(pen, u"Value", I4(1)).hr, S_OK);
    EXPECT_EQ(editor.calls, 1);
    pen->Release();
    composite->Release();
    // The editor lives on the stack, so it must be taken off the manager before the test returns.
    manager->Unadvise(cookie);
}

TEST_F(StyleFactory, WithoutAManagerAPutGoesToTheStyle) {
    VARIANT none;
    VariantInit(&none);
    VARIANT drawing = ByRef(d_);
    ASSERT_EQ(factory_->SetProperty(kStyleFactoryDrawing, &drawing, 0), S_OK);
    // An empty variant instead of a pointer leaves the factory with no manager, so the put below
    // changes props_ directly.
    ASSERT_EQ(factory_->SetNotifyManager(&none), S_OK);
    IUnknown* made = nullptr;
    ASSERT_EQ(factory_->CreateObject(2, 1, &made), S_OK);
    IDispatch* object = nullptr;
    ASSERT_EQ(made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    // The downcast holds only when the IDispatch handed out is the one the object's
    // IPropertyComposite derives from. Item merely passes it on as an IDispatch again.
    IDispatch* pen = Item(static_cast<IPropertyComposite*>(object), 0);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(gx::ole::DispatchPut(pen, u"Value", I4(0x123456)).hr, S_OK);
    EXPECT_EQ(GraphicGetPenColor(props_), 0x123456);
    pen->Release();
    object->Release();
    factory_->ReleaseObject(made);
    made->Release();
}

TEST_F(StyleFactory, OperationsRefuseWhatTheyCannotTake) {
    VARIANT drawing = ByRef(d_);
    EXPECT_EQ(factory_->SetProperty(3, &drawing, 0), E_INVALIDARG);
    VARIANT stranger = ByRef(reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(factory_->SetProperty(kStyleFactoryDrawing, &stranger, 0), E_INVALIDARG);
    VARIANT handle = I4(HostHandleToI4(d_));
    // The drawing may also come as a 32-bit handle. lVal and ulVal share storage in the variant,
    // so changing the type tag is enough.
    handle.vt = VT_UI4;
    EXPECT_EQ(factory_->SetProperty(kStyleFactoryDrawing, &handle, 0), S_OK);
    IUnknown* made = nullptr;
    EXPECT_EQ(factory_->CreateObject(2, 9, &made), E_INVALIDARG);
    EXPECT_EQ(factory_->CreateObject(2, 0, &made), E_INVALIDARG);
    // Neither refused style, 9 nor 0, may leave a pointer behind in the output.
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(factory_->CreateObject(2, 1, nullptr), E_POINTER);
    EXPECT_EQ(factory_->ReleaseObject(nullptr), S_FALSE);
    EXPECT_EQ(factory_->Unused4(), E_NOTIMPL);
    // A closed drawing is no longer the factory's.
    HostDrawingClose(&d_);
    // The style was valid a moment ago, so the error has to be E_UNEXPECTED for the closed drawing
    // and not the E_INVALIDARG of an unknown style.
    EXPECT_EQ(factory_->CreateObject(2, 1, &made), E_UNEXPECTED);
}

} // namespace stylefactory_test
