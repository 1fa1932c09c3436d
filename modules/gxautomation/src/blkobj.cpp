// The Blocks collection and Block: a drawing's blocks, their graphics, base points and external
// references, and the block list's notification of the host.
#include "blkobj.h"

#include "application.h"
#include "editscope.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "vrtobj.h"

#include <appapi.h>
#include <coredb/blocks.h>
#include <coredb/drawingdb.h>
#include <coredb/geometry.h>
#include <coredb/vertices.h>

#include <cfloat>
#include <string>

namespace {

// Gives automation callers a drawing's blocks through thin objects over the host's block table.
// The collection works on the table itself, while a Block has only an ID and asks for its table
// anew, through Lookup, BlockGraphic or HostDrawing, which give a failure or null when there is
// none. A block made of a graphic is left to the Graphics collection the graphic lies in; one made
// of a file is built here, first as a table entry and then filled. AddXRef and Delete change the
// block list within a DrawingEdit and tell the host through NotifyBlocksChanged.
const HRESULT kHandleFailure = HRESULT(0x80070006); // E_HANDLE: the referenced file is missing

// What IsBlockInUse passes through the walk's untyped data pointer; FindInsertOf casts it back, so
// the two must agree on this type.
struct BlockUse {
    TableEntry block;
};

// The walk's callback: it stops at the first live insert of the block, and that stop is what
// IsBlockInUse sees as a nonzero result.
int FindInsertOf(GraphicStruct* graphic, void* data) {
    const auto* use = static_cast<const BlockUse*>(data);
    // A deleted graphic (kept only for undo) uses nothing, nor does what it holds.
    if (!(GraphicRecFlags(graphic) & GRAPHIC_FLAG_NORMAL)) return GRAPHIC_WALK_SKIP;
    if (GraphicRecKind(graphic) == GRAPHIC_KIND_INSERT && InsertGetBlockID(graphic) == use->block)
        return GRAPHIC_WALK_STOP;
    return GRAPHIC_WALK_CONTINUE;
}

// The centre of two bounds; 0 when both are a mark of no value (the host's empty extents, or the
// largest double).
double Centre(double a, double b) {
    // Without this test two DBL_MAX bounds would add up to infinity. Bounds of 2 and 10 give 6.
    const auto empty = [](double v) { return v == EXTENTS_EMPTY_VALUE || v == DBL_MAX; };
    return empty(a) && empty(b) ? 0.0 : (a + b) / 2.0;
}

} // namespace

namespace gxauto {

// Only the active drawing's changes are passed on; a null drawing or a change in a background
// drawing notifies nobody. The custom interface comes with a reference, which is released on
// either path.
void NotifyBlocksChanged(DrawingStruct* drawing) {
    AppStruct* app = AppGetCurrentApp();
    IHostCustomApplication* custom = AppGetCustomInterface(app);
    if (!custom) return;
    if (drawing && AppRecActiveDrawing(app) == drawing) custom->BlocksChanged();
    custom->Release();
}

// The base point is copied into a new vertex, which the Vertex object owns.
HRESULT BlockAnchor(TableStruct* table, TableEntry block, IVertex** out) {
    // Until a Vertex object has taken the vertex over, it belongs to this function, so both
    // failure exits dispose of it.
    VertexStruct* vertex = VertexNewEx();
    if (!vertex || !BlockGetBasePoint(table, block, vertex)) {
        VertexDispose(&vertex);
        return Bare(E_FAIL);
    }
    IDispatch* object = nullptr;
    HRESULT hr = VertexDispatchFromHost(vertex, &object, TRUE, nullptr);
    if (FAILED(hr) || !object) {
        VertexDispose(&vertex);
        return FAILED(hr) ? hr : Bare(E_FAIL);
    }
    // The object arrives without a reference for this function. The temporary one keeps it alive
    // over QueryInterface, whose own reference goes to the caller.
    object->AddRef();
    hr = object->QueryInterface(IID_IVertex, reinterpret_cast<void**>(out));
    object->Release(); // the caller's reference remains, or the object goes with its vertex
    return hr;
}

// The walk covers the whole drawing and ends early at a match, so the cost is highest for a block
// that nothing uses.
bool IsBlockInUse(DrawingStruct* drawing, TableEntry block) {
    BlockUse use{block};
    return DrawingGraphicWalk(drawing, FindInsertOf, 1, int(GRAPHIC_CHILD_LISTED), 102, &use) != 0;
}

} // namespace gxauto

// ---- Blocks ----------------------------------------------------------------------------------------------

HRESULT CreateBlocksObject(IDrawing* owner, Blocks** out) {
    return CreateTableCollection<CBlocksObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, BlocksFromDrawing), out);
}

// A block of the graphic given (copied, or moved with CopyGraphic False), made by the Graphics
// collection the graphic lies in. A value passed in `Insert` is cleared, not left behind.
STDMETHODIMP CBlocksObject::Add(BSTR Name, IGraphic* Graphic, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                                VARIANT* CopyGraphic, VARIANT* InsertBlock, VARIANT* Insert, Block** pVal) {
    if (!Graphic) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    // The clearing comes after the two checks above, so a call refused by them leaves the caller's
    // Insert value as it was. Unlike in AddXRef, pVal may be null here.
    if (Insert) VariantClear(Insert);
    if (pVal) *pVal = nullptr;
    if (!Name) return gxauto::Bare(E_INVALIDARG);
    LONG handle = 0;
    HRESULT hr = Graphic->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    // The automation handle is a 32-bit number, which has to be turned back into the host's
    // pointer before the graphic can be used.
    auto* graphic = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    // The graphic must lie among the graphics of this collection's drawing.
    GraphicStruct* parent = graphic ? GraphicRecParent(graphic) : nullptr;
    if (!parent || GraphicGetDrawing(graphic) != TableGetOwner(m_table))
        return gxauto::Said(Err_Report_InvalidArg(CLSID_XDrawing, __LINE__, __FILE__),
                            "Graphic lies among no graphics of the drawing.");
    IDispatch* holder = nullptr; // no reference
    CComPtr<IGraphic> owner;
    CComPtr<Graphics> graphics;
    // The way to the collection goes through the parent: its Graphic object first, then that
    // object's Graphics, which holds the graphic as one of its children.
    hr = GraphicDispatchFromHost(parent, &holder, TRUE, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = holder ? holder->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&owner)) : E_FAIL;
    if (SUCCEEDED(hr)) hr = owner->get_Graphics(&graphics);
    if (SUCCEEDED(hr) && !graphics) hr = E_FAIL;
    if (FAILED(hr)) return hr;
    // The cast is unchecked: MakeBlock is no member of the Graphics interface, so get_Graphics
    // must have given this module's own CGraphicsObject.
    return static_cast<CGraphicsObject*>(graphics.p)
        ->MakeBlock(Name, graphic, XRef, YRef, ZRef, CopyGraphic, InsertBlock, Insert, pVal);
}

// Makes the block in a fixed order: settle name and path, create the graphic, enter it in the
// table, read the file into it, then measure it for the base and reference points. The arguments
// are checked before the edit opens, so a refused name or path leaves the drawing unchanged.
STDMETHODIMP CBlocksObject::AddXRef(BSTR Name, BSTR Path, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, Block** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!Path) return gxauto::Bare(E_INVALIDARG);
    // A reference coordinate not given keeps the mark.
    double reference[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(m_table));
    if (!drawing) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText named(Name);
    if (const HRESULT refused = named.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    std::string name = named.str();
    // An empty name asks for a generated one. The length of 260 leaves the last byte of the zeroed
    // buffer as terminator.
    if (name.empty()) {
        char unique[261] = {};
        DrawingGetUniqueBlockName(drawing, m_table, unique, 260, 0);
        name = unique;
    }
    // Generated names pass this test too, and it must come before CreateXRef, which already takes
    // the name.
    if (BlocksFindBlock(m_table, name.c_str()))
        return gxauto::Said(Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__),
                            "The drawing has a block named \"" + name + "\" already.");
    const gxauto::FileNameText file(Path);
    if (file.str().empty()) return gxauto::Bare(E_INVALIDARG);
    if (const HRESULT refused = file.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    std::string path = file.str();
    VARIANT* given[3] = {XRef, YRef, ZRef};
    // The results are ignored on purpose: a coordinate that gives no number stays DBL_MAX and is
    // replaced by the centre further down.
    for (int i = 0; i < 3; ++i)
        VarGetDouble(given[i], &reference[i], FALSE);
    GraphicStruct* graphic = nullptr;
    const gxauto::DrawingEdit edit(drawing); // the reference's block is one undo step
    if (!CreateXRef(&graphic, drawing, path.c_str(), name.c_str())) return gxauto::Bare(E_FAIL);
    const TableEntry id = BlocksAddBlock(m_table, name.c_str(), graphic);
    // No table entry holds the graphic yet, so it is disposed of directly. Once the entry exists,
    // the failure path below removes the block through the table instead.
    if (!id) {
        GraphicDispose(&graphic);
        return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    }
    // The referenced drawing fills the block, so that it can be measured; a file that cannot be read
    // is refused, and the block goes again.
    char message[512] = {};
    // The file is read by block name, so the entry must be in the table by now. The message buffer
    // starts empty and is quoted in the error when the read fails.
    if (!ReadXRef(name.c_str(), drawing, DrawingRecApp(drawing), path.data(), 0, 0, message, sizeof message, 0, 0,
                  0)) {
        BlockDispose(m_table, id);
        const std::string text = "the external reference " + name + " cannot be read: " + message;
        return GXError(CLSID_XDrawing, text.c_str(), IID_Blocks, gxauto::kOleBlank, __LINE__, __FILE__);
    }
    // Marked only after the read, and before the extents are asked for, so that they are taken
    // from the filled block.
    GraphicSetDirty(graphic, 1);
    const ExtentsStruct* extents = GraphicGetExtents(graphic, nullptr, nullptr, 1, 0, 1, 0);
    const double centre[3] = {Centre(ExtentsGetX1(extents), ExtentsGetX2(extents)),
                              Centre(ExtentsGetY1(extents), ExtentsGetY2(extents)),
                              Centre(ExtentsGetZ1(extents), ExtentsGetZ2(extents))};
    // The base point is the centre of the contents, whatever reference coordinates were given.
    // Contents from (0,0,0) to (10,4,0) give the base point (5,2,0).
    VertexStruct* vertex = VertexNewEx(centre[0], centre[1], centre[2]);
    if (!vertex) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    BlockSetBasePoint(m_table, id, vertex);
    // Each axis falls back on its own. With the centre (5,2,0) and only XRef given as 1, the
    // reference point becomes (1,2,0).
    for (int i = 0; i < 3; ++i)
        if (reference[i] == DBL_MAX) reference[i] = centre[i];
    // One vertex serves both points: it is overwritten here after BlockSetBasePoint and disposed
    // of at the end, which relies on neither setter holding on to it.
    VertexSet(vertex, reference[0], reference[1], reference[2]);
    GraphicSetReferencePoint(graphic, vertex);
    gxauto::NotifyBlocksChanged(drawing);
    const HRESULT hr = _ObjectFromID(LONG(id), pVal);
    VertexDispose(&vertex);
    return hr;
}

// ---- Block -----------------------------------------------------------------------------------------------

HRESULT CBlockObject::Lookup(TableStruct** table) const {
    *table = Table();
    // An ID of 0 stands for no entry. The table pointer is written even when the result is a
    // failure, so callers must go by the result.
    return m_id && *table ? S_OK : gxauto::Bare(E_FAIL);
}

// The graphic is null on every failure, including a table entry that has no graphic.
HRESULT CBlockObject::BlockGraphic(GraphicStruct** graphic) const {
    TableStruct* table = nullptr;
    *graphic = nullptr;
    const HRESULT hr = Lookup(&table);
    if (FAILED(hr)) return hr;
    *graphic = BlockGetGraphic(table, m_id);
    return *graphic ? S_OK : gxauto::Bare(E_FAIL);
}

// Tests the table only, not m_id; a member that needs the entry itself has to go through Lookup as
// well.
DrawingStruct* CBlockObject::HostDrawing() const {
    TableStruct* table = Table();
    return table ? static_cast<DrawingStruct*>(TableGetOwner(table)) : nullptr;
}

STDMETHODIMP CBlockObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    IDispatch* parent = nullptr;
    // The result is not tested here but handed on with the parent, so ParentDrawing deals with a
    // failed lookup too.
    const HRESULT hr = CollectionParent(&parent);
    return gxauto::ParentDrawing(parent, hr, pVal);
}

// The caller gets a copy of the base point. Moving that vertex does not move the block's base
// point; put_Anchor does.
STDMETHODIMP CBlockObject::get_Anchor(IVertex** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    TableStruct* table = nullptr;
    const HRESULT hr = Lookup(&table);
    if (FAILED(hr)) return hr;
    return gxauto::BlockAnchor(table, m_id, pVal);
}

STDMETHODIMP CBlockObject::put_Anchor(IVertex* value) {
    if (!value) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = value->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    TableStruct* table = nullptr;
    hr = Lookup(&table);
    if (FAILED(hr)) return hr;
    auto* vertex = static_cast<VertexStruct*>(I4ToHostHandle(handle));
    // A handle that yields no vertex leaves the base point alone, and the call still succeeds.
    if (vertex) BlockSetBasePoint(table, m_id, vertex);
    return S_OK;
}

// The children of the block graphic, through a Graphic that the Block owns: what is added to them
// joins the block.
STDMETHODIMP CBlockObject::get_Graphics(Graphics** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* block = nullptr;
    HRESULT hr = BlockGraphic(&block);
    if (FAILED(hr)) return hr;
    CApplicationObject* application = GetApplicationObject(FALSE);
    if (!application) return gxauto::Bare(E_FAIL);
    IGraphic* graphic = nullptr;
    // This Block is passed as the parent of the Graphic made for the block graphic, which ties the
    // children collection to the block and not to a drawing space.
    hr = application->_GDispatch(HostHandleToI4(block), static_cast<Block*>(this), &graphic, nullptr);
    if (FAILED(hr)) return hr;
    hr = graphic->get_Graphics(pVal);
    // The Graphic was needed only to reach its collection, so its reference is given back whether
    // or not get_Graphics succeeded.
    graphic->Release();
    return hr;
}

// Refused while an insert anywhere in the drawing shows the block.
STDMETHODIMP CBlockObject::Delete() {
    DrawingStruct* drawing = HostDrawing();
    if (!drawing) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    // Tested before the edit opens, so a refusal leaves no undo step. Inserts that are deleted but
    // kept for undo do not count as use.
    if (gxauto::IsBlockInUse(drawing, m_id)) return Err_Report_CanotDeleteObject(CLSID_XDrawing, __LINE__, __FILE__);
    {
        // One undo step, which brings the block back before the inserts deleted earlier.
        const gxauto::DrawingEdit edit(drawing);
        BlockDispose(BlocksFromDrawing(drawing), m_id);
    }
    // The inner scope has closed the edit by now, so the host hears of the deletion after the undo
    // step is complete.
    gxauto::NotifyBlocksChanged(drawing);
    return S_OK;
}

// The name is not read; the call only reports that the member is not provided.
STDMETHODIMP CBlockObject::Duplicate(BSTR, Block** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    return gxauto::NotProvided<Block*>(CLSID_XDrawing, pVal, nullptr);
}

STDMETHODIMP CBlockObject::get_XRef(ZEMO_BOOL* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = 0;
    GraphicStruct* block = nullptr;
    const HRESULT hr = BlockGraphic(&block);
    if (FAILED(hr)) return hr;
    *pVal = (GraphicRecFlags(block) & GRAPHIC_FLAG_XREF) ? -1 : 0;
    return S_OK;
}

STDMETHODIMP CBlockObject::get_XRefPath(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* block = nullptr;
    const HRESULT hr = BlockGraphic(&block);
    if (FAILED(hr)) return hr;
    // An ordinary block has no path, which is a failure and not an empty string; callers can ask
    // get_XRef first.
    if (!(GraphicRecFlags(block) & GRAPHIC_FLAG_XREF)) return gxauto::Bare(E_FAIL);
    char path[261] = {};
    GraphicBlockGetXRefPath(block, path, 260);
    *pVal = gxauto::FileNameToBstr(path);
    // An external reference without a convertible path gives an empty string, so a successful call
    // does not hand out null unless memory runs out.
    if (!*pVal) *pVal = SysAllocString(u"");
    return S_OK;
}

STDMETHODIMP CBlockObject::put_XRefPath(BSTR value) {
    if (!value) return gxauto::Bare(E_INVALIDARG);
    DrawingStruct* drawing = HostDrawing();
    GraphicStruct* block = nullptr;
    HRESULT hr = BlockGraphic(&block);
    if (FAILED(hr)) return hr;
    if (!(GraphicRecFlags(block) & GRAPHIC_FLAG_XREF)) return gxauto::Bare(E_FAIL);
    const gxauto::FileNameText file(value);
    if (FAILED(hr = file.Held(CLSID_XDrawing))) return hr;
    char name[256] = {};
    // The host's path setter finds the block by name, not by ID. Table() can be used directly
    // because BlockGraphic has just passed its Lookup.
    TableEntryGetName(Table(), m_id, name, sizeof name);
    hr = DWGXRefBlockSetPath(drawing, name, file.c_str());
    // Sent before the result is looked at, so the host is told after a failed change as well.
    gxauto::NotifyBlocksChanged(drawing);
    // Only the missing-file result is turned into an error with a text from the resources; other
    // results reach the caller unchanged.
    if (hr == kHandleFailure)
        return GXError(gxauto::ResourceInstance(), CLSID_XDrawing, 5216, IID_Block, gxauto::kOleBlank, __LINE__, __FILE__);
    return hr;
}

// Adds the definition through the block's own Graphics collection, so it becomes a child of the
// block graphic. The argument checks beyond pVal are left to that collection.
STDMETHODIMP CBlockObject::AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height,
                                                  VARIANT* Angle, VARIANT* Width, VARIANT* Offset,
                                                  VARIANT* Justification, VARIANT* AttFlags, VARIANT* Default,
                                                  VARIANT* Prompt, IGraphic** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    Graphics* graphics = nullptr;
    HRESULT hr = get_Graphics(&graphics);
    if (FAILED(hr)) return hr;
    hr = graphics->AddAttributeDefinition(Tag, X0, Y0, Z0, Height, Angle, Width, Offset, Justification, AttFlags,
                                          Default, Prompt, pVal);
    graphics->Release();
    return hr;
}
