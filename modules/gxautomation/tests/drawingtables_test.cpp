// A drawing's Blocks, BrushStyles, LineStyles and Macros as a client meets them: members called by
// name through IDispatch, the host's tables looked at directly.
#include "tablestest.h"
#include "graphicsstandins.h"

#include <coredb/blocks.h>
#include <coredb/drawingdb.h>
#include <coredb/styles.h>
#include <coredb/vertices.h>
#include <hostloader.h>

#include <cstring>
#include <fstream>

namespace drawingtables_test {

using moduletest::VarI4;
using moduletest::VarMissing;
using tablestest::BstrArg;
using tablestest::ErrorText;
using tablestest::kBlank;
using moduletest::VarR8;

// Compared with the code that ScriptCode takes from a call, not with the raw HRESULT of IDispatch,
// which may be DISP_E_EXCEPTION when the failure travels in the exception info.
const HRESULT kDeleted = HRESULT(0x80040007);

// VARIANT arguments that free what they hold.
class Args {
public:
    Args() = default;
    // The list's VARIANTs are copied member by member, so a BSTR or SAFEARRAY pointer inside one
    // now belongs to this object. The caller must not clear the source, nor put the same VARIANT
    // into a second Args, or the memory would be freed twice.
    Args(std::initializer_list<VARIANT> values) : m_values(values) {}
    // A copied Args would hold the same BSTR and array pointers, and both destructors would clear
    // them, so copying is ruled out.
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;
    ~Args() {
        for (VARIANT& v : m_values)
            VariantClear(&v);
    }
    // Lets an Args be passed straight to Call, which takes a vector. DispatchPut takes a single
    // VARIANT instead, so tests that put a value cast to the vector and pick an element; the Args
    // still owns it and must outlive the put.
    operator const std::vector<VARIANT>&() const { return m_values; }

private:
    std::vector<VARIANT> m_values;
};

// A one-dimensional array of `vt` elements holding `values` (as doubles or as VARIANT numbers).
VARIANT Array(VARTYPE vt, const std::vector<double>& values) {
    VARIANT v;
    VariantInit(&v);
    // An empty list still makes a valid array with zero elements, which is what the test of an
    // empty dash list needs. The returned VARIANT owns the array, so it has to end up in an Args
    // or be cleared by the caller.
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, ULONG(values.size()));
    for (LONG i = 0; i < LONG(values.size()); ++i) {
        if (vt == VT_R8) {
            double d = values[size_t(i)];
            SafeArrayPutElement(a, &i, &d);
        } else {
            // SafeArrayPutElement reads its source as the array's element type, so every type
            // other than VT_R8 is treated here as VT_VARIANT. Passing a third type, such as VT_I4,
            // would copy the wrong bytes out of the VARIANT.
            VARIANT e = VarR8(values[size_t(i)]);
            SafeArrayPutElement(a, &i, &e);
        }
    }
    v.vt = VARTYPE(VT_ARRAY | vt);
    v.parray = a;
    return v;
}

// Gives each test a fresh drawing in two views: drawing_ is the client's interface and host_ the
// host's own handle to the same drawing. Tests act through one view and check through the other,
// so a member that only changes its own object is caught.
class DrawingTables : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        tablestest::AddDrawing(app_object_, &drawing_, &host_);
        // A fatal assertion leaves just the function it fails in, so SetUp goes on after a failed
        // helper unless it checks here. Without this the next line would use a host_ that may
        // still be null.
        if (HasFatalFailure()) return;
        // The tests that count HostCustomInterfaceCalls depend on the drawing being the active
        // one: with no active drawing, deleting a block tells the host nothing.
        AppRecSetActiveDrawing(record_, host_);
    }
    void TearDown() override {
        // SetUp can stop before a drawing exists, and TearDown still runs then, hence the null
        // test. The drawing's reference is given up before the base class takes the application
        // down.
        if (drawing_) drawing_->Release();
        drawing_ = nullptr;
        ClientAppTest::TearDown();
    }
    IDispatch* Table(const char16_t* name) { return Obj(drawing_, name); }
    // Asks for a method and a property get at once, so that the same helper serves members such as
    // Delete and Count without the test having to say which kind each is.
    static gx::ole::DispatchResult Call(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        return gx::ole::DispatchCall(o, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
    }
    // Keeps just the code and drops the exception text. A test that also checks the message has to
    // call DispatchPut itself, as the XRefPath test does.
    static HRESULT Put(IDispatch* o, const char16_t* name, const VARIANT& value) {
        return ScriptCode(gx::ole::DispatchPut(o, name, value));
    }
    // The object a call answers, held until the test ends.
    IDispatch* Held(gx::ole::DispatchResult r) {
        // A failure, a value that is no object and a null object all become nullptr, so callers
        // test the pointer and need not look at the result. AddRef takes a reference separate from
        // the one in r, which lets the pointer outlive the result it came from.
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        r.value.pdispVal->AddRef();
        held_.push_back(r.value.pdispVal);
        return r.value.pdispVal;
    }

    IDrawing* drawing_ = nullptr;
    DrawingStruct* host_ = nullptr;
};

// ---- the Drawing's getters ----------------------------------------------------------------------------

TEST_F(DrawingTables, GettersKeepOneCollectionEachOverTheDrawingsTables) {
    struct Row {
        const char16_t* name;
        TableStruct* table;
    };
    // Pairs each getter with the host table it must stand for. Comparing Count with TableCount of
    // that table shows that a getter is not wired to a neighbouring table, as far as their sizes
    // differ.
    const Row rows[] = {{u"Blocks", BlocksFromDrawing(host_)},
                        {u"BrushStyles", BrushStyleGetHandle(host_)},
                        {u"LineStyles", LineStyleGetHandle(host_)},
                        {u"Styles", DrawingGetPropertyTrees(host_)},
                        {u"Macros", DrawingGetTableEx(host_, DRAWING_TABLE_MACROS)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(gx::WideToAnsi(row.name));
        IDispatch* first = Table(row.name);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Table(row.name), first);
        EXPECT_EQ(Long(first, u"Count"), TableCount(row.table));
        IDispatch* parent = Obj(first, u"Parent");
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        // COM promises one stable pointer per object for IID_IUnknown alone. Parent arrives as
        // IDispatch and drawing_ is an IDrawing, so comparing those two directly could fail even
        // for the same object.
        parent->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        drawing_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        EXPECT_EQ(a, b);
        a->Release();
        b->Release();
    }
    // Once the host drawing goes, the kept collections answer as deleted.
    IDispatch* macros = Table(u"Macros");
    // The dispose call takes the address of a handle, so it is given a local copy. From here on
    // host_ refers to a drawing that is gone and must not be used; TearDown touches drawing_
    // alone. The collection was fetched beforehand because it has to outlive the host drawing.
    DrawingStruct* d = host_;
    DrawingDispose(&d);
    EXPECT_EQ(ScriptCode(Call(macros, u"Count")), kDeleted);
}

// ---- Blocks -------------------------------------------------------------------------------------------

class BlockTables : public DrawingTables {
protected:
    // Makes the block directly in the host, so the tests of Delete, Graphics and Anchor do not
    // rest on the collection's own Add. The returned entry is the id that the host's block
    // functions take.
    TableEntry NewBlock(const char* name) {
        GraphicStruct* root = GraphicNewEx(host_, -1, GRAPHIC_KIND_BLOCK);
        return BlocksAddBlock(BlocksFromDrawing(host_), name, root);
    }
    // An insert of a block appended to `parent`.
    GraphicStruct* NewInsert(GraphicStruct* parent, TableEntry block) {
        // The checks are EXPECT and not ASSERT because a function that returns a value cannot use
        // the fatal form. Once added, the insert sits in the parent's tree; the Delete test
        // disposes of it to take the reference away again.
        GraphicStruct* insert = GraphicNewEx(host_, -1, GRAPHIC_KIND_INSERT);
        EXPECT_NE(InsertSetData(insert, BlocksFromDrawing(host_), block, nullptr), 0);
        EXPECT_NE(GraphicAdd(parent, insert), nullptr);
        return insert;
    }
    // Finds the block through the client's Item, so it yields nullptr for a name the collection
    // does not have. The object stays in held_, which is how tests can go on calling it after its
    // block was deleted.
    IDispatch* Block(const char* name) {
        Args index{BstrArg(name)};
        return Held(Call(Table(u"Blocks"), u"Item", index));
    }
    // A drawing file the STL translator reads: one triangle, whose extents' centre is (2, 1.5, 0).
    std::string WriteTriangle(const char* file) {
        const std::string path = (home_ / file).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is handed to a reader. A named stream would still be
        // open at the return.
        std::ofstream(path) << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 4 0 0\n"
                               "vertex 0 3 0\nendloop\nendfacet\nendsolid t\n";
        return path;
    }
    void InstallLoader() {
        // The loader is given the directory that holds the module under test. Tests that add or
        // change an external reference call this first; the others run without it.
        InstallTranslatorXRefLoader(std::filesystem::path(GXAUTOMATION_MODULE).parent_path().string());
    }
};

TEST_F(BlockTables, DeleteIsRefusedWhileAnInsertAnywhereShowsTheBlock) {
    const TableEntry other = NewBlock("Other");
    // The three places an insert can stand: model space, paper space and inside another block. The
    // last shows that the search for references goes into block definitions and not just the two
    // visible spaces.
    GraphicStruct* places[] = {DrawingGetModelRoot(host_), DrawingGetPaperRoot(host_),
                               BlockGetGraphic(BlocksFromDrawing(host_), other)};
    int place = 0;
    for (GraphicStruct* parent : places) {
        SCOPED_TRACE(place++);
        // The name can be used again in each pass because the previous pass ended by deleting the
        // block. A pass that failed to delete it would disturb the next one.
        const TableEntry id = NewBlock("Used");
        IDispatch* block = Block("Used");
        ASSERT_NE(block, nullptr);
        GraphicStruct* insert = NewInsert(parent, id);
        // Taken before the refused Delete as well as the successful one. The later expectation of
        // calls + 1 therefore shows two things: the success told the host once and the refusal
        // told it nothing.
        const int calls = HostCustomInterfaceCalls();
        gx::ole::DispatchResult refused = Call(block, u"Delete");
        EXPECT_EQ(ScriptCode(refused), HRESULT(E_FAIL));
        EXPECT_EQ(ErrorText(refused), "The object cannot be deleted because other objects have references to it.");
        EXPECT_NE(BlocksFindBlock(BlocksFromDrawing(host_), "Used"), 0u);
        GraphicDispose(&insert);
        EXPECT_EQ(ScriptCode(Call(block, u"Delete")), S_OK);
        EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(host_), "Used"), 0u);
        EXPECT_EQ(HostCustomInterfaceCalls(), calls + 1);
        EXPECT_EQ(Long(block, u"_TableEntryID"), 0); // the host let the object go with its entry
    }
    // Not the current drawing: nothing is told.
    NewBlock("Quiet");
    AppRecSetActiveDrawing(record_, nullptr);
    const int calls = HostCustomInterfaceCalls();
    EXPECT_EQ(ScriptCode(Call(Block("Quiet"), u"Delete")), S_OK);
    EXPECT_EQ(HostCustomInterfaceCalls(), calls);
}

// Sets two states of a block object side by side. While the entry exists, XRef succeeds with false
// and just the path lookups fail; once the entry is deleted, XRef fails as well. The empty error
// text matters in both, since a bare code must not gain a message.
TEST_F(BlockTables, PlainBlockIsNoReferenceAndItsLookupsFailBare) {
    NewBlock("Plain");
    IDispatch* block = Block("Plain");
    gx::ole::DispatchResult xref = Call(block, u"XRef");
    ASSERT_EQ(xref.hr, S_OK);
    EXPECT_EQ(xref.value.boolVal, 0);
    gx::ole::DispatchResult path = Call(block, u"XRefPath");
    EXPECT_EQ(ScriptCode(path), HRESULT(E_FAIL));
    EXPECT_EQ(ErrorText(path), "");
    Args file{BstrArg("elsewhere.stl")};
    EXPECT_EQ(Put(block, u"XRefPath", static_cast<const std::vector<VARIANT>&>(file)[0]), HRESULT(E_FAIL));
    // A block object without its entry: every lookup is a bare E_FAIL.
    ASSERT_EQ(ScriptCode(Call(block, u"Delete")), S_OK);
    // The object is still held, so these calls reach it although its entry is gone. XRef answered
    // S_OK a few lines above and now belongs to the failing members.
    for (const char16_t* member : {u"XRef", u"XRefPath", u"Graphics", u"Anchor"}) {
        gx::ole::DispatchResult r = Call(block, member);
        EXPECT_EQ(ScriptCode(r), HRESULT(E_FAIL)) << gx::WideToAnsi(member);
        EXPECT_EQ(ErrorText(r), "") << gx::WideToAnsi(member);
    }
}

TEST_F(BlockTables, AddXRefMeasuresTheReferencedDrawing) {
    InstallLoader();
    const std::string triangle = WriteTriangle("site.stl");
    // A drawing of nothing in the host's own file: read, it measures nothing.
    const std::string empty = (home_ / "empty.gxd").string();
    {
        DrawingStruct* nothing = AppDrawingNewEx(DrawingRecApp(host_), 1);
        char error[512] = {};
        // The call reports failure as 0 and puts its reason in the buffer, which is streamed into
        // the test's message.
        ASSERT_NE(GraphicFileSaveEx(nullptr, nothing, DrawingRecApp(host_), empty.c_str(), 0, error, sizeof error,
                                    33, 0, nullptr),
                  0)
            << error;
        DrawingDispose(&nothing);
    }
    // One call of AddXRef and what it must leave. The base point and the reference point are
    // listed apart because x and y move the second and not the first.
    struct Row {
        const char* name;
        const std::string* path;
        VARIANT x, y;
        const char* wantName;
        double base[3];
        double reference[3];
    };
    // In XOnly the extents' centre is (2, 1.5, 0) and x is 10, so the base point stays (2, 1.5, 0)
    // while the reference point becomes (10, 1.5, 0): a missing y falls back to the centre by
    // itself. The row with an empty name expects the generated name Block1.
    const Row rows[] = {
        {"Site", &triangle, VarMissing(), VarMissing(), "Site", {2, 1.5, 0}, {2, 1.5, 0}},
        {"XOnly", &triangle, VarR8(10), VarMissing(), "XOnly", {2, 1.5, 0}, {10, 1.5, 0}},
        {"Words", &triangle, BstrArg("ten"), VarR8(-3), "Words", {2, 1.5, 0}, {2, -3, 0}}, // no number: the centre
        {"", &triangle, VarMissing(), VarMissing(), "Block1", {2, 1.5, 0}, {2, 1.5, 0}},
        {"Hollow", &empty, VarMissing(), VarMissing(), "Hollow", {0, 0, 0}, {0, 0, 0}}, // nothing read: 0
    };
    IDispatch* blocks = Table(u"Blocks");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wantName);
        const int calls = HostCustomInterfaceCalls();
        // The row's text arguments pass into args, which frees them at the end of the pass. That
        // is sound because each row is used once; looping over the rows a second time would hand
        // out freed strings.
        Args args{BstrArg(row.name), BstrArg(row.path->c_str()), row.x, row.y};
        gx::ole::DispatchResult r = Call(blocks, u"AddXRef", args);
        ASSERT_EQ(r.hr, S_OK) << ErrorText(r);
        IDispatch* block = Held(std::move(r));
        EXPECT_EQ(TextOf(block, u"Name"), row.wantName);
        // -1 is VARIANT_TRUE as a number, the form a script sees for a true Boolean.
        EXPECT_EQ(Long(block, u"XRef"), -1);
        EXPECT_EQ(TextOf(block, u"XRefPath"), *row.path);
        EXPECT_EQ(HostCustomInterfaceCalls(), calls + 1);
        TableStruct* table = BlocksFromDrawing(host_);
        const TableEntry id = BlocksFindBlock(table, row.wantName);
        VertexStruct* base = VertexNewEx();
        EXPECT_NE(BlockGetBasePoint(table, id, base), 0);
        EXPECT_DOUBLE_EQ(VertexGetX(base), row.base[0]);
        EXPECT_DOUBLE_EQ(VertexGetY(base), row.base[1]);
        EXPECT_DOUBLE_EQ(VertexGetZ(base), row.base[2]);
        // Freed before the ASSERT below, which leaves the test at once on failure; the checks in
        // between are EXPECTs and let control reach this line. The reference point is a const
        // pointer into the block's graphic and is not disposed of here.
        VertexDispose(&base);
        const VertexStruct* reference = GraphicGetOwnReferencePoint(BlockGetGraphic(table, id));
        ASSERT_NE(reference, nullptr);
        EXPECT_DOUBLE_EQ(VertexGetX(reference), row.reference[0]);
        EXPECT_DOUBLE_EQ(VertexGetY(reference), row.reference[1]);
        EXPECT_DOUBLE_EQ(VertexGetZ(reference), row.reference[2]);
    }
    // The graphics of the referenced drawing are the block's.
    EXPECT_EQ(GraphicCount(BlockGetGraphic(BlocksFromDrawing(host_), BlocksFindBlock(BlocksFromDrawing(host_), "Site"))),
              1);
    // A file that cannot be read is refused with the reason, and leaves no block behind.
    const std::string unreadable = (home_ / "unreadable.stl").string();
    // Creates a file that exists but has no content. Together with a path that does not exist, it
    // shows that a failed read and a failed open are reported in the same form.
    std::ofstream(unreadable).close();
    for (const std::string& path : {unreadable, (home_ / "none.stl").string()}) {
        SCOPED_TRACE(path);
        Args args{BstrArg("Broken"), BstrArg(path.c_str())};
        gx::ole::DispatchResult r = Call(blocks, u"AddXRef", args);
        EXPECT_EQ(ScriptCode(r), kBlank);
        // rfind with position 0 can match only at the start, so this is a test for a prefix. The
        // wording after it depends on the cause, and the next check just asks that it names the
        // path.
        EXPECT_EQ(ErrorText(r).rfind("the external reference Broken cannot be read: ", 0), 0u) << ErrorText(r);
        EXPECT_NE(ErrorText(r).find(path), std::string::npos) << ErrorText(r);
        EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(host_), "Broken"), 0u);
    }
    // An existing name is refused by the host; an empty or missing path is a bare E_INVALIDARG.
    Args again{BstrArg("Site"), BstrArg(triangle.c_str())};
    // Site was made by the first row above. The two refusals differ in form: a taken name gives
    // E_FAIL with the host's own sentence, while an empty path gives E_INVALIDARG with no text.
    gx::ole::DispatchResult taken = Call(blocks, u"AddXRef", again);
    EXPECT_EQ(ScriptCode(taken), HRESULT(E_FAIL));
    EXPECT_EQ(ErrorText(taken), "Internal DBAPI failure. The drawing has a block named \"Site\" already.");
    Args noPath{BstrArg("NoPath"), BstrArg("")};
    gx::ole::DispatchResult bare = Call(blocks, u"AddXRef", noPath);
    EXPECT_EQ(ScriptCode(bare), HRESULT(E_INVALIDARG));
    EXPECT_EQ(ErrorText(bare), "");
    EXPECT_EQ(BlocksFindBlock(BlocksFromDrawing(host_), "NoPath"), 0u);
}

// A put has two outcomes to keep apart. A missing file is refused and the block keeps its old
// path; a readable one replaces path and content and tells the host once.
TEST_F(BlockTables, XRefPathPutReadsTheNewFileOrReportsAMissingOne) {
    InstallLoader();
    const std::string first = WriteTriangle("first.stl");
    const std::string second = WriteTriangle("second.stl");
    Args add{BstrArg("Ref"), BstrArg(first.c_str())};
    IDispatch* block = Held(Call(Table(u"Blocks"), u"AddXRef", add));
    ASSERT_NE(block, nullptr);
    Args missing{BstrArg((home_ / "gone.stl").string().c_str()), BstrArg(second.c_str())};
    // A named reference to the vector inside the Args, so both texts can be reached by index. The
    // strings remain owned by missing.
    const std::vector<VARIANT>& values = missing;
    gx::ole::DispatchResult r = gx::ole::DispatchPut(block, u"XRefPath", values[0]);
    EXPECT_EQ(ScriptCode(r), kBlank);
    EXPECT_EQ(ErrorText(r), "Can't find xRef file.");
    EXPECT_EQ(TextOf(block, u"XRefPath"), first);
    // Read after the refused put, so the count that follows covers the successful put alone.
    const int calls = HostCustomInterfaceCalls();
    EXPECT_EQ(Put(block, u"XRefPath", values[1]), S_OK);
    EXPECT_EQ(TextOf(block, u"XRefPath"), second);
    EXPECT_EQ(HostCustomInterfaceCalls(), calls + 1);
    EXPECT_EQ(GraphicCount(BlockGetGraphic(BlocksFromDrawing(host_), BlocksFindBlock(BlocksFromDrawing(host_), "Ref"))),
              1); // the old content went, the new file's came
}

TEST_F(BlockTables, GraphicsOfABlockAreTheBlockGraphicsChildrenAndWhatIsAddedJoinsIt) {
    const TableEntry id = NewBlock("Parts");
    GraphicStruct* root = BlockGetGraphic(BlocksFromDrawing(host_), id);
    for (int i = 0; i < 3; ++i)
        GraphicAdd(root, GraphicNewEx(host_, -1, GRAPHIC_KIND_PLAIN));
    IDispatch* graphics = Obj(Block("Parts"), u"Graphics");
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(Long(graphics, u"Count"), 3);
    EXPECT_EQ(ScriptCode(Call(graphics, u"Add", {VarI4(11)})), S_OK);
    // Three children were added through the host and one through the collection, which makes 4.
    // The model space staying at 0 shows that the new graphic went to the block and not to the
    // drawing's default place.
    EXPECT_EQ(GraphicCount(root), 4);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(host_)), 0);
}

// Checks both directions: a base point set in the host is read through Anchor, then a vertex put
// to Anchor is read back from the host.
TEST_F(BlockTables, AnchorIsTheBasePoint) {
    const TableEntry id = NewBlock("Door");
    TableStruct* table = BlocksFromDrawing(host_);
    VertexStruct* base = VertexNewEx(1, 2, 3);
    BlockSetBasePoint(table, id, base);
    IDispatch* anchor = Obj(Block("Door"), u"Anchor");
    ASSERT_NE(anchor, nullptr);
    gx::ole::DispatchResult x = Call(anchor, u"X"), y = Call(anchor, u"Y"), z = Call(anchor, u"Z");
    EXPECT_EQ(x.value.dblVal, 1);
    EXPECT_EQ(y.value.dblVal, 2);
    EXPECT_EQ(z.value.dblVal, 3);
    // Another vertex's point becomes the base point.
    VertexSet(base, -4, 5, 6);
    IVertex* other = nullptr;
    IDispatch* otherObject = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XVertex, nullptr, CLSCTX_INPROC_SERVER, IID_IVertex,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    other->put_X(-4);
    other->put_Y(5);
    other->put_Z(6);
    other->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&otherObject));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    // The VARIANT borrows the pointer without a reference of its own, so it is not cleared. The
    // reference from QueryInterface is released once, through otherObject, at the end; clearing
    // value too would release it twice.
    value.pdispVal = otherObject;
    EXPECT_EQ(ScriptCode(gx::ole::DispatchPut(Block("Door"), u"Anchor", value)), S_OK);
    VertexStruct* now = VertexNewEx();
    ASSERT_NE(BlockGetBasePoint(table, id, now), 0);
    EXPECT_EQ(VertexGetX(now), -4);
    EXPECT_EQ(VertexGetY(now), 5);
    EXPECT_EQ(VertexGetZ(now), 6);
    VertexDispose(&now);
    VertexDispose(&base);
    otherObject->Release();
    other->Release();
}

// Add makes the block of the graphic it is given (a copy; the graphic itself with CopyGraphic False), and
// clears a value passed in Insert rather than leaking it; a graphic outside the drawing is refused.
TEST_F(BlockTables, AddMakesTheBlockOfTheGraphicGivenAndClearsTheInsertArgument) {
    IDispatch* blocks = Table(u"Blocks");
    // The typed interface is used because the test needs what a call by name would hide: the
    // Insert argument after the call, null out pointers, and the plain HRESULT of each refusal.
    Blocks* typed = nullptr;
    ASSERT_EQ(blocks->QueryInterface(IID_Blocks, reinterpret_cast<void**>(&typed)), S_OK);
    IDispatch* graphics = Obj(drawing_, u"Graphics");
    IDispatch* line = Held(Call(graphics, u"AddLineSingle", {VarR8(0), VarR8(0), VarR8(0), VarR8(2), VarR8(1), VarR8(0)}));
    ASSERT_NE(line, nullptr);
    IGraphic* graphic = nullptr;
    ASSERT_EQ(line->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic)), S_OK);
    VARIANT x = VarR8(1), missing = VarMissing(), copy = moduletest::VarBool(true), keep = moduletest::VarBool(false);
    VARIANT insert = BstrArg("left over"); // a value the caller passed in is cleared, not leaked
    BSTR name = SysAllocString(u"Made");
    ::Block* out = reinterpret_cast<::Block*>(1);
    // out starts as a pointer that is neither null nor valid, so the call must really store the
    // new block there for the Release below to work. y, z and the other optional arguments are
    // passed as missing.
    EXPECT_EQ(typed->Add(name, graphic, &x, &missing, &missing, &copy, &missing, &insert, &out), S_OK);
    EXPECT_EQ(insert.vt, VT_EMPTY);
    ASSERT_NE(out, nullptr);
    out->Release();
    TableStruct* table = BlocksFromDrawing(host_);
    EXPECT_EQ(GraphicCount(BlockGetGraphic(table, BlocksFindBlock(table, "Made"))), 1);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(host_)), 1) << "a copy: the line stays";
    BSTR moved = SysAllocString(u"Moved");
    // Passes null for both Insert and the returned block, which the call must accept. CopyGraphic
    // is False here, so the model space goes from one graphic to none, where the copying call
    // before left it at one.
    EXPECT_EQ(typed->Add(moved, graphic, &x, &missing, &missing, &keep, &missing, nullptr, nullptr), S_OK);
    EXPECT_EQ(GraphicCount(BlockGetGraphic(table, BlocksFindBlock(table, "Moved"))), 1);
    EXPECT_EQ(GraphicCount(DrawingGetModelRoot(host_)), 0) << "the line itself went into the block";
    // No name: a bare E_INVALIDARG; no graphic: InvalidPointer; a graphic whose host graphic cannot be
    // had: that failure; a graphic of another drawing: refused.
    EXPECT_EQ(typed->Add(nullptr, graphic, &x, &missing, &missing, &copy, &missing, nullptr, &out),
              HRESULT(E_INVALIDARG));
    // The name Made is already taken, yet the expected code is the one for the null graphic and
    // not a complaint about the name.
    EXPECT_EQ(typed->Add(name, nullptr, &x, &missing, &missing, &copy, &missing, nullptr, &out), HRESULT(E_POINTER));
    standins::GraphicRecorder outside;
    BSTR other = SysAllocString(u"Other");
    EXPECT_EQ(typed->Add(other, &outside, &x, &missing, &missing, &copy, &missing, nullptr, &out),
              HRESULT(E_NOTIMPL));
    // A second drawing of the same application. Its line is a genuine graphic with a host graphic
    // behind it, unlike the recorder above, so the refusal can only come from its belonging
    // elsewhere.
    IDispatch* elsewhere = Obj(Obj(Obj(drawing_, u"Application"), u"Drawings"), u"Add");
    IDispatch* foreign =
        Held(Call(Obj(elsewhere, u"Graphics"), u"AddLineSingle", {VarR8(0), VarR8(0), VarR8(0), VarR8(1), VarR8(1), VarR8(0)}));
    IGraphic* wrapped = nullptr;
    ASSERT_EQ(foreign->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&wrapped)), S_OK);
    EXPECT_EQ(typed->Add(other, wrapped, &x, &missing, &missing, &copy, &missing, nullptr, &out),
              HRESULT(E_INVALIDARG));
    wrapped->Release();
    EXPECT_EQ(BlocksFindBlock(table, "Other"), 0u);
    // Strings passed as input stay the caller's under COM rules, after a successful Add as after a
    // refused one, so the test frees them itself.
    SysFreeString(name);
    SysFreeString(moved);
    SysFreeString(other);
    graphic->Release();
    typed->Release();
}

// Compares two routes instead of fixing an outcome: the block's member has to give the same code
// and text as the member of its Graphics. If the shared behaviour changes, this test goes on
// holding as long as both change together.
TEST_F(BlockTables, AddAttributeDefinitionGoesToTheBlocksOwnGraphics) {
    NewBlock("Tagged");
    Args args{BstrArg("PART"), VarR8(1), VarR8(2), VarR8(0), VarR8(0.5)};
    gx::ole::DispatchResult viaBlock = Call(Block("Tagged"), u"AddAttributeDefinition", args);
    gx::ole::DispatchResult viaGraphics = Call(Obj(Block("Tagged"), u"Graphics"), u"AddAttributeDefinition", args);
    EXPECT_EQ(ScriptCode(viaBlock), ScriptCode(viaGraphics));
    EXPECT_EQ(ErrorText(viaBlock), ErrorText(viaGraphics));
}

// ---- brush styles -------------------------------------------------------------------------------------

TEST_F(DrawingTables, BrushStylesAddByKind) {
    const std::string bitmap = (home_ / "fill.bmp").string();
    {
        // A 1x1 24-bit bitmap.
        const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0,
                                     1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
        // Binary mode keeps the bytes unchanged on platforms that translate line ends. The
        // temporary stream closes the file before any style reads it.
        std::ofstream(bitmap, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    }
    struct Row {
        const char* name;
        VARIANT hatch, file, description;
        WORD kind;
        HRESULT type;
        LONG typeValue;
        DWORD flags;
        bool hasBitmap;
    };
    // The expected Type follows the stored kind: kind 2 reads as 0, kind 0 as 1, and 0xFFFF, where
    // neither hatch nor file was given, fails with E_UNEXPECTED. In the row Both the hatch wins,
    // so no bitmap is kept. The -1 values are fillers, since the type is compared only on S_OK.
    const Row rows[] = {
        {"None", VarMissing(), VarMissing(), VarMissing(), 0xFFFF, E_UNEXPECTED, -1, 0, false},
        {"Cross", VarI4(4), VarMissing(), VarMissing(), 2, S_OK, 0, BRUSH_FLAG_WINHATCH, false},
        {"Picture", VarMissing(), BstrArg(bitmap.c_str()), VarMissing(), 0, S_OK, 1, BRUSH_FLAG_BITMAP, true},
        {"Both", VarI4(5), BstrArg(bitmap.c_str()), VarMissing(), 2, S_OK, 0, BRUSH_FLAG_WINHATCH, false},
        {"Told", VarMissing(), VarMissing(), BstrArg("an empty fill"), 0xFFFF, E_UNEXPECTED, -1, 0, false},
    };
    IDispatch* styles = Table(u"BrushStyles");
    TableStruct* table = BrushStyleGetHandle(host_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fourth argument is the pattern, left missing here; the call further down that does
        // give one is refused.
        Args args{BstrArg(row.name), row.hatch, row.file, VarMissing(), row.description};
        IDispatch* style = Held(Call(styles, u"Add", args));
        ASSERT_NE(style, nullptr);
        const LONG id = BrushStyleGetID(table, row.name);
        EXPECT_EQ(BrushStyleGetKind(table, id), row.kind);
        EXPECT_EQ(BrushStyleGetFlags(table, id), row.flags);
        // The entry's data can be null, so the bitmap is looked at only behind that test, and a
        // style without data counts as having no bitmap.
        const auto* data = static_cast<const BrushStyleData*>(TableEntryGetData(table, id));
        EXPECT_EQ(data && data->bitmap, row.hasBitmap);
        gx::ole::DispatchResult type = Call(style, u"Type");
        EXPECT_EQ(ScriptCode(type), row.type);
        if (row.type == S_OK) {
            EXPECT_EQ(type.value.lVal, row.typeValue);
        }
        const bool described = row.description.vt == VT_BSTR;
        // -2147418113 is 0x8000FFFF, E_UNEXPECTED, as a signed number. A style made without a
        // description therefore fails on reading it rather than answering with an empty text.
        EXPECT_EQ(TextOf(style, u"Description"), described ? "an empty fill" : "<-2147418113>");
    }
    EXPECT_EQ(BrushStyleGetHatchStyle(table, BrushStyleGetID(table, "Cross")), 4);
    // Patterns are not made: nothing is created.
    const LONG before = TableCount(table);
    Args patterns{BstrArg("Lines"), VarMissing(), VarMissing(), VarI4(1)};
    EXPECT_EQ(ScriptCode(Call(styles, u"Add", patterns)), HRESULT(E_NOTIMPL));
    EXPECT_EQ(TableCount(table), before);
    // The description lives in the object, which the entry keeps while it is held.
    Args index{BstrArg("Cross")};
    IDispatch* cross = Held(Call(styles, u"Item", index));
    Args told{BstrArg("crossed")};
    EXPECT_EQ(Put(cross, u"Description", static_cast<const std::vector<VARIANT>&>(told)[0]), S_OK);
    EXPECT_EQ(TextOf(Held(Call(styles, u"Item", index)), u"Description"), "crossed");
    // What the type library declares and the model does not provide.
    for (const char16_t* member : {u"Bitmap", u"Color", u"Drawing", u"HatchStyle", u"Patterns", u"Delete"})
        EXPECT_EQ(ScriptCode(Call(cross, member)), HRESULT(E_NOTIMPL)) << gx::WideToAnsi(member);
}

// ---- line styles --------------------------------------------------------------------------------------

class LineStyleTables : public DrawingTables {
protected:
    // The dashes GetDashes gives, or none when it fails.
    std::vector<double> Dashes(IDispatch* style) {
        VARIANT out;
        VariantInit(&out);
        VARIANT ref;
        VariantInit(&ref);
        ref.vt = VT_BYREF | VT_VARIANT;
        // GetDashes answers through its argument, so ref points at the local out. ref owns
        // nothing; the array that comes back belongs to out and is freed by the VariantClear at
        // the end.
        ref.pvarVal = &out;
        gx::ole::DispatchResult r = Call(style, u"GetDashes", {ref});
        std::vector<double> dashes;
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(out.vt, VT_ARRAY | VT_R8);
        // The EXPECT above does not stop the function, so the type is tested again before the
        // array pointer is used.
        if (out.vt == (VT_ARRAY | VT_R8)) {
            LONG lower = -1, upper = -1;
            SafeArrayGetLBound(out.parray, 1, &lower);
            SafeArrayGetUBound(out.parray, 1, &upper);
            EXPECT_EQ(lower, 0);
            // The upper bound is inclusive. An array without elements has bounds 0 and -1, so the
            // loop does not run and an empty list is returned.
            for (LONG i = lower; i <= upper; ++i) {
                double d = 0;
                SafeArrayGetElement(out.parray, &i, &d);
                dashes.push_back(d);
            }
        }
        VariantClear(&out);
        return dashes;
    }
};

TEST_F(LineStyleTables, AddWantsAnArrayOfDoublesAndGetDashesGivesThemAllBack) {
    IDispatch* styles = Table(u"LineStyles");
    const LONG before = Long(styles, u"Count");
    // Numbers in VARIANTs, or no numbers: refused, nothing made.
    Args variants{BstrArg("V"), Array(VT_VARIANT, {0.5, -0.25})};
    Args none{BstrArg("E"), Array(VT_R8, {})};
    EXPECT_EQ(ScriptCode(Call(styles, u"Add", variants)), HRESULT(DISP_E_TYPEMISMATCH));
    EXPECT_EQ(ScriptCode(Call(styles, u"Add", none)), HRESULT(DISP_E_TYPEMISMATCH));
    // An array that only the VARIANT calls doubles, or of two dimensions: refused, its elements never
    // read as doubles.
    const struct {
        VARTYPE made;
        UINT dims;
    } others[] = {{VT_I4, 1}, {VT_BSTR, 1}, {VT_UI1, 1}, {VT_R8, 2}};
    for (const auto& o : others) {
        VARIANT wrong;
        VariantInit(&wrong);
        // Two bounds are supplied, but SafeArrayCreate reads as many as dims says, so the rows
        // with one dimension use just the first.
        SAFEARRAYBOUND bounds[2] = {{3, 0}, {3, 0}};
        // The VARIANT claims doubles whatever the array was made of, so Add has to ask the array
        // itself for its element type and dimensions. In the last row the label is true and the
        // second dimension is the reason for refusal.
        wrong.vt = VT_ARRAY | VT_R8;
        wrong.parray = SafeArrayCreate(o.made, o.dims, bounds);
        Args mislabelled{BstrArg("M"), wrong};
        EXPECT_EQ(ScriptCode(Call(styles, u"Add", mislabelled)), HRESULT(DISP_E_TYPEMISMATCH)) << o.made << " " << o.dims;
    }
    // Six calls were refused above, and none of them may have left an entry.
    EXPECT_EQ(Long(styles, u"Count"), before);

    Args dashDot{BstrArg("DashDot"), Array(VT_R8, {0.5, -0.25}), BstrArg("dash dot")};
    IDispatch* style = Held(Call(styles, u"Add", dashDot));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Dashes(style), (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(TextOf(style, u"Description"), "dash dot");
    // More dashes than the host's default capacity come back whole.
    std::vector<double> many;
    // The values run 0.1, -0.1, 0.3, -0.3 and so on. Neighbours differ, so a cut or swapped list
    // would show, and exact comparison is fair because the same doubles are expected back without
    // any arithmetic.
    for (int i = 0; i < 40; ++i)
        many.push_back(i % 2 ? -0.1 * i : 0.1 * (i + 1));
    Args long40{BstrArg("Forty"), Array(VT_R8, many)};
    EXPECT_EQ(Dashes(Held(Call(styles, u"Add", long40))), many);
    // A solid style has no dashes: an empty array.
    Args first{VarI4(0)};
    IDispatch* solid = Held(Call(styles, u"Item", first));
    // Confirms through the host that the first entry really has no dashes. Otherwise the empty
    // array checked next could hide a failed read.
    ASSERT_EQ(LineStyleGetDLItems(LineStyleGetHandle(host_), Long(solid, u"_TableEntryID")), 0);
    EXPECT_TRUE(Dashes(solid).empty());
    for (const char16_t* member : {u"SetDashes", u"Delete", u"Duplicate", u"PatternLength", u"Drawing"}) {
        Args arg{Array(VT_R8, {1.0})};
        // A const vector, so that both branches of the conditional below have one type: the Args
        // converts to it by reference and keeps ownership of its array.
        const std::vector<VARIANT> noArgs;
        EXPECT_EQ(ScriptCode(Call(style, member, std::u16string_view(member) == u"SetDashes" ? arg : noArgs)),
                  HRESULT(E_NOTIMPL))
            << gx::WideToAnsi(member);
    }
}

// ---- macros -------------------------------------------------------------------------------------------

TEST_F(DrawingTables, MacrosNameAndLocateTheirProjects) {
    IDispatch* macros = Table(u"Macros");
    Args tools{BstrArg("Tools"), BstrArg("macros/tools.py")};
    IDispatch* added = Held(Call(macros, u"Add", tools));
    ASSERT_NE(added, nullptr);
    Args byName{BstrArg("Tools")};
    // Item must give the very object that Add returned, not a second wrapper of the same entry.
    EXPECT_EQ(Held(Call(macros, u"Item", byName)), added);
    EXPECT_EQ(TextOf(added, u"Path"), "macros/tools.py");
    Args newPath{BstrArg("macros/other.py")};
    EXPECT_EQ(Put(added, u"Path", static_cast<const std::vector<VARIANT>&>(newPath)[0]), S_OK);
    // Reads the entry's data in the host's table as text, which shows that the put reached the
    // host and did not stop in the object.
    EXPECT_EQ(std::string(static_cast<const char*>(TableEntryGetData(DrawingGetTableEx(host_, DRAWING_TABLE_MACROS),
                                                                     Long(added, u"_TableEntryID")))),
              "macros/other.py");
    // An empty path reads empty; the host table refuses a name in use.
    Args empty{BstrArg("Empty"), BstrArg("")};
    EXPECT_EQ(TextOf(Held(Call(macros, u"Add", empty)), u"Path"), "");
    // The same arguments as the first Add. They can be used again because a call does not take
    // over the strings in an Args.
    gx::ole::DispatchResult taken = Call(macros, u"Add", tools);
    EXPECT_EQ(ScriptCode(taken), HRESULT(E_FAIL));
    EXPECT_EQ(ErrorText(taken), "Internal DBAPI failure. The drawing has a macro named \"Tools\" already.");
    // A deleted macro: Path put changes nothing and succeeds; Path get is Unexpected.
    EXPECT_EQ(ScriptCode(Call(added, u"Delete")), S_OK);
    // Tools and Empty were added and Tools was deleted, which leaves one; the refused second Tools
    // made no entry.
    EXPECT_EQ(Long(macros, u"Count"), 1);
    EXPECT_EQ(Put(added, u"Path", static_cast<const std::vector<VARIANT>&>(newPath)[0]), S_OK);
    EXPECT_EQ(ScriptCode(Call(added, u"Path")), HRESULT(E_UNEXPECTED));
}

} // namespace drawingtables_test
