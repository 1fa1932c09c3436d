// The Format Painter: picking the source and the targets, the marks of the property-mark service, the
// transfer of marked properties onto a copy of the target in one undo step, the docked marks pane and
// the local menu.
#include "propertypainter.h"

#include "checkproperties.h"
#include "brush/brushshared.h"
#include "dockpane.h"
#include "listeners.h"
#include "propertytree.h"

#include "tooltable.h"

#include "draggers/toolstrings.h"
#include "draggers/toolstyles.h"

#include <appapi.h>
#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/edits.h>
#include <coredb/geometry.h>
#include <coredb/marks.h>
#include <coredb/notify.h>
#include <coredb/picking.h>
#include <coredb/properties.h>
#include <coredb/propertyextras.h>
#include <coredb/text.h>
#include <coredb/toolpicking.h>
#include <coredb/views.h>
#include <dbnfapi.h>
#include <intlsupport.h>
#include <propertymarks.h>
#include <tooldefs.h>
#include <undoapi.h>

#include <afxwin.h>
#include <commctrl.h>

#include <new>

namespace {

// Selection filters of GraphicCount / GraphicFirst.
constexpr DWORD kFilterNormal = 0x1;
constexpr DWORD kFilterSelected = 0x4;

// The host's ids of the local-menu items 100 to 103 and their help ids.
constexpr int kMenuHelpIds[] = {29703, 29700, 29701, 29702};

// A null graphic counts as not normal, so callers can pass a source or lookup result without
// testing it first.
bool IsNormal(GraphicStruct* graphic) {
    return graphic && (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NORMAL);
}

// The graphic's parent group, none when its parent link is not valid.
GraphicStruct* ParentGroup(GraphicStruct* graphic) {
    // The flag is tested before the link is read, because with GRAPHIC_FLAG_NO_PARENT set the
    // stored parent must not be taken for a group.
    return (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT) ? nullptr : GraphicRecParent(graphic);
}

// The font of a text graphic's style; 0 without a style.
LONG StyleFont(GraphicStruct* graphic) {
    TextStyleStruct* style = GraphicRecTextStyle(graphic);
    LONG font = 0;
    // Returning 0 for a failed attribute read as well as for a missing style lets callers compare
    // fonts without separate error handling.
    if (!style || !TextStyleGetAttributes(style, 0, &font)) return 0;
    return font;
}

} // namespace

PropertyPainterDragger::PropertyPainterDragger() = default;

// The pane goes first because Fill gave it the address of m_marks. The listener is unadvised
// before it is deleted, so the drawing's notify manager is not left holding a dead pointer.
PropertyPainterDragger::~PropertyPainterDragger() {
    RemoveMarksPane();
    m_marks.RemoveAll();
    if (m_listener && m_drawing)
        if (CNotifyManager* manager = DrawingGetNotifyManager(m_drawing)) manager->Unadvise(m_cookie);
    delete m_listener;
    m_listener = nullptr;
}

// ---- service ----------------------------------------------------------------------------------------

IPropertyMarks* PropertyPainterDragger::GetMarkService() {
    // The reference gained by QueryInterface passes to the caller, who must call Release on any
    // non-null result, as CollectMarks and SetAllMarks do.
    IUnknown* object = AppGetServiceObject(AppGetCurrentApp());
    void* service = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IPropertyMarks, &service))) return nullptr;
    return static_cast<IPropertyMarks*>(service);
}

// Adds one property to the map if the graphic has it enabled; a disabled property gets no entry at
// all, which TransferProperties treats differently from an entry of 0. A property the mark service
// does not know counts as marked.
void PropertyPainterDragger::CollectMark(IPropertyMarks* service, GraphicStruct* graphic, LONG id,
                                         PropertyMarksMap& map) {
    if (!GraphicGetPropertyEnable(graphic, id, 3, 0)) return;
    LONG mark = 1;
    LONG group = 0, item = 0;
    if (SUCCEEDED(service->FindProperty(id, &group, &item))) {
        DWORD flags = 0;
        // A failing call skips the entry: the service could not say.
        if (FAILED(service->GetItemFlags(group, item, &flags))) return;
        mark = (flags & kPropertyMarked) ? 1 : 0;
    }
    map[id] = mark;
}

// Only adds or overwrites entries, so a caller that wants the marks of one graphic alone must
// start with an empty map. Without a service the map stays as it was.
void PropertyPainterDragger::CollectMarks(GraphicStruct* graphic, PropertyMarksMap& map) {
    IPropertyMarks* service = GetMarkService();
    if (!service) return;
    if (graphic) {
        for (LONG id = kPropertyFirst; id <= kPropertyLast; ++id)
            if (id < kSkippedFirst || id > kSkippedLast) CollectMark(service, graphic, id, map);
        AppStruct* app = GraphicGetApp(graphic);
        const LONG method = GraphicRecRegenID(graphic);
        // Properties of the graphic's own regen method are numbered after the method's base id.
        // With a base of 1000 and a count of 3, the ids 1001, 1002 and 1003 are collected. A
        // graphic without a method, or with the application's base method, has only the common
        // range above.
        if (method && method != AppRecBaseRegenID(app)) {
            const LONG base = RegenMethodGetBaseID(app, method, 0);
            const LONG count = RegenMethodPropertyCount(app, method, graphic);
            for (LONG id = base + 1; id <= base + count; ++id)
                CollectMark(service, graphic, id, map);
        }
    }
    service->Release();
}

// ---- operations ---------------------------------------------------------------------------------------

bool PropertyPainterDragger::HasNoGraphics() {
    // True only with a drawing: a missing root list or one without normal graphics counts as
    // empty, while no drawing at all gives false.
    GraphicStruct* list = PickRoot(m_drawing);
    return m_drawing && (!list || GraphicCount(list, 0, kFilterNormal) == 0);
}

int PropertyPainterDragger::CancelAnswer(int answer) {
    return HasNoGraphics() ? answer | kNoGraphics : answer;
}

// Returns the tool to waiting for a source. Needs a non-null m_source, which may already have lost
// its normal state; in that case it is deselected but not redrawn.
void PropertyPainterDragger::DropSource() {
    GraphicStruct* source = m_source;
    GraphicSetSelected(source, 0);
    if (IsNormal(source) && m_viewport) GraphicDrawEx2(source, nullptr, m_viewport, kDrawNormal, 1, 0);
    m_source = nullptr;
    // With the palette on, a null graphic leaves the pane open but empty. This runs before m_marks
    // is emptied, since SaveAndClear works on a pane that was filled from that map.
    ShowMarksPane(nullptr);
    AnnounceSource(nullptr);
    m_marks.RemoveAll();
    m_inProgress = 0;
}

int PropertyPainterDragger::Cancel() {
    int answer = kCancelNothing;
    if (m_source) {
        DropSource();
        answer = kCancelSource;
    }
    return CancelAnswer(answer);
}

// Keeps the source when the same drawing comes back and the source is still normal or none was
// picked. Otherwise the tool lets go of the source and of the old drawing's notify manager before
// it takes the new drawing.
int PropertyPainterDragger::Reset(DrawingStruct* drawing) {
    if (drawing == m_drawing && (!m_source || IsNormal(m_source))) {
        if (!m_source && HasNoGraphics()) return EDBaseDragger::Reset(drawing) | kNoGraphics;
        return kResetKeep;
    }
    // Must precede the removal of the listener: dropping the source announces it, and
    // AnnounceSource would register a new listener if none were there.
    int answer = Cancel();
    if (m_listener) {
        // The manager is reached through m_drawing, so this has to happen before the base class
        // receives the new drawing. AnnounceSource registers a fresh listener when it is next
        // needed.
        if (CNotifyManager* manager = m_drawing ? DrawingGetNotifyManager(m_drawing) : nullptr)
            manager->Unadvise(m_cookie);
        delete m_listener;
        m_listener = nullptr;
        m_cookie = 0;
    }
    answer |= EDBaseDragger::Reset(drawing);
    // An answer with either of the 0xC000 bits set goes back unchanged; kResetLeft is added only
    // when both are clear.
    return (answer & 0xC000) ? answer : answer | kResetLeft;
}

int PropertyPainterDragger::CanCancel() {
    return m_source ? 1 : 0;
}

int PropertyPainterDragger::WantsNextPointFiltered() {
    return 0;
}

int PropertyPainterDragger::CurrentCursor() {
    return m_inProgress ? kCursorSource : kCursorArrow;
}

int PropertyPainterDragger::GetPromptID() {
    return m_inProgress ? IDS_PROMPT_TARGET : IDS_PROMPT_SOURCE;
}

int PropertyPainterDragger::GetHelpID() {
    return kPainterHelpId;
}

// Undo is refused while m_inProgress is set, that is from the pick of a source until DropSource
// clears it.
int PropertyPainterDragger::AllowsUndo() {
    return m_inProgress ? 0 : 1;
}

int PropertyPainterDragger::GetLMHelpID(int hostId) {
    // Host ids count from 1 and the table from 0, so id 2 gives the second entry, 29700. Ids
    // outside 1 to 4 give 0.
    return hostId >= 1 && hostId <= 4 ? kMenuHelpIds[hostId - 1] : 0;
}

// ---- local menu ---------------------------------------------------------------------------------------

int PropertyPainterDragger::MenuItem(int index) {
    const int palette = IDM_USE_PALETTE | (m_usePalette ? int(TOOL_LM_CHECKED) : 0);
    // Without a source there is nothing to mark or to make a preset from, so the palette switch is
    // the only item.
    if (!m_source) return index == 0 ? palette : 0;
    const BYTE kind = GraphicRecKind(m_source);
    const int preset = IDM_MAKE_PRESET | (kind == 7 || kind == 17 ? int(TOOL_LM_GRAYED) : 0);
    // The first two items are the same in both lists. With the palette on, the last two mark or
    // unmark everything; with it off, the marks dialog takes the third place because no pane is
    // there to edit them.
    const int on[] = {preset, palette, IDM_MARK_ALL, IDM_UNMARK_ALL};
    const int off[] = {preset, palette, IDM_MARK_PROPERTIES, IDM_MARK_ALL};
    if (index < 0 || index >= 4) return 0;
    return m_usePalette ? on[index] : off[index];
}

int PropertyPainterDragger::GetFirstLMIDS() {
    // Item 0 is returned here, so the cursor starts at 1 for GetNextLMIDS. Both must be called in
    // this order for each menu.
    m_menuCursor = 1;
    return MenuItem(0);
}

int PropertyPainterDragger::GetNextLMIDS() {
    // The menu without a source has one item, already given by GetFirstLMIDS. With a source,
    // MenuItem itself answers 0 once the cursor passes index 3.
    if (!m_source) return 0;
    return MenuItem(m_menuCursor++);
}

int PropertyPainterDragger::OnLocalMenu(int, int moduleId, int, int) {
    switch (moduleId) {
    case IDM_USE_PALETTE:
        m_usePalette = m_usePalette ? 0 : 1;
        // Switching on shows the current source's marks at once, or an empty pane without a
        // source. m_usePalette must be set before the call, because ShowMarksPane does nothing
        // while it is 0.
        if (m_usePalette)
            ShowMarksPane(m_source);
        else
            RemoveMarksPane();
        return kToggleAnswer;
    case IDM_MARK_PROPERTIES: {
        // The dialog works on m_marks directly, so later paints use whatever it leaves in the map.
        CCheckProperties dialog(m_source, &m_marks, nullptr);
        dialog.DoModal();
        return 1;
    }
    case IDM_MARK_ALL: SetAllMarks(1); return 1;
    case IDM_UNMARK_ALL: SetAllMarks(0); return 1;
    case IDM_MAKE_PRESET:
        // The preset is filled by the same transfer that paints a target, so it receives only
        // properties that are marked.
        if (GraphicStruct* preset = kvMakePropValuesPreset(m_drawing, m_source, 1, 0))
            TransferProperties(preset, m_source);
        return 1;
    default: return 0;
    }
}

// ---- picking --------------------------------------------------------------------------------------------

int PropertyPainterDragger::NextPoint3D(double x, double y, double z, WORD) {
    return OnPick(x, y, z);
}

// The first successful pick sets the source, and each later one paints a target. The source stays
// after a paint, so one source can serve many targets until it is cancelled. A miss changes
// nothing.
int PropertyPainterDragger::OnPick(double x, double y, double z) {
    if (!m_source) {
        GraphicStruct* source = PickGraphic(x, y, z);
        if (!source) return kPickAnswer;
        m_source = source;
        GraphicSetSelected(source, 1);
        if (m_viewport) GraphicDrawEx2(source, nullptr, m_viewport, kDrawNormal, 1, 0);
        // Relies on m_marks being empty here: DropSource clears it whenever a source is given up.
        CollectMarks(source, m_marks);
        ShowMarksPane(source);
        AnnounceSource(source);
        m_inProgress = 1;
        return kPickAnswer;
    }
    // A source whose graphic went (its creation undone, say) is dropped as Cancel drops it.
    if (!IsNormal(m_source)) {
        DropSource();
        return kPickAnswer;
    }
    GraphicStruct* target = PickGraphic(x, y, z);
    // The source itself is refused as a target, since painting replaces the target with a copy and
    // would take the source out of use.
    if (!target || target == m_source) return kPickAnswer;
    PaintTarget(target);
    return kPickAnswer;
}

// Replaces the target rather than changing it: a detached copy receives the properties, is
// inserted after the target, and the target loses its normal state. All of it falls within one
// undo record.
void PropertyPainterDragger::PaintTarget(GraphicStruct* target) {
    // The copy is finished before the undo record opens, so a failed copy leaves no empty step
    // behind.
    GraphicStruct* copy = PaintGraphic(target, m_source, 1);
    if (!copy || !m_drawing) {
        GraphicDispose(&copy);
        return;
    }
    GraphicStruct* painted = nullptr;
    {
        // Closed in this order when the scope ends: the notify record, the render scene, the undo step.
        CUndoRecord undo(m_drawing, UINT(ToolIndex()), 0);
        CRenderSceneUpdate update;
        CDbnfGraphicVariant title{ULONG(ToolIndex())};
        CDbnfDrawingNotifyRecord record(m_drawing, &title);
        // The old image is invalidated while the target is still normal, and the new one after the
        // insertion, so both areas are redrawn.
        if (m_viewport) GraphicDrawEx2(target, nullptr, m_viewport, kDrawInvalidate, 1, 0);
        GraphicSetNormal(target, 0);
        GraphicStruct* parent = ParentGroup(target);
        // Insertion falls back on the raw parent link when ParentGroup gives none, while the
        // notifications below still pass the null parent. The two variables must therefore stay
        // separate.
        GraphicStruct* group = parent ? parent : GraphicRecParent(target);
        if (!group || !GraphicInsert(group, target, copy)) {
            // The target was only switched off, not disposed, so a failed insertion is undone by
            // making it normal again and freeing the copy.
            GraphicSetNormal(target, 1);
            GraphicDispose(&copy);
            return;
        }
        painted = copy;
        if (m_viewport) GraphicDrawEx2(painted, nullptr, m_viewport, kDrawInvalidate, 1, 0);
        CDbnfGraphicVariant parentArg(parent);
        CDbnfGraphicVariant targetArg(target);
        CDbnfGraphicVariant paintedArg(painted);
        CDbnfGraphicVariant added{ULONG(kPaintedCode)};
        // Listeners hear of the removal of the target first and then of the addition of its
        // replacement; the second call also carries the target, so they can link old to new.
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &record.m_drawing,
                           &parentArg, &targetArg);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 5, &record.m_drawing,
                           &parentArg, &paintedArg, &added, &targetArg);
    }
    // This last notification is sent after the scope above has closed its records, so its
    // receivers see the finished change and not one in progress.
    CDbnfGraphicVariant zero{ULONG(0)};
    CDbnfDrawingNotifyRecord after(m_drawing, &zero);
    CDbnfGraphicVariant paintedArg(painted);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, kPaintedCode, 0, 2, &after.m_drawing, &paintedArg);
}

// Returns the nearest graphic at the point if it can be painted. The paintable test is applied
// only to the winner: when the nearest graphic fails it, the result is null and no farther graphic
// is tried.
GraphicStruct* PropertyPainterDragger::PickGraphic(double x, double y, double z) {
    if (!m_drawing || !m_viewport) return nullptr;
    // This object supplies the view point, the scratch vertices and the temporary graphic used
    // below, so it has to live until the search ends.
    const ToolPickSetup pick(*this, m_drawing, m_viewport, x, y, z, true);
    VertexStruct* viewPoint = pick.viewPoint;
    VertexStruct* scratch = pick.scratch;
    GraphicStruct* temp = pick.temp;
    const double aperture = PickAperture(m_drawing);
    const MatrixStruct* viewMatrix = ViewportGetMatrix(m_viewport);
    GraphicStruct* list = PickRoot(m_drawing);
    GraphicStruct* found = nullptr;
    ReadPickSceneFlag();
    // The scene search needs a frame window to ask for the scene; otherwise the graphics are
    // measured one by one from the root list.
    if (m_pickScene && m_frameWnd) {
        const LONG_PTR scene = LONG_PTR(SendMessageA(m_frameWnd, TOOL_MSG_REQUEST, TOOL_REQ_PICKSCENE, 0));
        GraphicStruct* hit = nullptr;
        const double d = SelectHandPickedGraphic(m_drawing, m_frameWnd, scene, 1, list, viewPoint, viewMatrix,
                                                 scratch, temp, &hit, aperture, kPickFlags, 0, 1, m_viewport, 0, 0,
                                                 nullptr, nullptr);
        if (d >= 0.0) found = hit;
    } else if (list) {
        HostPosition walk = 0;
        // A negative value means nothing found yet. With distances 0.5, 0.2 and 0.2, the second
        // graphic is kept; the walk ends at the first negative distance returned.
        double best = -1.0;
        for (;;) {
            LONG handle = 0;
            const double d = GraphicGetDistanceEx(list, &walk, viewPoint, viewMatrix, scratch, temp, &handle,
                                                  aperture, kPickFlags, 0, 1, m_viewport);
            if (d < 0.0) break;
            // An equal distance keeps the earlier graphic.
            if (best < 0.0 || d < best) {
                best = d;
                found = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
            }
        }
    }
    return found && IsPaintable(found, m_viewport) ? found : nullptr;
}

int PropertyPainterDragger::IsPaintable(GraphicStruct* graphic, ViewportStruct* viewport) {
    if (!graphic) return 0;
    AppStruct* app = AppGetCurrentApp();
    const LONG method = GraphicRecRegenID(graphic);
    // Cameras and lights are accepted before the selectable and kind tests. The check for a
    // non-zero method keeps a plain graphic from matching a name lookup that yields 0.
    if (method && (method == RegenMethodFromName(app, "KVCamera") || method == RegenMethodFromName(app, "KVLight")))
        return 1;
    const BYTE kind = GraphicRecKind(graphic);
    return GraphicIsSelectable(graphic, viewport) && kind != 14 && kind != 128 ? 1 : 0;
}

// ---- painting ---------------------------------------------------------------------------------------------

GraphicStruct* PropertyPainterDragger::PaintGraphic(GraphicStruct* target, GraphicStruct* source, int copy) {
    // With copy set, the result is a new graphic the caller must insert or dispose of; with 0, the
    // target itself is changed and returned.
    GraphicStruct* graphic = copy ? GraphicCopyEx(target, nullptr, m_viewport, kCopyFlags) : target;
    if (!graphic) return nullptr;
    TransferProperties(graphic, source);
    return graphic;
}

// Adjusts a text height so that capitals keep their size when source and target use different
// fonts. It acts only when the rescale variable is on and both graphics have styles that differ in
// font; in every other case the value passes through untouched.
void PropertyPainterDragger::RescaleTextHeight(GraphicStruct* graphic, GraphicStruct* source, VARIANT* value) {
    TableStruct* variables = AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES);
    int rescale = 0;
    if (!variables || !TableGetIntVar(variables, APP_VAR_RESCALE_TEXT_HEIGHT, &rescale) || !rescale) return;
    if (!GraphicRecTextStyle(graphic) || !GraphicRecTextStyle(source)) return;
    if (GraphicRecTextStyle(graphic) == GraphicRecTextStyle(source)) return;
    const LONG sourceFont = StyleFont(source), targetFont = StyleFont(graphic);
    if (sourceFont == targetFont) return;
    void* fonts = FontGetHandle(nullptr);
    // m16 cap height, m24 ascent, m32 descent.
    double s24 = 0, s32 = 0, s16 = 0, t24 = 0, t32 = 0, t16 = 0;
    if (!FontGetData(fonts, sourceFont, &s24, &s32, &s16) || !FontGetData(fonts, targetFont, &t24, &t32, &t16)) return;
    const double divisor = (s24 + s32) * t16;
    // Without both ascents, or with a zero divisor, the value is copied unchanged.
    if (t24 == 0.0 || s24 == 0.0 || divisor == 0.0) return;
    VARIANT number;
    VariantInit(&number);
    // Conversion goes into a second variant, so a value that is not a number leaves the original
    // intact for the caller to copy.
    if (FAILED(VariantChangeType(&number, value, 0, VT_R8))) return;
    VariantClear(value);
    value->vt = VT_R8;
    // Multiplies by the source's cap share of ascent plus descent and divides by the target's. For
    // a height of 10, a source with cap 0.75, ascent 1.0 and descent 0.25, and a target with cap
    // 0.5, ascent 0.8 and descent 0.2, this gives 10 * 0.75 * 1.0 / 0.625 = 12. Capitals are 6
    // high in both.
    value->dblVal = number.dblVal * s16 * (t24 + t32) / divisor;
}

void PropertyPainterDragger::CopyProperty(GraphicStruct* graphic, GraphicStruct* source, LONG id) {
    VARIANT value;
    VariantInit(&value);
    // A property the source cannot supply is skipped, leaving the target's own value.
    if (!GraphicGetPropertyEx(source, id, 0, VT_VARIANT, &value, 0, 0)) return;
    if (id == kPropertyTextHeight) RescaleTextHeight(graphic, source, &value);
    GraphicSetProperty(graphic, id, VT_VARIANT, &value, 0);
    // This type is VT_BYREF with VT_VOID. VariantClear does not free what a by-reference value
    // points to, so the block is disposed of here and the type reset before the clear.
    if (value.vt == 0x4018) {
        DBAPIDisposeEx(value.byref);
        value.vt = VT_EMPTY;
    }
    VariantClear(&value);
}

// Copies the properties that are marked for the source and accepted by the target: style first,
// then the single properties, then kPropertyRelayout. The result is 1 once the loop has attempted
// a property; the style and relayout steps do not affect it.
int PropertyPainterDragger::TransferProperties(GraphicStruct* graphic, GraphicStruct* source) {
    if (!graphic || !source) return 0;
    // Here attached means that this method has to attach the graphic: a fresh copy belongs to no
    // drawing, so it borrows the source's for the transfer. Its parent is noted first and restored
    // after detaching.
    const bool attached = GraphicGetDrawing(graphic) == nullptr;
    GraphicStruct* parent = attached ? ParentGroup(graphic) : nullptr;
    if (attached) GraphicAttach(graphic, GraphicGetDrawing(source));
    PropertyMarksMap own(10);
    // Collected after the attachment, so the properties are queried with a drawing in place. The
    // map shows which properties the target offers and whether they are marked.
    CollectMarks(graphic, own);
    LONG mark = 0, ownMark = 0;
    // The style first: same class, both marked, same style family.
    if (GraphicRecRegenID(graphic) == GraphicRecRegenID(source) && m_marks.Lookup(kPropertyStyle, mark) && mark == 1 &&
        own.Lookup(kPropertyStyle, ownMark) && ownMark == 1) {
        const LONG sourceStyle = GraphicRecTextStyleID(source);
        // The high word of the style id names the family: 0x00030002 and 0x00030007 match,
        // 0x00040002 does not. Values copied one by one in the loop then land on top of the new
        // style.
        if ((sourceStyle >> 16) == (GraphicRecTextStyleID(graphic) >> 16))
            GraphicSetStyle(graphic, GraphicGetDrawing(graphic), sourceStyle, 0, 0);
    }
    int set = 0;
    POSITION pos = m_marks.GetStartPosition();
    while (pos) {
        LONG id = 0;
        m_marks.GetNextAssoc(pos, id, mark);
        if (id == kPropertyStyle || id == kPropertyRelayout || mark != 1) continue;
        const bool offered = own.Lookup(id, ownMark);
        // A property the target offers must be marked there too. One it does not offer is skipped,
        // except for kPropertyAnyA and kPropertyAnyB, which are copied regardless.
        if (offered ? ownMark != 1 : id != kPropertyAnyA && id != kPropertyAnyB) continue;
        CopyProperty(graphic, source, id);
        set = 1;
    }
    // Kept out of the loop because the map's order is arbitrary, and this property has to follow
    // all the others.
    if (m_marks.Lookup(kPropertyRelayout, mark) && mark == 1 && own.Lookup(kPropertyRelayout, ownMark) && ownMark == 1)
        CopyProperty(graphic, source, kPropertyRelayout);
    if (attached) {
        GraphicAttach(graphic, nullptr);
        GraphicSetParent(graphic, parent);
    }
    return set;
}

// ---- marks pane ---------------------------------------------------------------------------------------

void PropertyPainterDragger::CreatePaneFont() {
    LOGFONTA font{};
    // A negative height asks Windows for a character height of 12 units rather than a cell height.
    font.lfHeight = -12;
    font.lfWeight = 400;
    font.lfCharSet = 1;
    font.lfPitchAndFamily = 0x22;
    WinSysFontInfo info;
    lstrcpynA(font.lfFaceName, info.FaceName("MS Sans Serif", 0), LF_FACESIZE);
    m_paneFont = new CFont;
    if (!m_paneFont->CreateFontIndirect(&font)) {
        // On failure the pointer goes back to null, which ShowMarksPane reads as leaving the pane
        // in its default font.
        delete m_paneFont;
        m_paneFont = nullptr;
    }
}

// Makes and docks the pane on first use and afterwards reuses it, saving and clearing the old
// contents. A null graphic gives an empty pane. If the window cannot be created, m_pane returns to
// null and the next call tries again.
void PropertyPainterDragger::ShowMarksPane(GraphicStruct* graphic) {
    if (!m_usePalette) return;
    if (m_pane) {
        m_pane->SaveAndClear(1);
    } else {
        m_pane = new CPropertyTree;
        const DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                            TVS_DISABLEDRAGDROP | TVS_NOTOOLTIPS | TVS_CHECKBOXES | TVS_NONEVENHEIGHT;
        CWnd* frame = CWnd::FromHandle(m_frameWnd);
        const RECT rect{7, 7, 133, 133};
        if (!m_pane->Create(style, rect, frame, kPaneId)) {
            delete m_pane;
            m_pane = nullptr;
            return;
        }
        const HWND window = m_pane->GetSafeHwnd();
        SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_STATICEDGE | WS_EX_CLIENTEDGE);
        CreatePaneFont();
        if (m_paneFont) m_pane->SendMessage(WM_SETFONT, WPARAM(m_paneFont->GetSafeHandle()), 0);
        char title[256] = "";
        LoadResourceLine(IDS_PANE_PAINTER, 0, title, int(sizeof title));
        m_pane->SetWindowText(title);
        DockToolPane(m_frameWnd, IDS_PANE_PAINTER, m_pane->GetSafeHwnd(), m_commandId);
    }
    // The pane receives the address of m_marks, not a copy, so the map must outlive the pane's
    // contents.
    if (graphic) m_pane->Fill(graphic, &m_marks, 1);
}

// Can be called with no pane present, as the destructor may do. The window is destroyed before the
// font, because WM_SETFONT leaves the font in the caller's ownership and the control uses it until
// it is gone.
void PropertyPainterDragger::RemoveMarksPane() {
    RemoveToolPane(m_frameWnd, m_commandId);
    if (m_pane) {
        m_pane->DestroyWindow();
        delete m_pane;
        m_pane = nullptr;
    }
    if (m_paneFont) {
        m_paneFont->DeleteObject();
        delete m_paneFont;
        m_paneFont = nullptr;
    }
}

// Sets or clears the mark of each property in m_marks and of every group in the service, then
// refreshes the pane. Properties the service does not know keep their present mark.
void PropertyPainterDragger::SetAllMarks(LONG mark) {
    if (m_marks.IsEmpty()) return;
    IPropertyMarks* service = GetMarkService();
    if (!service) return;
    POSITION pos = m_marks.GetStartPosition();
    while (pos) {
        LONG id = 0, current = 0;
        m_marks.GetNextAssoc(pos, id, current);
        LONG group = 0, item = 0;
        DWORD flags = 0;
        if (FAILED(service->FindProperty(id, &group, &item)) || FAILED(service->GetItemFlags(group, item, &flags)))
            continue;
        // Only the kPropertyMarked bit changes; the item's other flags are written back as read.
        const DWORD next = mark ? flags | kPropertyMarked : flags & ~kPropertyMarked;
        // The map follows only when the service accepted the new flags. Assigning to a key that
        // already exists adds no entry, so the running iteration stays valid.
        if (next != flags && SUCCEEDED(service->SetItemFlags(group, item, next))) m_marks[id] = mark;
    }
    LONG groups = 0;
    if (SUCCEEDED(service->GetGroupCount(&groups)))
        for (LONG g = 0; g < groups; ++g) {
            DWORD flags = 0;
            if (FAILED(service->GetGroupFlags(g, &flags))) continue;
            const DWORD next = mark ? flags | kPropertyMarked : flags & ~kPropertyMarked;
            if (next != flags) service->SetGroupFlags(g, next);
        }
    service->Release();
    if (m_usePalette && m_pane) m_pane->Refresh();
}

// ---- the drawing's selection --------------------------------------------------------------------------

void PropertyPainterDragger::AnnounceSource(GraphicStruct* graphic) {
    CNotifyManager* manager = m_drawing ? DrawingGetNotifyManager(m_drawing) : nullptr;
    if (!manager) return;
    if (!m_listener) {
        m_listener = new CPropertyPainterListener(this);
        m_cookie = manager->Advise(m_listener);
    }
    // The tool listens for the same code it sends. Without this guard its own notification would
    // come back through OnSelectionNotify, which announces again, and so on without end.
    m_listener->m_busy = 1;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // Both arguments only point at host objects, so the variants own nothing and need no clearing.
    args[0].vt = VT_BYREF;
    args[0].byref = m_drawing;
    args[1].vt = VT_BYREF;
    args[1].byref = graphic;
    manager->Notify(kSelectionCode, 2, args);
    m_listener->m_busy = 0;
}

// Follows selections made outside the tool: exactly one selected graphic becomes the source, while
// none or several cancel the present one. Notifications about other drawings are ignored.
void PropertyPainterDragger::OnSelectionNotify(DrawingStruct* drawing) {
    if (!drawing || drawing != m_drawing) return;
    GraphicStruct* list = PickRoot(drawing);
    if (!list || GraphicCount(list, 0, kFilterSelected) != 1) {
        Cancel();
        return;
    }
    HostPosition cursor = 0;
    GraphicStruct* source = GraphicFirst(list, &cursor, 0, kFilterSelected);
    if (!source) return;
    m_source = source;
    if (m_viewport) GraphicDrawEx2(source, nullptr, m_viewport, kDrawNormal, 1, 0);
    // Marks of the former source must go first, since CollectMarks only adds and would leave
    // properties the new source lacks.
    m_marks.RemoveAll();
    CollectMarks(source, m_marks);
    ShowMarksPane(source);
    AnnounceSource(source);
}

// ---- the listener and the tool table's maker ----------------------------------------------------------

void CPropertyPainterListener::OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) {
    // The count and pointer are checked before args[0] is read, and m_busy filters out the
    // notifications sent by AnnounceSource itself.
    if (code != PropertyPainterDragger::kSelectionCode || m_busy || !m_owner || count < 1 || !args) return;
    if (auto* drawing = static_cast<DrawingStruct*>(args[0].byref)) m_owner->OnSelectionNotify(drawing);
}

EDBaseDragger* NewPropertyPainterDragger() {
    // When the object cannot be allocated, the caller gets a null pointer instead of an exception.
    return new (std::nothrow) PropertyPainterDragger;
}
