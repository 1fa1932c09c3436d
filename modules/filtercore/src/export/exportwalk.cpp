// The export walk: spaces, layer orders, counting for the meter, drawing-wide values and the passes
// over the top-level graphics.
#include "exportimpl.h"
#include "dbutil/finitevalues.h"
#include "drawingpalette.h"
#include "filterentry.h"
#include "generator.h"
#include "geometry/holders.h"
#include "model/blockgr.h"
#include "model/hgraphic.h"

#include <tracelib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

using namespace exportimpl;

// Stores the words first and then throws, so this function does not return. Callers rely on that:
// they use a block pointer right after a null check that ends here. ExportDrawing catches the
// exception and returns its code.
void exportimpl::RefuseDrawing(const std::string& why) {
    FilterSetFailureWords(FILTER_ERR_FORMAT, CString(("the drawing cannot be exported: " + why).c_str()));
    throw new CExceptionKvw(FILTER_ERR_FORMAT);
}

namespace {

// Children counted below a block definition: every class but those the host keeps to itself.
constexpr DWORD kBlockCountMask = 4269680639u;
// A block the walk writes itself when viewports share the model space.
constexpr const char* kModelSpaceBlock = "$MODEL_SPACE";

// a + b for counts, held at a bound far below overflow.
int64_t AddCounts(int64_t a, int64_t b) {
    constexpr int64_t kMost = int64_t(1) << 60;
    // The bound is compared with a subtraction so that the sum itself cannot overflow. With a =
    // kMost - 1 and b = 5 the result is kMost, and a total that has reached the bound stays there.
    // Both counts must be non-negative and no larger than kMost.
    return a >= kMost - b ? kMost : a + b;
}

// Graphics of these kinds still add one to the meter's count, but neither their colours nor their
// children are looked at.
bool IsNeverExported(BYTE kind) {
    return kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_EED || kind == GRAPHIC_KIND_INTERNAL;
}

CRect3D ZeroRect() {
    return CRect3D();
}

} // namespace

namespace exportimpl {

// Joins the transform from outside with the graphic's own matrix, as transform times own. The
// graphic keeps its matrix, so that one is copied, while the product is a new matrix that the
// frame takes over. With neither present the frame stays empty.
CHMatrix FrameOf(const CHMatrix& transform, GraphicStruct* graphic) {
    const MatrixStruct* own = GraphicGetMatrix(graphic);
    CHMatrix frame;
    if (!own)
        frame = transform;
    else if (transform.IsEmpty())
        frame.AssignCopy(own);
    else
        frame.Attach(MatrixMatrixMultiplyEx(transform.GetHandle(), own));
    return frame;
}

// Sorts the children of a parent into one pass per layer order, reading the child list once
// instead of once per pass. The orders must be ascending and without duplicates, because each
// layer's order is found by binary search and its index becomes the pass number.
ChildPasses::ChildPasses(GraphicStruct* parent, DWORD mask, DrawingStruct* drawing, const std::vector<WORD>& orders)
    : m_starts(orders.size() + 1, 0) {
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(parent, &position, 0, mask); child;
         child = GraphicNext(parent, &position, 0, mask)) {
        const TableEntry layer = GraphicGetLayer(child);
        int pass = kEveryPass;
        // A child without a layer belongs to every pass. One whose layer has an order missing from
        // the list gets kNoPass, and Next does not return it.
        if (layer != 0) {
            const WORD order = LayerGetOrder(drawing, layer);
            const auto at = std::lower_bound(orders.begin(), orders.end(), order);
            pass = at != orders.end() && *at == order ? static_cast<int>(at - orders.begin()) : kNoPass;
        }
        m_children.emplace_back(child, pass);
        // Counting one slot higher lets the running sum below turn counts into start positions.
        // Passes 0, 1, 0 give {0, 2, 1}, then {0, 2, 3}: pass 0 fills places 0 and 1, pass 1 place
        // 2.
        if (pass >= 0) ++m_starts[static_cast<size_t>(pass) + 1];
    }
    // With a single order, or no children, the child order is already the answer, and Next reads
    // m_children directly without the sorted lists.
    m_onePass = orders.size() == 1 || m_children.empty();
    if (m_onePass) return;
    // The children of each pass in child order (a counting sort), and the unlayered ones.
    for (size_t i = 1; i < m_starts.size(); ++i)
        m_starts[i] += m_starts[i - 1];
    m_byPass.resize(static_cast<size_t>(m_starts.back()));
    // A copy of the starts serves as the write positions, since Next still needs m_starts
    // unchanged to find where each pass ends.
    std::vector<int> fill(m_starts.begin(), m_starts.end() - 1);
    for (size_t i = 0; i < m_children.size(); ++i) {
        const int pass = m_children[i].second;
        if (pass >= 0)
            m_byPass[static_cast<size_t>(fill[static_cast<size_t>(pass)]++)] = static_cast<int>(i);
        else if (pass == kEveryPass)
            m_everyPass.push_back(static_cast<int>(i));
    }
}

// Hands out the next child, pass after pass, and null at the end. With two orders, a child that
// belongs to every pass is returned twice, once in each pass.
GraphicStruct* ChildPasses::Next() {
    if (m_onePass) {
        while (m_next < m_children.size()) {
            const auto& [child, pass] = m_children[m_next++];
            if (pass != kNoPass) return child;
        }
        return nullptr;
    }
    // m_next runs on across passes because their children lie one after another in m_byPass,
    // whereas m_nextEvery goes back to the start for each pass. All positions are members, so the
    // next call resumes inside the same pass.
    for (; m_pass + 1 < m_starts.size(); ++m_pass, m_nextEvery = 0) {
        const size_t end = static_cast<size_t>(m_starts[m_pass + 1]);
        if (m_next == end && m_nextEvery == m_everyPass.size()) continue;
        // Merges the pass's own children with the unlayered ones by child index, which keeps the
        // drawing order within a pass. Own children 0 and 2 with unlayered child 1 come out as 0,
        // 1, 2.
        const bool bucket = m_nextEvery == m_everyPass.size() || (m_next != end && m_byPass[m_next] < m_everyPass[m_nextEvery]);
        const int index = bucket ? m_byPass[m_next++] : m_everyPass[m_nextEvery++];
        return m_children[static_cast<size_t>(index)].first;
    }
    return nullptr;
}

CString InfoStringOf(GraphicStruct* graphic) {
    CString info;
    const int length = GraphicGetInfoString(graphic, nullptr, 0, 0);
    // A length of zero or less leaves the result an empty string. Otherwise the buffer has one
    // byte more than the length, for the terminating zero.
    if (length >= 1) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        GraphicGetInfoString(graphic, buffer.data(), length + 1, 0);
        info = buffer.data();
    }
    return info;
}

} // namespace exportimpl

CExport::CExport(AppStruct* app, GraphicStruct*, DrawingStruct* drawing, CHMatrix transform, DWORD selectionMask,
                 const char* title)
    : CFilter(app, drawing, title), m_transform(std::move(transform)), m_selectionMask(selectionMask),
      m_blockMap(10), m_graphicMap(10), m_layerOrders(10) {
    std::memset(m_materialName, 0, sizeof m_materialName);
    // The values of layer "0" are fetched once. WalkRoot passes them as the starting layer, colour
    // and line style to the context of each top-level graphic.
    m_layer0 = LayerGetID(drawing, "0");
    m_layer0Color = LayerGetColor(drawing, m_layer0);
    m_layer0LineStyle = LayerGetType(drawing, m_layer0);
}

CExport::~CExport() {
    ReleaseOutlines();
}

// ---- default hooks --------------------------------------------------------------------------------

int CExport::ExportWidePolyline(const CParserContext&) {
    return 0;
}
int CExport::ExportLinearDim(const CParserContext&) {
    return 0;
}
int CExport::ExportAngularDim(const CParserContext&) {
    return 0;
}
int CExport::ExportRadiusDim(const CParserContext&) {
    return 0;
}
int CExport::ExportDiameterDim(const CParserContext&) {
    return 0;
}
int CExport::ExportDatumDim(const CParserContext&) {
    return 0;
}
int CExport::ExportLeaderDim(const CParserContext&) {
    return 0;
}
int CExport::ExportDoubleLine(const CParserContext&) {
    return 0;
}
int CExport::ExportLoftGraphic(const CParserContext&) {
    return 0;
}
int CExport::ExportSpinGraphic(const CParserContext&) {
    return 0;
}
// Walk skips a print space when this returns 0, so with this default no print space is written. A
// writer that wants them overrides it and returns something else.
int CExport::BeginPrintSpace(LONG) {
    return 0;
}
int CExport::Reserved21() {
    return 60;
}

// ---- the walk -------------------------------------------------------------------------------------

int CExport::ExportDrawing() {
    // Runs the walk and turns whatever it throws into a return code; 0 means the export succeeded.
    // The MFC exceptions are thrown as pointers and have to be deleted here. CMemoryException is
    // caught before its base CException, or running out of memory would be reported as a format
    // error.
    int result = 0;
    // The drawing stays as it is while it is measured and walked: its large graphics are looked at once.
    CFiniteValuesScope finiteValues({GetModelRoot(), GetPaperRoot()});
    try {
        Walk();
    } catch (CExceptionKvw* e) {
        result = e->GetCode();
        e->Delete();
    } catch (CMemoryException* e) {
        result = FILTER_ERR_MEMORY;
        e->Delete();
    } catch (CException* e) {
        result = FILTER_ERR_FORMAT;
        e->Delete();
    } catch (const std::bad_alloc&) {
        result = FILTER_ERR_MEMORY;
    } catch (...) {
        result = FILTER_ERR_FORMAT;
    }
    // This state is cleared after a failure as well as after success. The caches are keyed by
    // graphics of this run, and an exception may have left the path and the viewport flags half
    // way, which would mislead the next export.
    ReleaseOutlines();
    m_flatness.clear();
    m_insertPath.clear();
    m_nesting = 0;
    m_countingViewport = 0;
    m_insideViewport = 0;
    return result;
}

// Measures first and writes afterwards. Layer orders, counts, the limit on spelled-out graphics,
// extents and paper are all settled before BeginExport. The roots are then written, and EndExport
// is reached only if the checks on the result do not throw.
void CExport::Walk() {
    CGenerator* generator = GetGenerator();
    CSupport* support = GetSupport();
    const bool model = support->ExportModelSpace() != 0;
    const bool active = support->ExportActiveSpace() != 0;
    const bool modelIsActive = DrawingGetSpaceMode(GetDrawing()) != 0;
    GraphicStruct* activeRoot = modelIsActive ? GetModelRoot() : GetPaperRoot();
    m_leftOutNonFinite = 0;
    m_takenLeaves = 0;
    m_made = 0;
    m_leftOutHiddenLayers = 0;
    m_leftOutTexts = 0;
    m_leftOutNothingMade = 0;
    m_leftOutFacets = 0;
    m_insideLeaf = false;
    // Words of an earlier export's refusal are no words of this one.
    FilterSetFailureWords(0, CString());

    CollectLayerOrders();
    // Layer 0's colour is the default handed to top-level graphics, so the palette needs it even
    // if no graphic names it.
    if (CDrawingPalette* palette = generator->GetPalette()) palette->AddColor(static_cast<COLORREF>(m_layer0Color));

    // Counting, which also collects the writer's colours.
    m_blockCounts.clear();
    // CountGraphic collects colours along the way, and its viewport branch may set
    // m_modelSpaceBlock. The count must therefore run before the writing part, even if nobody
    // looks at the meter.
    int64_t total = CountBlockGraphics();
    HostPosition position = 0;
    // Model space is left out only when the active space alone is asked for. Asking for neither
    // takes model space here, and the print spaces are then written after it.
    if (model || !active) {
        for (GraphicStruct* g = GraphicFirst(GetModelRoot(), &position, 0, m_selectionMask); g;
             g = GraphicNext(GetModelRoot(), &position, 0, m_selectionMask))
            m_modelSpaceCount = AddCounts(m_modelSpaceCount, CountGraphic(g, 1));
    }
    if (active || !model) {
        position = 0;
        for (GraphicStruct* g = GraphicFirst(activeRoot, &position, 0, m_selectionMask); g;
             g = GraphicNext(activeRoot, &position, 0, m_selectionMask))
            m_activeSpaceCount = AddCounts(m_activeSpaceCount, CountGraphic(g, 1));
    }
    total = AddCounts(total, AddCounts(model || !active ? m_modelSpaceCount : 0, active || !model ? m_activeSpaceCount : 0));
    // The total is 64 bits wide and the meter takes a UINT, so a larger count is cut to UINT_MAX
    // instead of wrapping round to a small number.
    GetMeter()->Start(static_cast<UINT>(std::min<int64_t>(total, UINT_MAX)), nullptr);

    // What the spaces the walk writes spell out: a drawing that would spell out more than an export
    // writes is refused, with the count, before anything is written.
    m_blockSpelledOut.clear();
    // -1 marks the model space as not yet reckoned for viewports; 0 is a valid result for an empty
    // one.
    m_viewportSpelledOut = -1;
    int64_t spelled = 0;
    // The same roots are reckoned that are written further down. Passing false leaves the graphics
    // standing directly in a space out of the sum, so just what inserts and viewports bring in
    // counts towards the limit.
    if (model || !active) spelled = AddCounts(spelled, SpelledOut(GetModelRoot(), m_selectionMask, false));
    if (active) {
        spelled = AddCounts(spelled, SpelledOut(activeRoot, m_selectionMask, false));
    } else if (!model) {
        DrawingStruct* drawing = GetDrawing();
        for (LONG space = DrawingGetFirstPrintSpaceInPrintOrder(drawing); space;
             space = DrawingGetNextPrintSpaceInPrintOrder(drawing, space))
            if (GraphicStruct* root = DrawingGetPrintSpaceGraphic(drawing, space))
                spelled = AddCounts(spelled, SpelledOut(root, m_selectionMask, false));
    }
    // Exactly the limit is still accepted. AddCounts stops at its bound instead of overflowing, so
    // a huge drawing cannot wrap round to a small sum and slip through.
    if (spelled > HOST_MAX_SPELLED_GRAPHICS)
        RefuseDrawing("its inserts spell out " + std::to_string(spelled) + " graphics, more than the " +
                      std::to_string(HOST_MAX_SPELLED_GRAPHICS) + " an export writes");

    // Extents.
    CRect3D extents;
    if (model) {
        GetGraphicExtents(extents, GetModelRoot());
    } else {
        GetGraphicExtents(extents, activeRoot);
        if (modelIsActive) {
            CHMatrix view = ActiveSpaceTransform();
            CHExtents box(extents.GetCorner1(), extents.GetCorner2());
            ExtentsTransform(box.GetHandle(), view.GetHandle());
            ExtentsStruct* e = box.GetHandle();
            extents.SetCorner1(CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)));
            extents.SetCorner2(CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)));
        }
    }
    generator->SetDrawingExtents(extents);
    SetUpPaper();

    generator->BeginExport();

    // Set by CountViewport during counting, when a writer that shares viewport content meets a
    // viewport it cannot write as such. Model space is then written once as a block, ahead of the
    // spaces.
    if (m_modelSpaceBlock) {
        CRect3D rect;
        GetGraphicExtents(rect, GetModelRoot());
        CParserContext blockContext(GetModelRoot(), CHMatrix(), m_layer0, m_layer0Color, m_layer0Color,
                                    m_layer0LineStyle, rect, m_selectionMask, 1);
        CPropertyGr pen;
        GetPenProperties(pen, blockContext);
        CBlock3D block(CBrushedPropertyGr(pen, "", HOST_COLOR_PEN, 1));
        block.SetName(kModelSpaceBlock);
        block.SetExtents(rect);
        block.SetBasePoint(CVertex(0.0, 0.0, 0.0));
        generator->BeginBlock(block);
        position = 0;
        for (GraphicStruct* g = GraphicFirst(GetModelRoot(), &position, 0, m_selectionMask); g;
             g = GraphicNext(GetModelRoot(), &position, 0, m_selectionMask)) {
            // Inside the block, colours and line style start as by-block values, not as those of
            // layer 0 as in WalkRoot. Nothing is transformed here either, since the block holds
            // model space in its own coordinates.
            CParserContext context(g, CHMatrix(), m_layer0, HOST_COLOR_BYBLOCK, HOST_COLOR_BYBLOCK,
                                   HOST_LINESTYLE_BYBLOCK, ZeroRect(), 1, 1);
            ExportGraphic(context);
        }
        generator->EndBlock(block);
    }

    if (model || !active) WalkRoot(GetModelRoot(), m_transform, true);
    if (active) {
        WalkRoot(activeRoot, ActiveSpaceTransform(), true);
    } else if (!model) {
        DrawingStruct* drawing = GetDrawing();
        for (LONG space = DrawingGetFirstPrintSpaceInPrintOrder(drawing); space;
             space = DrawingGetNextPrintSpaceInPrintOrder(drawing, space)) {
            GraphicStruct* root = DrawingGetPrintSpaceGraphic(drawing, space);
            // BeginPrintSpace is asked before the root is tested, so the writer hears of a space
            // without graphics too. A space that passes is written with no transform and in plain
            // child order.
            if (!BeginPrintSpace(space) || !root) continue;
            WalkRoot(root, CHMatrix(), false);
        }
    }

    // A drawing whose every graphic was left out for a number that is no finite number gives a file
    // of none of them: that is no export.
    if (m_leftOutNonFinite > 0 && m_takenLeaves == 0) {
        CString words;
        words.Format("Nothing to write: every graphic holds a number that is no finite number (%lld left out)",
                     static_cast<long long>(m_leftOutNonFinite));
        FilterSetFailureWords(FILTER_ERR_VALUE, words);
        throw new CExceptionKvw(FILTER_ERR_VALUE);
    }
    // A writer that counts what it makes and made nothing would write a file that holds nothing: that
    // is no export. The file is not written, and an existing one stays as it was.
    if (m_countsMade && m_refusesNothingMade && m_made == 0) {
        CString words;
        if (m_takenLeaves > 0) {
            words.Format("Nothing to export: the file would hold nothing of the %lld %s taken (a facet without "
                         "area gives nothing)",
                         static_cast<long long>(m_takenLeaves), m_takenLeaves == 1 ? "graphic" : "graphics");
        } else {
            // The reasons are put in brackets, separated by semicolons. Without any, the sentence
            // stands alone and says that the drawing is empty.
            const std::vector<std::string> leftOut = LeftOut();
            std::string text = "Nothing to export: the drawing holds no graphic to export";
            for (size_t i = 0; i < leftOut.size(); ++i)
                text += (i > 0 ? "; " : " (") + leftOut[i];
            if (!leftOut.empty()) text += ")";
            words = text.c_str();
        }
        FilterSetFailureWords(FILTER_ERR_VALUE, words);
        throw new CExceptionKvw(FILTER_ERR_VALUE);
    }
    // An exception from the checks above skips this call, so the writer does not finish a refused
    // file. The notices follow only after a finished export.
    generator->EndExport();
    TellLeftOut();
}

// Gives one phrase for each counter that is not zero, in the singular for a count of 1. The
// refusal text in Walk and the notices of TellLeftOut both use it, so their wording agrees. An
// empty result means nothing was left out.
std::vector<std::string> CExport::LeftOut() const {
    std::vector<std::string> out;
    if (m_leftOutNonFinite > 0)
        out.push_back(std::to_string(m_leftOutNonFinite) +
                      (m_leftOutNonFinite == 1 ? " graphic" : " graphics") +
                      " with a number that is no finite number left out");
    if (m_leftOutHiddenLayers > 0)
        out.push_back(std::to_string(m_leftOutHiddenLayers) +
                      (m_leftOutHiddenLayers == 1 ? " graphic on a hidden layer" : " graphics on hidden layers") +
                      " left out");
    if (m_leftOutTexts > 0)
        out.push_back(std::to_string(m_leftOutTexts) + (m_leftOutTexts == 1 ? " text" : " texts") +
                      " left out: the format holds no text");
    if (m_leftOutNothingMade > 0)
        out.push_back(std::to_string(m_leftOutNothingMade) +
                      (m_leftOutNothingMade == 1 ? " graphic left out: the format holds nothing of it"
                                                 : " graphics left out: the format holds nothing of them"));
    if (m_leftOutFacets > 0)
        out.push_back(std::to_string(m_leftOutFacets) + (m_leftOutFacets == 1 ? " facet" : " facets") +
                      " of fewer than three corners, or with a corner on no vertex, left out");
    return out;
}

void CExport::TellLeftOut() {
    // Each notice starts with the meter's title and a colon; with an empty title it stands without
    // a prefix.
    const CString& file = GetMeter()->GetTitle();
    const std::string prefix = file.IsEmpty() ? std::string() : std::string(file.GetString()) + ": ";
    for (const std::string& told : LeftOut())
        HostNotice(prefix + told);
}

// Builds the ascending list of distinct layer orders by insertion. Layers with orders 5, 1, 5, 3
// give 1, 3, 5.
void CExport::CollectLayerOrders() {
    m_layerOrders.RemoveAll();
    TableStruct* layers = GetLayerTable();
    HostPosition position = 0;
    for (TableEntry layer = TableEntryFirst(layers, &position); layer; layer = TableEntryNext(layers, &position)) {
        const WORD order = LayerGetOrder(GetDrawing(), layer);
        POSITION at = m_layerOrders.GetHeadPosition();
        bool placed = false;
        while (at) {
            // GetNext moves the position on, so the place of the value being compared is kept for
            // InsertBefore. Without it the new order would land after the larger value.
            POSITION here = at;
            const WORD value = m_layerOrders.GetNext(at);
            if (value == order) {
                placed = true;
                break;
            }
            if (value > order) {
                m_layerOrders.InsertBefore(here, order);
                placed = true;
                break;
            }
        }
        if (!placed) m_layerOrders.AddTail(order);
    }
    // The same list as a vector, which can be searched by halves and indexed by pass number.
    m_orders.clear();
    for (POSITION at = m_layerOrders.GetHeadPosition(); at;)
        m_orders.push_back(m_layerOrders.GetNext(at));
}

// Exports the children of one root, each with a fresh context that carries the transform and the
// defaults of layer 0. The layer passes are used only if byOrder is set and the writer does not
// ignore layer order.
void CExport::WalkRoot(GraphicStruct* root, const CHMatrix& transform, bool byOrder) {
    const bool passes = byOrder && !GetSupport()->IgnoreLayerOrder();
    auto exportOne = [&](GraphicStruct* g) {
        CParserContext context(g, transform, m_layer0, m_layer0Color, m_layer0Color, m_layer0LineStyle,
                               ZeroRect(), 1, 1);
        ExportGraphic(context);
    };
    if (byOrder) {
        ForEachChildByOrder(root, m_selectionMask, passes, exportOne);
        return;
    }
    HostPosition position = 0;
    for (GraphicStruct* g = GraphicFirst(root, &position, 0, m_selectionMask); g;
         g = GraphicNext(root, &position, 0, m_selectionMask))
        exportOne(g);
}

bool CExport::IsFlat(GraphicStruct* graphic) {
    // One lookup both finds a remembered answer and makes room for a new one, so GraphicIs2D runs
    // once per graphic. The cache assumes that the drawing does not change during the export, and
    // ExportDrawing clears it afterwards.
    const auto [at, added] = m_flatness.try_emplace(HostHandleToI4(graphic), false);
    if (added) at->second = GraphicIs2D(graphic) != 0;
    return at->second;
}

CHMatrix CExport::ActiveSpaceTransform() {
    // With a paper space active there is no view to apply, and the export's own transform is the
    // whole answer. With model space active the viewport's matrix is multiplied in front of it.
    if (!DrawingGetSpaceMode(GetDrawing())) return m_transform;
    CHMatrix transform;
    if (ViewportStruct* viewport = DrawingGetActiveViewport(GetDrawing(), 0))
        if (MatrixStruct* view = ViewportGetMatrix(viewport))
            transform.Attach(MatrixMatrixMultiplyEx(view, m_transform.GetHandle()));
    return transform;
}

// ---- counting -----------------------------------------------------------------------------------

int64_t CExport::CountBlockGraphics() {
    // Without block support there are no block definitions to write. What the blocks hold is then
    // counted through the inserts that use them.
    if (!GetSupport()->SupportsBlocks()) return 0;
    int64_t total = 0;
    TableStruct* blocks = GetBlocks();
    HostPosition position = 0;
    for (TableEntry block = TableEntryFirst(blocks, &position); block; block = TableEntryNext(blocks, &position)) {
        GraphicStruct* root = BlockGetGraphic(blocks, block);
        if (!root) RefuseDrawing("a block of its table holds no graphics");
        char name[kNameBuffer] = "";
        TableEntryGetName(blocks, block, name, kNameChars);
        // The model space block is passed over because its content is counted through the
        // viewports that show it.
        if (std::strcmp(name, kModelSpaceBlock) != 0) total = AddCounts(total, CountGraphic(root, kBlockCountMask));
    }
    return total;
}

// The transforms a count would carry down do not change it, so counting leaves them out; nor does the
// place of an insert, so a block is counted (and its colours collected) once.
int64_t CExport::CountGraphic(GraphicStruct* graphic, DWORD mask) {
    // Counts a graphic and everything below it for the meter, collecting colours on the way. The
    // graphic itself is always one. The mask selects its direct children, while deeper levels are
    // counted with mask 1.
    const NestingLevel level(m_nesting);
    int64_t count = 1;
    const BYTE kind = GraphicRecKind(graphic);
    if (IsNeverExported(kind)) return count;
    CollectGraphicColors(graphic);
    HostPosition position = 0;
    if (kind == GRAPHIC_KIND_INSERT) {
        GraphicStruct* block = BlockGetGraphic(GetBlocks(), InsertGetBlockID(graphic));
        if (!block) RefuseDrawing("an insert names a block the drawing does not hold");
        char name[kNameBuffer] = "";
        TableEntryGetName(GetBlocks(), InsertGetBlockID(graphic), name, kNameChars);
        // The content of an insert is followed unless it is the shared model space block of a
        // writer that supports blocks.
        if (!(GetSupport()->SupportsBlocks() && std::strcmp(name, kModelSpaceBlock) == 0)) {
            InsertPathEntry entry(m_insertPath, block);
            // The mask is part of the key because the same block gives different counts under
            // different masks. A second insert of the block finds its entry and adds the stored
            // number without going down again.
            const auto [at, added] = m_blockCounts.try_emplace({block, mask}, 0);
            int64_t inside = at->second;
            if (added) {
                inside = CountGraphic(block, mask);
                // The result is stored by key and not through the iterator, since the recursion
                // may have added other blocks to the map in the meantime.
                m_blockCounts[{block, mask}] = inside;
            }
            count = AddCounts(count, inside);
        }
        if (!GetSupport()->KeepAttributes())
            for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, mask); c;
                 c = GraphicNext(graphic, &position, 0, mask))
                count = AddCounts(count, CountGraphic(c, mask));
    } else if (kind == GRAPHIC_KIND_VIEWPORT) {
        count = AddCounts(count, CountViewport(graphic, mask));
    }
    position = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, mask); c; c = GraphicNext(graphic, &position, 0, mask))
        count = AddCounts(count, CountGraphic(c, 1));
    return count;
}

int64_t CExport::CountViewport(GraphicStruct*, DWORD) {
    // A writer with viewports of its own does not repeat model space, so a viewport adds nothing
    // beyond itself.
    if (GetSupport()->SupportsViewports()) return 0;
    if (m_modelSpaceCount == 0) {
        // A viewport inside the model space it shows would count that space without end.
        if (m_countingViewport) RefuseDrawing("a viewport in model space shows the model space it stands in");
        // The flag is up while model space is being counted, so a viewport found in there is
        // refused instead of recursing. The guard takes it down again, also after an exception.
        m_countingViewport = 1;
        ScopeExit done([this] { m_countingViewport = 0; });
        m_modelSpaceCount = CountGraphic(GetModelRoot(), 1);
    }
    // With shared content the first viewport brings in the model space and later ones add nothing.
    // For a model space count of 50, two viewports add 50 together when shared and 100 when not.
    if (m_modelSpaceBlock) return 0;
    if (GetSupport()->SharesViewportContent()) m_modelSpaceBlock = 1;
    return m_modelSpaceCount;
}

// Reckons how many graphics come out once inserts and viewports are replaced by their content.
// With counted set, the children themselves are included. A block of 3 lines gives 3; a block of
// 10 inserts of it gives 10 + 30 = 40.
int64_t CExport::SpelledOut(GraphicStruct* graphic, DWORD mask, bool counted) {
    const NestingLevel level(m_nesting);
    int64_t spelled = 0;
    HostPosition position = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, mask); c; c = GraphicNext(graphic, &position, 0, mask)) {
        if (counted) spelled = AddCounts(spelled, 1);
        const BYTE kind = GraphicRecKind(c);
        if (IsNeverExported(kind)) continue;
        if (kind == GRAPHIC_KIND_INSERT) {
            GraphicStruct* block = BlockGetGraphic(GetBlocks(), InsertGetBlockID(c));
            if (!block) RefuseDrawing("an insert names a block the drawing does not hold");
            char name[kNameBuffer] = "";
            TableEntryGetName(GetBlocks(), InsertGetBlockID(c), name, kNameChars);
            if (!(GetSupport()->SupportsBlocks() && std::strcmp(name, kModelSpaceBlock) == 0))
                spelled = AddCounts(spelled, SpelledOutByBlock(block));
        } else if (kind == GRAPHIC_KIND_VIEWPORT && !GetSupport()->SupportsViewports()) {
            // Each viewport shows model space again, unless the writer shares one copy of it.
            if (m_spellingViewport) RefuseDrawing("a viewport in model space shows the model space it stands in");
            // Model space is reckoned at the first viewport and the number reused. Writers that
            // share one copy add it that one time, others add it for each viewport.
            const bool first = m_viewportSpelledOut < 0;
            if (first) {
                m_spellingViewport = 1;
                ScopeExit done([this] { m_spellingViewport = 0; });
                m_viewportSpelledOut = SpelledOut(GetModelRoot(), 1, true);
            }
            if (first || !GetSupport()->SharesViewportContent())
                spelled = AddCounts(spelled, m_viewportSpelledOut);
        }
        // (A graphic without children takes no level of its own, as in the walk.)
        HostPosition inner = 0;
        // Goes down with counted unchanged, so the members of a group standing directly in a space
        // stay out of the sum like the group itself, while those within a block are included.
        if (GraphicFirst(c, &inner, 0, 1)) spelled = AddCounts(spelled, SpelledOut(c, 1, counted));
    }
    return spelled;
}

int64_t CExport::SpelledOutByBlock(GraphicStruct* block) {
    // The block goes on the insert path before the stored result is looked up, so the path is kept
    // in the same way whether or not the block has been reckoned before.
    const InsertPathEntry entry(m_insertPath, block);
    if (const auto at = m_blockSpelledOut.find(block); at != m_blockSpelledOut.end()) return at->second;
    const int64_t spelled = SpelledOut(block, 1, true);
    // Stored only once the whole block is reckoned, so no half-finished number can be read. Each
    // block is gone through once, which keeps deeply nested inserts cheap even when their total is
    // enormous.
    m_blockSpelledOut.emplace(block, spelled);
    return spelled;
}

void CExport::CollectGraphicColors(GraphicStruct* graphic) {
    CDrawingPalette* palette = GetGenerator()->GetPalette();
    if (!palette) return;
    for (LONG colour : {GraphicGetPenColor(graphic), GraphicGetBrushColor(graphic)}) {
        // A colour taken from the layer is replaced by the layer's actual colour, because the
        // palette has to hold what will be drawn. Other values are passed on as they are.
        if (colour == HOST_COLOR_BYLAYER) colour = LayerGetColor(GetDrawing(), GraphicGetLayer(graphic));
        palette->AddColor(static_cast<COLORREF>(colour));
    }
}

// ---- drawing-wide values ----------------------------------------------------------------------------

void CExport::GetGraphicExtents(CRect3D& rect, GraphicStruct* graphic) {
    CHExtents extents = CHExtents::FromFiniteGraphic(graphic);
    if (!m_transform.IsEmpty()) ExtentsTransform(extents.GetHandle(), m_transform.GetHandle());
    ExtentsStruct* e = extents.GetHandle();
    // Extents still marked dirty hold no usable box, as nothing gave them one. The unit square
    // from (0, 0) to (1, 1) takes their place, so later scaling has a size other than zero to work
    // with.
    if (ExtentsGetDirty(e)) {
        rect.SetCorner1(CVertex(0.0, 0.0, 0.0));
        rect.SetCorner2(CVertex(1.0, 1.0, 0.0));
        return;
    }
    rect.SetCorner1(CVertex(ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e)));
    rect.SetCorner2(CVertex(ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)));
}

// Passes unit factor, paper size, fit scale and origin to the generator. Walk calls it before
// BeginExport, so the writer knows them when it starts the file.
void CExport::SetUpPaper() {
    CGenerator* generator = GetGenerator();
    TableStruct* variables = DrawingGetTableEx(GetDrawing(), DRAWING_TABLE_VARIABLES);
    char unit[256] = "";
    TableGetStringVar(variables, DRAWING_VAR_UNIT_NAME, unit, 255);
    generator->SetUnitFactor(UnitToInches(unit));
    ResetWidthFactor();
    CHVertex p1(0.0, 0.0, 0.0), p2(0.0, 0.0, 0.0);
    TableGetVertexVar(variables, DRAWING_VAR_PAGE_MIN, p1.GetHandle());
    TableGetVertexVar(variables, DRAWING_VAR_PAGE_MAX, p2.GetHandle());
    const CVertex first(p1.GetHandle()), second(p2.GetHandle());
    const double dx = second.GetX() - first.GetX(), dy = second.GetY() - first.GetY();
    LONG width = 0, height = 0;
    DrawingGetPaperSize(GetDrawing(), &width, &height);
    // Paper sizes are divided by 254, so a width of 2540 gives 10.
    const double paperWidth = width / 254.0, paperHeight = height / 254.0;
    generator->SetPaperSize(paperWidth, paperHeight);
    // The smaller ratio makes the page fit in both directions: paper of 10 by 8 and a page of 100
    // by 40 give min(0.1, 0.2) = 0.1. A page without width or height would divide by zero and gets
    // 1.
    const double fit = dx == 0.0 || dy == 0.0 ? 1.0 : std::min(paperWidth / dx, paperHeight / dy);
    // Pen widths are divided by the scale: a paper of no size (or a page that is no number) fits at 1.
    generator->SetFitScale(std::isfinite(fit) && fit != 0.0 ? fit : 1.0);
    // Moves the first page corner to zero: a corner at (20, 5) gives the origin (-20, -5).
    generator->SetOrigin(CVertex(-first.GetX(), -first.GetY(), 0.0));
}

double CExport::UnitToInches(const char* unit) {
    return GetMetrics().ConversionFactor(unit, "in");
}
