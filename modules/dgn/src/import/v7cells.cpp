// The own V7 reader's block structure: cell-library cells and shared-cell definitions as blocks,
// cells as groups, shared-cell instances as inserts or recoloured copies, and reference attachments
// as external references placed by an insert.
#include "import/dgnimport.h"
#include "import/dgnimportsettings.h"

#include "v7/isffcell.h"
#include "v7/isffstream.h"

#include "geometry/holders.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/hgraphic.h"
#include "model/insertgr.h"

#include <coredb.h>
#include <coredb/blocks.h>
#include <gxwin.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The children SetPenRecursive and the shared-cell copies walk.
constexpr DWORD kChildMask = 0xFE7E27FF;

// A cell's name without the blanks that fill its six characters (a short name may stand at either
// end of them).
CString CellName(CString name) {
    name.Trim(' ');
    return name;
}

// The error_code overload keeps a missing drive or a malformed path from throwing: it answers
// false, as it does for a directory of that name.
bool FileExists(const CString& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(gx::ToNativePath(path.GetString()), error);
}

// The centre of a graphic's extents; (0, 0, 0) for a graphic without extents (an empty one).
CVertex ExtentsCentre(GraphicStruct* graphic) {
    const CHExtents extents = CHExtents::FromGraphic(graphic);
    const ExtentsStruct* e = extents.GetHandle();
    if (ExtentsGetDirty(e)) return CVertex();
    return CVertex((ExtentsGetX1(e) + ExtentsGetX2(e)) / 2, (ExtentsGetY1(e) + ExtentsGetY2(e)) / 2,
                   (ExtentsGetZ1(e) + ExtentsGetZ2(e)) / 2);
}

// The reference-load flag set and the meter stopped while a referenced file is attached; both put
// back however the attachment ends.
class CReferenceLoadScope {
public:
    // The old flag value is taken in the initialiser list, before the body overwrites it, so a
    // scope opened while the flag is already 1 leaves it at 1. The meter must not be null and must
    // outlive the scope.
    explicit CReferenceLoadScope(CProgressMeter* meter) : m_meter(meter), m_flag(DgnReferenceLoadFlag()) {
        m_meter->Kill();
        DgnReferenceLoadFlag() = 1;
    }
    ~CReferenceLoadScope() {
        DgnReferenceLoadFlag() = m_flag;
        m_meter->Restart();
    }
    // A copy would restore the flag and restart the meter a second time, so copying is ruled out.
    CReferenceLoadScope(const CReferenceLoadScope&) = delete;
    CReferenceLoadScope& operator=(const CReferenceLoadScope&) = delete;

private:
    CProgressMeter* m_meter;
    int m_flag;
};

} // namespace

// ---- shared helpers -----------------------------------------------------------------------------

CString CXREFFileMap::Add(const char* path, const CString& logical) {
    // The logical name is kept when it is not empty and not yet taken; otherwise NextName is asked
    // until it gives a free one. Of two files both called "REF", the first is entered as "REF" and
    // the second under a generated name. Callers must therefore go on with the returned name, not
    // with the logical one.
    CString name = logical;
    while (name.IsEmpty() || ContainsName(name))
        name = NextName();
    SetName(path, name);
    return name;
}

// Sets the pen of the graphic and of everything below it. Three values mean "leave as it is":
// colour -2, style 0 and a negative width. A width of 0 is a real width and is applied.
void SetPenRecursive(GraphicStruct* graphic, LONG colour, LONG style, double width) {
    if (!graphic) return;
    if (colour != -2) GraphicSetPenColor(graphic, colour);
    if (style != 0) GraphicSetPenStyle(graphic, style);
    if (width >= 0) GraphicSetPenWidth(graphic, width);
    // Each level of the recursion has its own position, so walking a child's children does not
    // disturb the walk of its parent.
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &position, 0, kChildMask); child;
         child = GraphicNext(graphic, &position, 0, kChildMask))
        SetPenRecursive(child, colour, style, width);
}

// A bare file name is joined to the folder without a check that the file exists, and the two are
// simply concatenated, so the folder must end in a separator. A stored path with a drive or
// directory is tried as it stands first.
CString ReferenceFilePath(const CString& folder, const CString& stored) {
    if (stored.IsEmpty()) return CString();
    if (stored.FindOneOf(":\\/") >= 0) {
        if (FileExists(stored)) return stored;
        // A path of another machine ("C:\proj\ref.dgn"): its file beside the importing one.
        const int last = std::max({stored.ReverseFind(':'), stored.ReverseFind('\\'), stored.ReverseFind('/')});
        // For folder "D:\in\" and stored "C:\proj\ref.dgn" the last separator is at index 7, which
        // gives "D:\in\ref.dgn". If that is missing too, the stored path is returned unchanged.
        const CString beside = folder + stored.Mid(last + 1);
        return FileExists(beside) ? beside : stored;
    }
    return folder + stored;
}

// Loads the file with a loader of its own only to read its settings. Each failure handled here (no
// path, a file that does not open, a load that raises a CException, no settings) gives 0, which
// the caller must take as "unknown" and not as a factor.
double ReadUorPerMaster(const char* path) {
    CIsffStream in;
    if (!path || !*path || !in.Open(path)) return 0;
    CDgnLoader loader;
    try {
        loader.Load(in, TRUE);
    } catch (CException* e) {
        // The exception ends here, so an unreadable referenced file costs only its units and not
        // the import under way. It was thrown by pointer and must be released with Delete.
        e->Delete();
        return 0;
    }
    const CIsffSettings* settings = loader.GetSettings();
    return settings ? settings->GetUorPerMaster() : 0;
}

// Puts a cursor over the current element's children on the cursor stack. The cell converters call
// it last, after their own object is built and named, so an exception while building leaves no
// stray cursor behind.
void CDgnImport::PushComponents() {
    CIsffNode* node = Cursor().GetCurrent();
    m_cursors.emplace_back(node->MakeChildren());
}

// ---- cells --------------------------------------------------------------------------------------

int CDgnImport::ConvertCellHeader(CRecHeader& element, CCommonGr*& object) {
    // The unique_ptr owns the block while later steps may still throw; release() then passes it to
    // the caller through `object`, and the 1 says that there is one. The other converters of this
    // kind follow the same pattern.
    auto block = std::make_unique<CBlock3D>(V7DefaultProperties());
    block->SetName(CellName(static_cast<const CIsffCellHeader&>(element).GetName()));
    PushComponents();
    object = block.release();
    return 1;
}

int CDgnImport::ConvertSharedCellDef(CRecHeader& element, CCommonGr*& object) {
    auto block = std::make_unique<CBlock3D>(V7DefaultProperties());
    // Unlike a library cell's name, this one is not trimmed. ConvertSharedCellInst looks the block
    // up by the instance's untrimmed name, so a change on one side needs the same change on the
    // other.
    block->SetName(static_cast<const CIsffSharedCellDef&>(element).GetName());
    PushComponents();
    object = block.release();
    return 1;
}

int CDgnImport::ConvertCell(CRecHeader& element, CCommonGr*& object) {
    const auto& cell = static_cast<const CIsffCellInst&>(element);
    auto group = std::make_unique<CGroup3D>(V7DefaultPen());
    ApplySymbology(cell, *group);
    // A placed cell brings its own components and becomes a group, so its name has no block to go
    // to and is kept as the info string.
    group->SetInfoString(CellName(cell.GetName()));
    PushComponents();
    object = group.release();
    return 1;
}

// ---- shared cells -------------------------------------------------------------------------------

int CDgnImport::ConvertSharedCellInst(CRecHeader& element, CCommonGr*& object) {
    const auto& instance = static_cast<const CIsffSharedCellInst&>(element);
    const CLPoint& raw = instance.m_originPoint;
    // An associated origin is resolved from its raw coordinates. A plain one is divided by the
    // units factor: 2500 at a factor of 1000 becomes 2.5.
    const CVertex origin = instance.HasOriginPoint() ? ResolveAssocPoint(CAssocPoint(raw.m_x, raw.m_y, raw.m_z))
                                                     : instance.GetOriginPoint() * (1.0 / instance.GetUorFactor());
    CHMatrix placement = instance.GetTransform();
    placement.Translate(CHVertex(origin));

    const CString name = instance.GetName();
    DrawingStruct* drawing = GetDrawing();
    TableStruct* blocks = BlocksFromDrawing(drawing);
    TableEntry id = BlocksFindBlock(blocks, name);
    if (id == 0) {
        // A definition the file does not hold (yet): an empty block of its name takes the insert.
        CBlock3D empty(V7DefaultProperties());
        empty.SetName(name);
        empty.CreateGraphic(GetApp(), GetTargetRoot(), drawing);
        // CreateGraphic has entered the block in the table, so the second lookup finds its id.
        // Having no children, the placeholder fails the count test below, and even an overridden
        // instance of it becomes an insert.
        id = BlocksFindBlock(blocks, name);
    }
    GraphicStruct* definition = BlockGetGraphic(blocks, id);

    // Overrides belong to this one instance. Recolouring the definition would change its other
    // inserts as well, so its children are copied, placed and recoloured instead.
    const bool overridden = instance.IsColorOverride() || instance.IsWeightOverride() || instance.IsStyleOverride();
    if (overridden && definition && GraphicCount(definition, 0, kChildMask) > 0) {
        CHGraphic group(GRAPHIC_KIND_GROUP, -1);
        const MatrixStruct* matrix = placement.IsIdentity() ? nullptr : placement.GetHandle();
        const bool paper = ImportToPaperSpace() != 0;
        HostPosition position = 0;
        for (GraphicStruct* g = GraphicFirst(definition, &position, 0, kChildMask); g;
             g = GraphicNext(definition, &position, 0, kChildMask)) {
            GraphicStruct* copy = paper ? GraphicCopyToPaper(g, matrix, 0)
                                        : GraphicCopyEx(g, matrix, DrawingGetActiveViewport(drawing), 15);
            if (copy) GraphicAdd(group.GetGraphic(), copy);
        }
        // What is not overridden gets SetPenRecursive's "leave as it is" value, so an instance
        // that overrides only the colour keeps the style and width of each copied child.
        const LONG colour = instance.IsColorOverride() ? GetRgbColor(instance.GetColor()) : -2;
        const LONG style = instance.IsStyleOverride()
                               ? LineStyleGetID(LineStyleGetHandle(drawing), GetDgnLineStyleName(instance.GetLineStyle()))
                               : 0;
        const double width = instance.IsWeightOverride() ? GetDgnImportSettings().lineWidths.GetWidth(instance.GetWeight()) : -1;
        SetPenRecursive(group.GetGraphic(), colour, style, width);
        // The group is already in the drawing at this point, so `object` stays unset and 0 is
        // returned.
        GraphicAdd(GetTargetRoot(), group.GetGraphic());
        return 0;
    }

    auto insert = std::make_unique<CInsert3D>(V7DefaultProperties());
    insert->SetBlockName(name);
    insert->GetProperties()->SetMatrix(placement);
    object = insert.release();
    return 1;
}

// ---- references ---------------------------------------------------------------------------------

int CDgnImport::ConvertReference(CRecHeader& element, CCommonGr*& object) {
    // A referenced file's own attachments are not followed: one level of references.
    if (element.GetLevel() != 9 || IsReferenceLoad()) return 0;
    const auto& reference = static_cast<const CIsffReference&>(element);
    const CString path = ReferenceFilePath(GetFolder(), reference.GetFileSpec());
    // The map is keyed by the resolved path, so a file already attached is not attached again.
    if (path.IsEmpty() || m_references.PLookup(path)) return 0;
    // The name is registered before the attachment is tried, which is why the failure branch below
    // has to remove it.
    const CString name = m_references.Add(path, reference.GetLogicalName());

    CXReferenceGr xref(V7DefaultProperties());
    xref.SetFileName(path);
    xref.SetName(name);
    xref.SetReferenceFlag(1);
    GraphicStruct* graphic = nullptr;
    {
        // The inner braces end the scope directly after the attachment: flag and meter are back in
        // place before the failure branch and the rest of the conversion run.
        const CReferenceLoadScope scope(CImport::GetMeter());
        graphic = xref.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
    }
    if (!graphic) {
        // Not remembered: a later attachment of the file tries again.
        m_references.RemoveName(path);
        return 0;
    }

    TableStruct* blocks = BlocksFromDrawing(GetDrawing());
    // The block's base point becomes the centre of its contents. The placement below has to add
    // the same centre back, so the two must change together.
    const CHVertex base(ExtentsCentre(graphic));
    BlockSetBasePoint(blocks, BlocksFindBlock(blocks, name), base.GetHandle());
    // The referenced file's units of resolution from its own header; a file that has none (no
    // design file) is taken in this file's.
    const double own = GetUorPerMaster();
    double theirs = ReadUorPerMaster(xref.GetFileName());
    if (theirs <= 0) theirs = own;
    // The scale also converts between the two files' units: scale 1 with 1000 units there and 100
    // here gives 10. When this file's own value is 0, the division is skipped and the plain scale
    // is used.
    const double s = own != 0 ? reference.GetScale() * theirs / own : reference.GetScale();

    // The steps take effect in the order written: undo the base point, move the reference origin
    // to zero, scale, rotate, move to the master origin. With scale 2, no rotation, reference
    // origin (10, 0, 0) and master origin (100, 50, 0), the point (12, 0, 0) lands on (104, 50,
    // 0).
    CHMatrix placement(1);
    placement.Translate(CHVertex(ExtentsCentre(graphic)));
    placement.Translate(CHVertex(reference.GetReferenceOrigin() * -1.0));
    placement.Scale(CHVertex(s, s, s), CHVertex(0.0, 0.0, 0.0));
    placement = reference.GetRotation() * placement;
    placement.Translate(CHVertex(reference.GetMasterOrigin()));

    auto insert = std::make_unique<CInsert3D>(V7DefaultProperties());
    insert->SetBlockName(name);
    CPropertyGr& properties = *insert->GetProperties();
    properties.SetMatrix(placement);
    // A reference that is switched off is still attached and placed, only invisibly.
    properties.SetVisible(reference.IsDisplayed() ? 1 : 0);
    // The block name may be a generated one, so the logical name is kept here.
    properties.SetInfoString(reference.GetLogicalName());
    object = insert.release();
    return 1;
}
