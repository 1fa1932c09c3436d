// The per-drawing manager: every row of its notify callback, the palette's data saved into a drawing
// file and loaded back (renamed, deleted and re-numbered layers, sets from the extras, a dirty kind,
// damaged info streams), a layer deleted through its own object while the manager listens, the exit
// sequence, and the event sink's dispatch table.
#include "eventclient.h"
#include "nobjmanager.h"
#include "notifysinks.h"
#include "palettetable.h"
#include "registration.h"

#include "auxnames.h"
#include "metest.h"

#include <afxdisp.h>
#include <gxstorage.h>
#include <hostfixture.h>
#include <tracelib.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace managertest {

// A palette entry: visible or not, with the collection it is given.
class TestPalette : public CPaletteWindowBase {
public:
    explicit TestPalette(BOOL visible) : visible(visible) { GetPaletteTable().Add(this); }
    ~TestPalette() override { GetPaletteTable().Remove(this); }
    void EndPropertyEditing() override {}
    void SetCollection(CNObjDwg* c) override { collection = c; }
    CNObjDwg* GetCollection() const override { return collection; }
    BOOL IsPaletteVisible() const override { return visible; }
    void RefreshFromSelection() override {}
    void ClearPropertyList() override {}
    void RefillList() override {}

    BOOL visible;
    CNObjDwg* collection = nullptr;
};

VARIANT U4(ULONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = value;
    return v;
}

VARIANT Handle(const void* record) {
    return U4(ULONG(HostHandleToI4(record)));
}

// An automation object that answers only _Handle.
class HandleObject : public CCmdTarget {
public:
    explicit HandleObject(const void* record) : m_handle(HostHandleToI4(record)) { EnableAutomation(); }
    LONG GetHandle() { return m_handle; }
    void SetHandle(LONG) {}
    IDispatch* Dispatch() { return GetIDispatch(FALSE); }
    DECLARE_DISPATCH_MAP()

private:
    LONG m_handle;
};
BEGIN_DISPATCH_MAP(HandleObject, CCmdTarget)
DISP_PROPERTY_EX(HandleObject, "_Handle", &HandleObject::GetHandle, &HandleObject::SetHandle, VT_I4)
END_DISPATCH_MAP()

std::vector<unsigned char> StreamBytes(IStorage* root, const char16_t* name) {
    std::vector<unsigned char> bytes;
    IStream* stream = nullptr;
    if (FAILED(root->OpenStream(name, nullptr, 0x10, 0, &stream)) || !stream) return bytes;
    unsigned char chunk[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got)
        bytes.insert(bytes.end(), chunk, chunk + got);
    stream->Release();
    return bytes;
}

void WriteStream(IStorage* root, const char16_t* name, const std::vector<unsigned char>& bytes) {
    IStream* stream = nullptr;
    ASSERT_EQ(root->CreateStream(name, 0x1012, 0, 0, &stream), S_OK);
    ULONG written = 0;
    stream->Write(bytes.data(), ULONG(bytes.size()), &written);
    stream->Release();
}

// The info stream's bytes for a mask and records of (kind, name, id).
struct Rec {
    int kind;
    std::string name;
    DWORD id;
};
std::vector<unsigned char> InfoBytes(DWORD mask, const std::vector<Rec>& records, long count = -1) {
    std::vector<unsigned char> out;
    const auto u32 = [&](DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    u32(mask);
    u32(count < 0 ? DWORD(records.size()) : DWORD(count));
    for (const Rec& r : records) {
        out.push_back(static_cast<unsigned char>(r.kind));
        out.push_back(static_cast<unsigned char>(r.kind >> 8));
        u32(DWORD(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
        u32(r.id);
    }
    return out;
}

// The collection's objects of a kind by name.
std::vector<std::string> Names(CNObjDwg* collection, int kind) {
    std::vector<std::string> names;
    for (int i = collection->StartIndex(kind); i < collection->EndIndex(kind); ++i)
        names.push_back(static_cast<LPCSTR>(collection->GetAt(i)->GetName()));
    return names;
}

DWORD AttachedId(CNamedObject* object) {
    void* handle = nullptr;
    DWORD id = 0;
    return object && object->GetAttachment(&handle, &id) ? id : 0;
}

class Manager : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        AppRecSetActiveDrawing(app_, drawing_);
        AfxSetResourceHandle(metest::TestModule());
        RegisterModelExplorerKinds(&properties_, &templates_);
        manager_ = std::make_unique<CNamedObjectsManager>();
        manager_->SetDisconnectHandler([this] { ++disconnects_; });
    }
    void TearDown() override {
        for (DrawingStruct* d : hooked_) {
            AdviseDrawingTablesNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
            AdviseDrawingNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        }
        manager_.reset();
        UnregisterModelExplorerKinds(&properties_, &templates_);
        AfxSetResourceHandle(nullptr);
        DrawingTest::TearDown();
    }
    // Unadvises and forgets a drawing of the test, then closes it.
    void Close(DrawingStruct*& d) {
        AdviseDrawingTablesNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        AdviseDrawingNotify(d, FALSE, &CNamedObjectsManager::DbNotifyCallback);
        manager_->RemoveDrawing(d);
        std::erase(hooked_, d);
        HostDrawingClose(&d);
    }
    CNObjDwg* Hook(DrawingStruct* d) {
        manager_->HookDrawing(d);
        hooked_.push_back(d);
        return manager_->GetCollection(d);
    }
    // The callback as the engine calls it, with the drawing's sink record.
    void Call(void* object, int code, int flags, std::vector<VARIANT> args) {
        std::vector<VARIANT> all;
        all.push_back(object ? Handle(object) : VARIANT{});
        all.insert(all.end(), args.begin(), args.end());
        std::vector<VARIANT*> pointers;
        for (VARIANT& v : all)
            pointers.push_back(&v);
        DbNotifyRecord record{object, int(pointers.size()), pointers.data(), __FILE__, __LINE__};
        CNamedObjectsManager::DbNotifyCallback(code, const_cast<SNotifySink*>(FindNotifySink(object ? object : drawing_)),
                                               int(pointers.size()), &record, flags);
    }

    // Code 21 or 23 on the drawing as the host sends it: path, root storage, flags, skip flag.
    void Storage(DrawingStruct* d, int code, IStorage* root, ULONG flags = 0, ULONG skip = 0) {
        VARIANT unknown;
        VariantInit(&unknown);
        unknown.vt = VT_UNKNOWN;
        unknown.punkVal = root;
        VARIANT path;
        VariantInit(&path);
        Call(d, code, 0, {path, unknown, U4(flags), U4(skip)});
    }

    CPropertiesInfo properties_;
    CNamedObjectsArray templates_{1};
    std::unique_ptr<CNamedObjectsManager> manager_;
    std::vector<DrawingStruct*> hooked_;
    int disconnects_ = 0;
};

// Deferred (no palette visible): each row marks exactly the kinds its action would touch.
TEST_F(Manager, EveryCallbackRowWhileDeferred) {
    GraphicStruct* named = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(drawing_), named);
    SetGraphicAuxName(named, "Chair");
    GraphicStruct* inner = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_PLAIN);
    GraphicAdd(named, inner);
    SetGraphicAuxName(inner, "Leg");
    GraphicStruct* gone = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN); // never in the drawing
    SetGraphicAuxName(gone, "Gone");
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = Hook(drawing_);
    ASSERT_NE(collection, nullptr);
    const VARIANT model = Handle(DrawingGetModelRoot(drawing_));
    constexpr DWORD kGraphic = 1u << (NOBJ_KIND_GRAPHIC - 1);

    struct Case {
        const char* what;
        int code;
        int flags;
        std::vector<VARIANT> args;
        BOOL locked;
        DWORD dirty;
    };
    const std::vector<Case> cases = {
        {"added under the model root", 28, 0, {model, Handle(named)}, FALSE, kGraphic},
        {"added under another parent", 28, 0, {Handle(named), Handle(inner)}, FALSE, 0},
        {"added, id not resolved to it", 28, 0, {model, Handle(gone)}, FALSE, 0},
        {"flags 0x1", 28, 0x1, {model, Handle(named)}, FALSE, 0},
        {"locked sink", 28, 0, {model, Handle(named)}, TRUE, 0},
        {"deleted, still resolved", 29, 0, {model, Handle(named)}, FALSE, 0},
        {"deleted", 29, 0, {model, Handle(gone)}, FALSE, kGraphic},
        {"30", 30, 0, {model, Handle(gone)}, FALSE, kGraphic},
        {"32 with a zero third argument", 32, 0, {model, Handle(gone), U4(0)}, FALSE, 0},
        {"32 with a third argument", 32, 0, {model, Handle(gone), U4(1)}, FALSE, kGraphic},
        {"35 with 4 arguments", 35, 0, {Handle(named), U4(0), U4(0)}, FALSE, 0},
        {"35 with 5 arguments", 35, 0, {Handle(named), U4(0), U4(0), U4(0)}, FALSE, kGraphic},
        {"85 with 5 arguments", 85, 0, {Handle(named), U4(0), U4(0), U4(0)}, FALSE, 0},
        {"85 with 7 arguments", 85, 0, {Handle(named), U4(0), U4(0), U4(0), U4(0), U4(0)}, FALSE, kGraphic},
        {"40", 40, 0, {Handle(named)}, FALSE, kGraphic},
        {"42", 42, 0, {Handle(named)}, FALSE, kGraphic},
        {"44", 44, 0, {Handle(named)}, FALSE, kGraphic},
        {"47", 47, 0, {Handle(named)}, FALSE, kGraphic},
        {"50", 50, 0, {Handle(named)}, FALSE, kGraphic},
        {"49", 49, 0, {Handle(named)}, FALSE, 0},
    };
    for (const Case& c : cases) {
        collection->SetDirtyMask(0);
        LockNotifySink(drawing_, c.locked);
        Call(drawing_, c.code, c.flags, c.args);
        LockNotifySink(drawing_, 0);
        EXPECT_EQ(collection->GetDirtyMask(), c.dirty) << c.what;
        EXPECT_TRUE(manager_->IsDeferred()) << c.what;
    }
    // Table rows: the layer table's kind, nothing for the variables table.
    collection->SetDirtyMask(0);
    Call(LayerGetHandle(drawing_), 5, 0x2, {U4(ULONG(walls))});
    Call(DrawingRecVarTable(drawing_), 5, 0x2, {U4(20669)});
    EXPECT_EQ(collection->GetDirtyMask(), 1u);
    // No argument at all, and no notified object: ignored.
    collection->SetDirtyMask(0);
    DbNotifyRecord none{drawing_, 0, nullptr, __FILE__, __LINE__};
    CNamedObjectsManager::DbNotifyCallback(40, const_cast<SNotifySink*>(FindNotifySink(drawing_)), 0, &none, 0);
    VARIANT arg = Handle(named);
    VARIANT* args[] = {&arg, &arg};
    DbNotifyRecord noObject{nullptr, 2, args, __FILE__, __LINE__};
    CNamedObjectsManager::DbNotifyCallback(40, const_cast<SNotifySink*>(FindNotifySink(drawing_)), 2, &noObject, 0);
    EXPECT_EQ(collection->GetDirtyMask(), 0u);
    GraphicDispose(&gone);
}

// With a palette shown the rows act at once; table entries follow the host's own notifications.
TEST_F(Manager, RowsActAtOnceWithAPaletteShown) {
    TestPalette shown(TRUE);
    CNObjDwg* collection = Hook(drawing_);
    EXPECT_EQ(shown.collection, collection);
    GraphicStruct* named = GraphicNewEx(drawing_, -1, GRAPHIC_KIND_PLAIN);
    GraphicAdd(DrawingGetModelRoot(drawing_), named);
    SetGraphicAuxName(named, "Table");
    Call(drawing_, 28, 0, {Handle(DrawingGetModelRoot(drawing_)), Handle(named)});
    EXPECT_FALSE(manager_->IsDeferred());
    EXPECT_EQ(Names(collection, NOBJ_KIND_GRAPHIC), std::vector<std::string>{"Table"});
    const TableEntry doors = LayerNew(drawing_, "Doors", 1, 0, 0, 0xFF00, 0);
    EXPECT_NE(collection->FindByName(NOBJ_KIND_LAYER, "Doors"), nullptr);
    LayerDispose(drawing_, doors);
    EXPECT_EQ(collection->FindByName(NOBJ_KIND_LAYER, "Doors"), nullptr);
    EXPECT_EQ(collection->GetDirtyMask(), 0u);
}

// A layer deleted through its own object: the host's notifications take the object out of the
// collection while its call still runs; it goes only when the call returns.
TEST_F(Manager, LayerDeletedThroughItsObject) {
    TestPalette shown(TRUE);
    LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = Hook(drawing_);
    CNamedObject* walls = collection->FindByName(NOBJ_KIND_LAYER, "Walls");
    ASSERT_NE(walls, nullptr);
    ASSERT_TRUE(walls->CanDelete());
    const TableEntry id = LayerGetID(drawing_, "Walls");
    walls->DeleteAttachment();
    EXPECT_EQ(collection->FindByName(NOBJ_KIND_LAYER, "Walls"), nullptr);
    EXPECT_FALSE(IsTableEntryExists(LayerGetHandle(drawing_), id));
}

// Save and load: the info stream's bytes, the sets in the extras, a layer found by name under a new
// id (with the trace line), a deleted layer dropped, and the sets found again in a fresh drawing.
TEST_F(Manager, SaveAndLoadBack) {
    TestPalette shown(TRUE);
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    const TableEntry doors = LayerNew(drawing_, "Doors", 1, 0, 0, 0xFF00, 0);
    CNObjDwg* collection = Hook(drawing_);
    IStorage* root = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
    // Layers only: the stream lists the layers with their ids and mask 0, and no extras are written.
    Storage(drawing_, 21, root);
    std::vector<Rec> expected;
    for (int i = 0; i < collection->GetSize(); ++i) {
        CNamedObject* o = collection->GetAt(i);
        expected.push_back({o->GetKind(), static_cast<LPCSTR>(o->GetName()), AttachedId(o)});
    }
    EXPECT_EQ(StreamBytes(root, NOBJ_INFO_STREAM), InfoBytes(0, expected));
    IStorage* extra = nullptr;
    ASSERT_EQ(root->OpenStorage(NOBJ_EXTRA_STORAGE, nullptr, 0x12, nullptr, 0, &extra), S_OK);
    EXPECT_TRUE(StreamBytes(extra, u"LayerSets").empty());
    extra->Release();

    // A second drawing where "Walls" has another id and "Doors" is missing.
    DrawingStruct* other = HostDrawingNew(app_);
    LayerNew(other, "Roof", 1, 0, 0, 0, 0);
    const TableEntry walls2 = LayerNew(other, "Walls", 1, 0, 0, 0xFF, 0);
    ASSERT_NE(walls2, walls);
    CNObjDwg* second = Hook(other);
    const std::vector<Rec> stored = {{NOBJ_KIND_LAYER, "Walls", DWORD(walls)}, {NOBJ_KIND_LAYER, "Doors", DWORD(doors)}};
    root->DestroyElement(NOBJ_INFO_STREAM);
    WriteStream(root, NOBJ_INFO_STREAM, InfoBytes(0, stored));
    const int tracing = g_bKVDebugEnable;
    g_bKVDebugEnable = 1;
    HostTraceClear();
    EXPECT_EQ(manager_->LoadInfo(other, root), 0);
    g_bKVDebugEnable = tracing;
    EXPECT_EQ(Names(second, NOBJ_KIND_LAYER), std::vector<std::string>{"Walls"});
    EXPECT_EQ(AttachedId(second->FindByName(NOBJ_KIND_LAYER, "Walls")), DWORD(walls2));
    bool traced = false;
    for (const HostTraceLine& line : HostTraceLines())
        traced |= line.text == "\nFile contain bad ID int the ModelExplorer section for <Walls>. Autocorrected.";
    EXPECT_TRUE(traced);

    // Sets: records with id 0 make the load rebuild everything; the sets come from the extras.
    auto* layerSet = new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET);
    collection->Add(layerSet);
    collection->Add(new CNamedCamerasSet("Tour", 0, NOBJ_KIND_CAMERASET));
    root->DestroyElement(NOBJ_INFO_STREAM);
    Storage(drawing_, 21, root);
    ASSERT_EQ(root->OpenStorage(NOBJ_EXTRA_STORAGE, nullptr, 0x12, nullptr, 0, &extra), S_OK);
    EXPECT_FALSE(StreamBytes(extra, u"LayerSets").empty());
    EXPECT_FALSE(StreamBytes(extra, u"CamerasSets").empty());
    extra->Release();
    Storage(other, 23, root);
    EXPECT_EQ(Names(second, NOBJ_KIND_LAYERSET), std::vector<std::string>{"Ground floor"});
    EXPECT_EQ(Names(second, NOBJ_KIND_CAMERASET), std::vector<std::string>{"Tour"});
    EXPECT_EQ(Names(second, NOBJ_KIND_LAYER), (std::vector<std::string>{"0", "Roof", "Walls"}));
    // Save flags 0x4000, a skip flag, and load flag 8 do nothing.
    IStorage* untouched = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&untouched), S_OK);
    Storage(drawing_, 21, untouched, 0x4000);
    Storage(drawing_, 21, untouched, 0, 1);
    EXPECT_TRUE(StreamBytes(untouched, NOBJ_INFO_STREAM).empty());
    untouched->Release();
    root->Release();
    Close(other);
}

// A kind left dirty while no palette was shown is reloaded before the save: mask 0 and the extras.
TEST_F(Manager, SavingWithADirtyKindWritesTheExtras) {
    CNObjDwg* collection = Hook(drawing_);
    collection->Add(new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET));
    LayerNew(drawing_, "Late", 1, 0, 0, 0, 0); // heard while deferred
    ASSERT_NE(collection->GetDirtyMask(), 0u);
    IStorage* root = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
    Storage(drawing_, 21, root);
    const std::vector<unsigned char> info = StreamBytes(root, NOBJ_INFO_STREAM);
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[0] | info[1] | info[2] | info[3], 0);
    EXPECT_NE(collection->FindByName(NOBJ_KIND_LAYER, "Late"), nullptr);
    IStorage* extra = nullptr;
    ASSERT_EQ(root->OpenStorage(NOBJ_EXTRA_STORAGE, nullptr, 0x12, nullptr, 0, &extra), S_OK);
    EXPECT_FALSE(StreamBytes(extra, u"LayerSets").empty());
    extra->Release();
    root->Release();
}

// A damaged info stream is not used at all: every kind is rebuilt from the drawing, and the extras
// still load.
TEST_F(Manager, DamagedInfoStreamRebuildsFromTheDrawing) {
    TestPalette shown(TRUE);
    const TableEntry walls = LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = Hook(drawing_);
    collection->Add(new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET));
    IStorage* saved = nullptr;
    ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&saved), S_OK);
    Storage(drawing_, 21, saved);
    if (std::getenv("GX_WRITE_SEEDS")) { // seeds of the storage fuzz target
        std::vector<unsigned char> image;
        saved->Commit(0);
        ASSERT_EQ(gx::ole::StgGetMemoryImage(saved, &image), S_OK);
        const std::string seed = std::string(GX_SOURCE_DIR) + "/modules/model_explorer/fuzz/corpus/modelexplorer_storage/seed1";
        std::ofstream(seed, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }

    std::vector<unsigned char> huge = InfoBytes(0, {{NOBJ_KIND_LAYER, "Walls", DWORD(walls)}});
    huge[10] = huge[11] = huge[12] = huge[13] = 0xFF; // the name's length: 4 GiB
    std::vector<unsigned char> trailing = InfoBytes(0, {{NOBJ_KIND_LAYER, "Walls", DWORD(walls)}});
    trailing.push_back(7);
    const std::vector<std::pair<const char*, std::vector<unsigned char>>> cases = {
        {"a 4 GiB name", huge},
        {"more records counted than present", InfoBytes(0, {{NOBJ_KIND_LAYER, "Walls", DWORD(walls)}}, 1000000)},
        {"bytes after the last record", trailing},
        {"only a mask", {0, 0, 0, 0}},
        {"nothing", {}},
    };
    for (const auto& [what, bytes] : cases) {
        IStorage* root = nullptr;
        ASSERT_EQ(gx::ole::StgCreateDocfileInMemory(&root), S_OK);
        WriteStream(root, NOBJ_INFO_STREAM, bytes);
        IStorage* extra = nullptr;
        ASSERT_EQ(root->CreateStorage(NOBJ_EXTRA_STORAGE, 0x1012, 0, 0, &extra), S_OK);
        IStorage* savedExtra = nullptr;
        ASSERT_EQ(saved->OpenStorage(NOBJ_EXTRA_STORAGE, nullptr, 0x12, nullptr, 0, &savedExtra), S_OK);
        WriteStream(extra, u"LayerSets", StreamBytes(savedExtra, u"LayerSets"));
        savedExtra->Release();
        extra->Release();
        collection->RemoveKinds(NOBJ_KIND_LAYER, NOBJ_KIND_LAYERSET);
        EXPECT_EQ(manager_->LoadInfo(drawing_, root), -1) << what;
        Storage(drawing_, 23, root);
        EXPECT_EQ(Names(collection, NOBJ_KIND_LAYER), (std::vector<std::string>{"0", "Walls"})) << what;
        EXPECT_EQ(Names(collection, NOBJ_KIND_LAYERSET), std::vector<std::string>{"Ground floor"}) << what;
        root->Release();
    }
    saved->Release();
}

// Exit: BeforeExit with open drawings waits for the last close; a second close request for one
// drawing cancels the exit; without drawings it disconnects at once.
TEST_F(Manager, ExitSequence) {
    DrawingStruct* other = HostDrawingNew(app_);
    Hook(drawing_);
    Hook(other);
    HandleObject first(drawing_);
    HandleObject second(other);
    BOOL cancel = FALSE;
    manager_->OnBeforeExit(nullptr, &cancel);
    EXPECT_TRUE(manager_->IsExitPending());
    manager_->OnDrawingBeforeClose(first.Dispatch(), &cancel);
    manager_->OnDrawingBeforeClose(second.Dispatch(), &cancel);
    EXPECT_EQ(manager_->GetCloseRequests(), (std::vector<DrawingStruct*>{drawing_, other}));
    manager_->OnDrawingBeforeClose(first.Dispatch(), &cancel); // asked again: the exit was cancelled
    EXPECT_FALSE(manager_->IsExitPending());
    EXPECT_TRUE(manager_->GetCloseRequests().empty());

    manager_->OnBeforeExit(nullptr, &cancel);
    manager_->OnDrawingBeforeClose(first.Dispatch(), &cancel);
    Call(app_, 10, 0, {Handle(drawing_)});
    EXPECT_EQ(manager_->GetCollection(drawing_), nullptr);
    EXPECT_EQ(disconnects_, 0);
    Call(app_, 10, 0, {Handle(other)});
    EXPECT_EQ(disconnects_, 1);
    EXPECT_EQ(manager_->GetDrawingCount(), 0);
    manager_->OnBeforeExit(nullptr, &cancel);
    EXPECT_EQ(disconnects_, 2);
    Call(app_, 7, 0, {});
    EXPECT_EQ(disconnects_, 3);
    Close(other);
}

// ---- the event sink -----------------------------------------------------------------------------


class CountingSink : public CEventClient {
public:
    void OnDrawingNew(IDispatch*) override { ++drawingNew; }
    int drawingNew = 0;
};

HRESULT Invoke(IDispatch* sink, DISPID id, std::vector<VARIANT> args) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
}

TEST(EventSink, MemberIdsAreTablePositions) {
    CEventClient sink;
    IDispatch* dispatch = sink.GetIDispatch(FALSE);
    const std::vector<std::pair<std::u16string, DISPID>> names = {
        {u"BeforeExit", 1}, {u"drawingaftersave", 3}, {u"DRAWINGOPEN", 4}, {u"SelectionChange", 17},
        {u"ViewBeforeRedraw", 25}, {u"Drop", 29}};
    for (const auto& [name, id] : names) {
        LPOLESTR text = const_cast<LPOLESTR>(name.c_str());
        DISPID got = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &text, 1, 0, &got), S_OK);
        EXPECT_EQ(got, id);
    }
    // IAppEvents answers the sink's own IDispatch.
    IDispatch* events = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IAppEvents, reinterpret_cast<void**>(&events)), S_OK);
    EXPECT_EQ(events, dispatch);
    events->Release();
    EXPECT_EQ(sink.GetConnectionId(), 0);
}

// Only the three mouse events answer Cancel FALSE; every other flag comes back as passed.
TEST(EventSink, DefaultHandlers) {
    CEventClient sink;
    IDispatch* dispatch = sink.GetIDispatch(FALSE);
    const auto byRef = [](VARIANT_BOOL* flag) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BYREF | VT_BOOL;
        v.pboolVal = flag;
        return v;
    };
    const auto object = [] {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = nullptr;
        return v;
    };
    const auto i2 = [](short value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I2;
        v.iVal = value;
        return v;
    };
    struct Case {
        DISPID id;
        VARIANT_BOOL expected;
    };
    for (const Case& c : std::vector<Case>{{12, VARIANT_FALSE}, {13, VARIANT_FALSE}, {14, VARIANT_FALSE}}) {
        VARIANT_BOOL cancel = VARIANT_TRUE;
        std::vector<VARIANT> args = {object(), object(), object()};
        if (c.id != 14) args.push_back(i2(1));
        for (int i = 0; i < 3; ++i)
            args.push_back(metest::I4(i));
        args.push_back(byRef(&cancel));
        EXPECT_EQ(Invoke(dispatch, c.id, args), S_OK) << c.id;
        EXPECT_EQ(cancel, c.expected) << c.id;
    }
    VARIANT_BOOL cancel = VARIANT_TRUE;
    VARIANT_BOOL saveAs = VARIANT_TRUE;
    EXPECT_EQ(Invoke(dispatch, 1, {object(), byRef(&cancel)}), S_OK);
    EXPECT_EQ(Invoke(dispatch, 7, {object(), byRef(&cancel)}), S_OK);
    EXPECT_EQ(Invoke(dispatch, 8, {object(), byRef(&saveAs), byRef(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(saveAs, VARIANT_TRUE);
}

// A call that does not fit the parameter list fails and runs no handler; a derived handler runs.
TEST(EventSink, OverridesAndBadCalls) {
    CountingSink sink;
    IDispatch* dispatch = sink.GetIDispatch(FALSE);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_DISPATCH;
    none.pdispVal = nullptr;
    EXPECT_EQ(Invoke(dispatch, 2, {none}), S_OK);
    EXPECT_EQ(sink.drawingNew, 1);
    EXPECT_TRUE(FAILED(Invoke(dispatch, 2, {})));
    EXPECT_TRUE(FAILED(Invoke(dispatch, 2, {none, none})));
    EXPECT_TRUE(FAILED(Invoke(dispatch, 30, {})));
    EXPECT_EQ(sink.drawingNew, 1);
    // No automation Application in this host: Connect and Disconnect end silently.
    sink.Connect();
    EXPECT_EQ(sink.GetConnectionId(), 0);
    sink.Disconnect();
}

} // namespace managertest
