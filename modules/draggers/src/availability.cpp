// The dragger base's availability test (may the tool act on the selection or the edit points?) and
// its picking through the host's pick functions.
#include "draggers/edbasedragger.h"
#include "draggers/tooltable.h"

#include <coredb/drawings.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/text.h>
#include <coredb/toolsupport.h>
#include <tracelib.h>

namespace {

// Request flags.
enum : DWORD {
    kReqNoEditState = 0x4,         // the drawing must have flag 0x10
    kReqEditPoints = 0x8,          // else the first edit-point graphic is the subject
    kReqMethodStrict = 0x10,       // a "any method" entry takes only graphics without a method
    kReqPlainDrawing = 0x20,       // the drawing has none of its flags 0x8, 0x10, 0x20
    kReqWorkPlane = 0x40,          // the whole chain must allow a work-plane change
    kReqHiddenToo = 0x80,          // graphics with flag 0x100000 count too
    kReqLocalTree = 0x1000,        // the tool's local tree must have flag 0x200 or 0x1000
    kReqConstraints = 0x2000,      // constraint editing and automatic constraints must be on
    kReqNotFlag10 = 0x4000,        // the drawing must not have flag 0x10
    kReqNotFlag20 = 0x8000,        // nor flag 0x20
    kReqNotEditPoints = 0x10000,   // nor be in edit-point mode
};
// Selection flags of the request that the test reads itself.
enum : DWORD {
    kSelAll = 0x4,          // the property flags hold every selection flag (else one of them)
    kSelUnmarked = 0x8,     // the graphic need not carry graphic flag 0x1
    kSelMethodless = 0x200, // a graphic with flag 0x200 need not have a regen method
};
// Graphic flags the test reads.
enum : DWORD {
    kGraphicMarked = 0x1,
    kGraphicNoOwner = 0x100,
    kGraphicNeedsMethod = 0x200,
    kGraphicHidden = 0x100000,
    kGraphicFlat = 0x10000000,
};

// The walk mask for a request that has selection flags. A request without them walks the subject
// with mask 1 instead.
constexpr DWORD kSelectionWalk = 0xFE7E27FF;

// The kind bits of a graphic that a request's kind mask is matched against.
DWORD KindMask(GraphicStruct* graphic) {
    // A kind outside the cases returns 0 at once, before the 0x8000 bit is considered, so
    // GraphicQualifies rejects it whatever the request's kind mask is.
    DWORD mask = 0;
    switch (GraphicRecKind(graphic)) {
    case 2: mask = 0x2; break;
    case 3: mask = 0x200; break;
    case 4: mask = 0x400; break;
    case 6: {
        const TextRecordStruct* text = GraphicRecTextRecord(graphic);
        // Only a text that is an attribute, has a text record and carries attribute flag 0x80
        // counts as 0x80. Other texts, a missing record included, count as 0x4.
        mask = GraphicTextIsAttribute(graphic) && text && (text->attributeFlags & 0x80) ? 0x80 : 0x4;
        break;
    }
    case 7: mask = 0x800; break;
    case 11: mask = 0x1; break;
    case 14: mask = 0x8; break;
    case 15: mask = 0x10; break;
    case 16: mask = 0x20; break;
    case 17: mask = 0x40; break;
    case 18: mask = 0x100; break;
    default: return 0;
    }
    // Every listed kind also gets 0x8000 unless the graphic is both flagged flat and of thickness
    // 0. A kind 3 graphic gives 0x200 when flat and 0x8200 otherwise, so a request mask of 0x8000
    // alone accepts it only in the second case.
    if (!((GraphicRecFlags(graphic) & kGraphicFlat) && GraphicGetThickness(graphic) == 0.0)) mask |= 0x8000;
    return mask;
}

// Walks the request's linked list of regen methods until one entry accepts the graphic. An empty
// list accepts nothing. An entry of 0 stands for any method, but under kReqMethodStrict it takes
// only graphics whose method is 0: with the single entry 0, a graphic of method 7 passes without
// the flag and fails with it.
bool MethodAllowed(GraphicStruct* graphic, const ToolAvailabilityRequest& request) {
    const LONG method = GraphicRecRegenID(graphic);
    for (const ToolRegenMethodEntry* e = request.regenMethods; e; e = e->next) {
        if (e->regenMethod != 0) {
            if (e->regenMethod == method) return true;
        } else if (method == 0 || !(request.requestFlags & kReqMethodStrict)) {
            return true;
        }
    }
    return false;
}

// Runs the tests for one graphic, each of which can only reject; the list of regen methods has the
// last word. With selection flags of 0 the marked flag and the property flags are not looked at.
bool GraphicQualifies(GraphicStruct* g, AppStruct* app, const ToolAvailabilityRequest& request) {
    const DWORD sel = request.selectionFlags;
    const DWORD flags = GraphicRecFlags(g);
    if (sel) {
        if (!(sel & kSelUnmarked) && !(flags & kGraphicMarked)) return false;
        const DWORD props = prGraphicGetFlags(g);
        // With 0x4 in sel the graphic must hold the whole set, otherwise one shared bit is enough.
        // For sel 0x6 the properties need both 0x4 and 0x2; for sel 0x3 either 0x1 or 0x2 will do.
        if ((sel & kSelAll) ? (props & sel) != sel : (props & sel) == 0) return false;
    }
    if (!(request.requestFlags & kReqHiddenToo) && (flags & kGraphicHidden)) return false;
    // The graphic's regen method has a veto here: an answer of 0 to the tool access request rules
    // the graphic out.
    if (RegenMethodRequest(app, g, kRegenRequestToolAccess, nullptr) == 0) return false;
    const DWORD kinds = KindMask(g);
    if (!kinds || !(kinds & request.kindMask)) return false;
    if ((flags & kGraphicNeedsMethod) && !GraphicRecRegenID(g) && !(sel & kSelMethodless)) return false;
    return MethodAllowed(g, request);
}

// Does the subject (a root whose children are looked at) satisfy the request?
bool SelectionTest(DrawingStruct* drawing, GraphicStruct* subject, const ToolAvailabilityRequest& request) {
    const DWORD req = request.requestFlags;
    // The space mask has bit 2 for a subject in space mode 1 and bit 1 for the other modes. A
    // request with mask 3 therefore works in both.
    const DWORD spaceBit = GraphicGetSpaceMode(subject) == 1 ? 2 : 1;
    if (!(request.spaceMask & spaceBit)) return false;
    const DWORD dflags = DrawingRecFlags(drawing);
    if ((req & kReqPlainDrawing) && (dflags & (DRAWING_FLAG_EDIT_POINTS | 0x10 | 0x20))) return false;
    if ((req & kReqNoEditState) && !(dflags & 0x10)) return false;
    if ((req & kReqNotFlag10) && (dflags & 0x10)) return false;
    if ((req & kReqNotFlag20) && (dflags & 0x20)) return false;
    if ((req & kReqNotEditPoints) && (dflags & DRAWING_FLAG_EDIT_POINTS)) return false;
    // A request that needs no graphics is satisfied by the space and drawing flags alone, even
    // when the subject has no children.
    if (request.requiredCount <= 0) return true;
    AppStruct* app = DrawingGetApp(drawing);
    if (!app) app = AppGetCurrentApp();
    const DWORD walk = request.selectionFlags ? kSelectionWalk : 1;
    LONG count = 0;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(subject, &pos, 0, walk); g; g = GraphicNext(subject, &pos, 0, walk)) {
        // The count rises only for graphics that qualify, and the walk stops as soon as there are
        // enough. With a required count of 2, the second match returns true and the rest are not
        // visited.
        if (GraphicQualifies(g, app, request) && ++count >= request.requiredCount) return true;
    }
    return false;
}

// The root whose graphics a tool acts on: the drawing's current root, else its active space.
GraphicStruct* GraphicListRoot(DrawingStruct* drawing) {
    // A current root takes precedence over the space mode, so the model or paper root is used only
    // when there is none.
    if (GraphicStruct* root = DrawingRecCurrentRoot(drawing)) return root;
    return DrawingGetSpaceMode(drawing) ? DrawingGetModelRoot(drawing) : DrawingGetPaperRoot(drawing);
}

} // namespace

// Answers in two conventions. With flag 0 the result is 1 or kNotAvailable; with flag set, an
// answer that gets as far as the flag test is 0 for available and 1 for not available.
int EDBaseDragger::MyCanYou(int flag, ToolAvailabilityRequest* request) {
    if (!m_drawing || !request) {
        if (g_bKVDebugEnable) KVDebugLine(__FILE__, __LINE__, "???");
        return kNotAvailable;
    }
    GraphicStruct* subject = GraphicListRoot(m_drawing);
    const LONG counter = LONG(DrawingRecChangeCounter(m_drawing));
    // The answer is cached in the request and keyed by the drawing's change counter alone. Whoever
    // alters the request's masks, flags or count while the counter stands still must also reset
    // changeCounter, or the old answer is used again.
    if (request->changeCounter != counter) {
        request->answer = subject && SelectionTest(m_drawing, subject, *request) ? 1 : 0;
        request->changeCounter = counter;
    }
    bool result = request->answer != 0;
    const DWORD req = request->requestFlags;
    // The edit-point attempt runs only after the normal subject has failed. Its outcome goes into
    // result and not into the request, so it is worked out anew on each call while the cached
    // answer stays 0.
    if (!result && (req & kReqEditPoints) && (DrawingRecFlags(m_drawing) & DRAWING_FLAG_EDIT_POINTS)) {
        HostPosition pos = 0;
        GraphicStruct* first = DrawingEPGraphicFirst(m_drawing, &pos);
        GraphicStruct* editSubject = first;
        // SelectionTest looks at the children of its subject, so a kind 7 graphic is passed as it
        // is, while another kind is replaced by its owner to be found among that owner's children.
        // With flag 0x100 there is no subject and the attempt is skipped.
        if (first && GraphicRecKind(first) != 7)
            editSubject = (GraphicRecFlags(first) & kGraphicNoOwner) ? nullptr : GraphicRecOwner(first);
        if (editSubject) result = SelectionTest(m_drawing, editSubject, *request);
    }
    bool treeOk = true;
    if (req & kReqLocalTree) {
        LocalTreeInfo tree;
        // The tree's flags are read only after DraggerLocalTree has reported that it filled the
        // structure.
        treeOk = DraggerLocalTree(ToolIndex(), &tree) && (tree.flags & (0x1000 | 0x200));
        if (result && !treeOk) result = false;
    }
    // This refusal comes before flag is looked at, so it returns kNotAvailable in both
    // conventions.
    if ((req & kReqConstraints) && (!kvIsDCMEnable(m_drawing) || !kvIsAutoAddConstraint(m_drawing))) return kNotAvailable;
    if (flag) return result ? 0 : 1;
    if (!result) return kNotAvailable;
    if (req & kReqWorkPlane) {
        // The walk starts with this dragger and goes back through the previous ones; a single
        // refusal anywhere in the chain makes the tool unavailable.
        for (EDBaseDragger* d = this; d; d = d->m_prevDragger)
            if (!d->AllowsChangeWorkPlane()) return kNotAvailable;
    }
    if (!(req & kReqLocalTree)) return 1;
    return treeOk ? 1 : kNotAvailable;
}

// ---- picking ------------------------------------------------------------------------------------

int EDBaseDragger::PickFilterCallback(void* candidate, void* measured, void* viewport, void* drawing, double distance,
                                      void* dragger) {
    // The host's pick functions take a plain function pointer, so the dragger travels as the last
    // argument and is turned back into an object here. Each pick passes this for it; a null gives
    // 0.
    auto* self = static_cast<EDBaseDragger*>(dragger);
    return self ? self->PickFilter(candidate, measured, viewport, drawing, distance) : 0;
}

namespace {
// Asks the frame window for its pick scene. SendMessageA returns only once the window has handled
// the message, and the picks ask again each time instead of keeping the value.
LONG_PTR PickScene(HWND frame) {
    return LONG_PTR(SendMessageA(frame, TOOL_MSG_REQUEST, TOOL_REQ_PICKSCENE, 0));
}
} // namespace

double EDBaseDragger::PickDistance2D(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                     VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                     double limit, int flags) {
    // Without a pick scene or a frame window the plain host function does the work and PickFilter
    // is not handed to it. A dragger that relies on its filter needs both members set.
    if (!m_pickScene || !m_frameWnd)
        return GraphicGetDistanceFor2DDragger(root, point, viewport, closestPoint, closestPart, found, limit, flags);
    return GraphicGetDistanceFor2DDraggerHPS(m_frameWnd, PickScene(m_frameWnd), 1, &PickFilterCallback, this, root,
                                             point, viewport, closestPoint, closestPart, found, limit, flags);
}

// Chooses between the two routes as PickDistance2D does, and passes segment on in both.
double EDBaseDragger::PickClosestSegment(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                                         VertexStruct* closestPoint, GraphicStruct* closestPart,
                                         GraphicStruct** found, LONG* segment, double limit, int flags) {
    if (!m_pickScene || !m_frameWnd)
        return GetClosestSegmentOrArc(root, point, viewport, closestPoint, closestPart, found, segment, limit, flags);
    return GetClosestSegmentOrArcHPS(m_frameWnd, PickScene(m_frameWnd), 1, &PickFilterCallback, this, root, point,
                                     viewport, closestPoint, closestPart, found, segment, limit, flags);
}

double EDBaseDragger::PickDistance(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                                   VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                   double limit, int flags, ViewportStruct* viewport, int renderScene) {
    // The render scene is used only when the caller asks for it, passes a viewport and that
    // viewport has one. Otherwise the pick falls back to the ordinary distance functions.
    const bool scene = renderScene && viewport && ViewportGetRenderScene(viewport);
    if (!m_pickScene || !m_frameWnd) {
        if (scene)
            return GraphicGetDistanceInRenderSceneEx2(root, point, viewMatrix, closestPoint, closestPart, found, limit,
                                                      flags, viewport);
        return GraphicGetDistanceEx2(root, point, viewMatrix, closestPoint, closestPart, found, limit, flags, viewport);
    }
    const LONG_PTR value = PickScene(m_frameWnd);
    if (scene)
        return GraphicGetDistanceInRenderSceneHPS(m_frameWnd, value, 1, &PickFilterCallback, this, root, point,
                                                  viewMatrix, closestPoint, closestPart, found, limit, flags, viewport);
    return SelectHandPickedGraphic(m_drawing, m_frameWnd, value, 1, root, point, viewMatrix, closestPoint, closestPart,
                                   found, limit, flags, 0, 1, viewport, 0, 0, &PickFilterCallback, this);
}

double EDBaseDragger::PickDistanceEx(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                                     VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                                     LONG* segment, double limit, int flags, ViewportStruct* viewport) {
    if (!m_pickScene || !m_frameWnd)
        return GraphicGetDistanceEx3(root, point, viewMatrix, closestPoint, closestPart, found, segment, limit, flags,
                                     viewport);
    // SelectHandPickedGraphic is given no segment argument, so the caller's value is set to 0 on
    // this route instead of being left uninitialised. Only the plain route above can report
    // another segment.
    if (segment) *segment = 0;
    return SelectHandPickedGraphic(m_drawing, m_frameWnd, PickScene(m_frameWnd), 1, root, point, viewMatrix,
                                   closestPoint, closestPart, found, limit, flags, 0, 1, viewport, 0, 0,
                                   &PickFilterCallback, this);
}
