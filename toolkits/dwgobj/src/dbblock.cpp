// Blocks over the toolkit's block records and INSERT bodies.
#include "dwgobj/dbblock.h"

#include "dbstub.h"
#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdDbObjectIterator, OdRxObject)

OdDbObjectIterator::~OdDbObjectIterator() = default;

namespace {

// The ids of a block's entities, taken when the iterator is made (the entities that belong to another:
// a polyline's vertices, an insert's attributes, the ends of the sequences, are left out).
class BlockIterator : public OdDbObjectIterator {
public:
    // All ids are gathered in one pass, so the toolkit's own walk over the list is finished before
    // the caller starts. Entities added later are not seen, and those erased later are passed over
    // only if the caller skips erased ones.
    BlockIterator(OdDbDatabase* db, const TkBlockRecord& block) {
        TkDatabase* tk = db->toolkitDatabase();
        TkEntityHeader header;
        auto body = std::make_unique_for_overwrite<TkEntityBody>();
        TkRewindEntities(tk, block.entities);
        while (TkNextEntity(tk, block.entities, &header, body.get())) {
            switch (header.kind) {
            case TK_BLOCK:
            case TK_ENDBLK:
            case TK_VERTEX:
            case TK_SEQEND:
            case TK_ATTRIB: continue;
            default: m_ids.push_back(db->getOdDbObjectId(TkHandleValue(header.handle), true));
            }
        }
    }

    // In an empty block the start from the end is 0 - 1, which wraps to the largest size_t, so
    // done() is true at once.
    void start(bool atBeginning, bool skipErased) override {
        m_forward = atBeginning;
        m_at = atBeginning ? 0 : m_ids.size() - 1;  // from the end: one before the first is "done"
        if (skipErased) skip();
    }
    // One comparison covers both ends. Stepping back from position 0 wraps to the largest value,
    // which is past the size just as stepping beyond the last entry is.
    bool done() const override { return m_at >= m_ids.size(); }
    void step(bool forward, bool skipErased) override {
        if (done()) return;
        m_forward = forward;
        m_at = forward ? m_at + 1 : m_at - 1;
        if (skipErased) skip();
    }
    OdDbObjectId objectId() const override { return done() ? OdDbObjectId() : m_ids[m_at]; }
    OdDbEntityPtr entity(OdDb::OpenMode mode, bool openErasedOne) override {
        if (done()) return OdDbEntityPtr();
        // Null also when the object can't be opened or is not an entity, so callers test the
        // result and go on to the next.
        return OdDbEntity::cast(m_ids[m_at].openObject(mode, openErasedOne).get());
    }

private:
    void skip() {
        while (!done() && m_ids[m_at].isErased()) m_at = m_forward ? m_at + 1 : m_at - 1;
    }
    std::vector<OdDbObjectId> m_ids;
    size_t m_at = 0;  // a position past either end (size_t wraps below 0) is done
    bool m_forward = true;
};

// Null for an object in no drawing; callers then use the values held in the object itself.
TkDatabase* ToolkitOf(const OdDbObject* object) {
    return object->database() ? object->database()->toolkitDatabase() : nullptr;
}

// The BLOCK entity that opens a named block's list (none for the spaces).
bool BlockEntity(TkDatabase* tk, const TkBlockRecord& block, TkEntityHeader& header, TkEntityBody& body) {
    // Restarts the toolkit's walk over this list, so it must not be called in the middle of a loop
    // over the same block's entities.
    TkRewindEntities(tk, block.entities);
    return TkNextEntity(tk, block.entities, &header, &body) && header.kind == TK_BLOCK;
}

} // namespace

// ---- block table records ---------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbBlockTableRecord, OdDbObject, 0, 0, 0, u"BLOCK_RECORD", u"")

OdDbBlockTableRecord::OdDbBlockTableRecord() = default;
OdDbBlockTableRecord::~OdDbBlockTableRecord() = default;

// For a record in a drawing the toolkit's name counts. The member serves only until addOdDbObject
// has put the name into the toolkit.
OdString OdDbBlockTableRecord::getName() const {
    assertReadEnabled();
    TkBlockRecord block;
    if (TkDatabase* tk = ToolkitOf(this); tk && TkGetBlockRecord(tk, TkMakeHandle(getDbHandle()), &block))
        return OdString(block.name, kCodePageAnsi1252);
    return m_name;
}

void OdDbBlockTableRecord::setName(const OdString& name) {
    // The name can be set only before the record joins a drawing, since nothing here renames the
    // toolkit's block record.
    if (isDBRO()) throw OdError(eNotApplicable);
    assertWriteEnabled();
    m_name = name;
}

OdGePoint3d OdDbBlockTableRecord::origin() const {
    assertReadEnabled();
    TkDatabase* tk = ToolkitOf(this);
    TkBlockRecord block;
    if (!tk || !TkGetBlockRecord(tk, TkMakeHandle(getDbHandle()), &block)) return m_origin;
    TkEntityHeader header;
    auto body = std::make_unique_for_overwrite<TkEntityBody>();
    // The block is in the drawing but its list does not start with BLOCK, as with the spaces: the
    // base point is the origin.
    if (!BlockEntity(tk, block, header, *body)) return OdGePoint3d();
    return OdGePoint3d(body->block.base[0], body->block.base[1], body->block.base[2]);
}

void OdDbBlockTableRecord::setOrigin(const OdGePoint3d& origin) {
    assertWriteEnabled();
    // The member is set in every case, because addOdDbObject takes the base point from it for a
    // record not yet in a drawing.
    m_origin = origin;
    TkDatabase* tk = ToolkitOf(this);
    TkBlockRecord block;
    if (!tk || !TkGetBlockRecord(tk, TkMakeHandle(getDbHandle()), &block)) return;
    TkEntityHeader header;
    auto body = std::make_unique_for_overwrite<TkEntityBody>();
    if (!BlockEntity(tk, block, header, *body)) return;
    body->block.base[0] = origin.x;
    body->block.base[1] = origin.y;
    body->block.base[2] = origin.z;
    // Goes into the toolkit's BLOCK entity at once, since writeDxfFile has no pass for block
    // records.
    TkReplaceEntity(tk, &header, body.get());
}

OdDbObjectIteratorPtr OdDbBlockTableRecord::newIterator(bool atBeginning, bool skipErased, bool) const {
    assertReadEnabled();
    TkDatabase* tk = ToolkitOf(this);
    TkBlockRecord block{};
    // Both failures, no drawing and no record, end as a null entity list, so one test below
    // decides between the two iterators.
    if (!tk || !TkGetBlockRecord(tk, TkMakeHandle(getDbHandle()), &block)) block.entities = nullptr;
    OdDbObjectIteratorPtr it(block.entities ? new BlockIterator(database(), block) : nullptr, kOdRxObjAttach);
    if (it.isNull()) {
        // A record in no drawing holds nothing: an iterator that is done at once.
        struct Empty : OdDbObjectIterator {
            void start(bool, bool) override {}
            bool done() const override { return true; }
            void step(bool, bool) override {}
            OdDbObjectId objectId() const override { return OdDbObjectId(); }
            OdDbEntityPtr entity(OdDb::OpenMode, bool) override { return OdDbEntityPtr(); }
        };
        it.attach(new Empty());
    }
    it->start(atBeginning, skipErased);
    return it;
}

OdDbObjectId OdDbBlockTableRecord::appendOdDbEntity(OdDbEntity* entity) {
    // The block must be in a drawing already, because the entity is stored in the toolkit's list
    // for it. Entities can't be gathered in a free record first.
    if (!isDBRO()) throw OdError(eNotApplicable);
    assertWriteEnabled();
    return database()->addOdDbObject(entity, objectId());
}

OdResult OdDbBlockTableRecord::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    // Name and point are read even when they are then ignored, so that the stream stays in step
    // with dwgOutFields, which writes both in this order.
    const OdString name = filer->rdString();
    const OdGePoint3d origin = filer->rdPoint3d();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    // A record in a drawing keeps the toolkit's name and base point.
    if (!isDBRO()) {
        m_name = name;
        m_origin = origin;
    }
    return eOk;
}

void OdDbBlockTableRecord::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbObject::dwgOutFields(filer);
    filer->wrString(getName());
    filer->wrPoint3d(origin());
}

OdResult OdDbBlockTableRecord::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    // The two markers must follow each other in this order; if either is missing, the record is
    // refused.
    if (!filer->atSubclassData(u"AcDbSymbolTableRecord") || !filer->atSubclassData(u"AcDbBlockTableRecord"))
        return eBadDxfSequence;
    OdResBuf item;
    // Runs through the rest of the subclass, taking the name from group 2 and dropping the other
    // groups.
    while (filer->nextInSubclass(item))
        if (item.restype() == 2 && !isDBRO()) m_name = item.getString();
    return eOk;
}

void OdDbBlockTableRecord::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    filer->wrSubclassMarker(u"AcDbSymbolTableRecord");
    filer->wrSubclassMarker(u"AcDbBlockTableRecord");
    filer->wrString(2, getName());
}

// ---- the block table ---------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbBlockTable, OdDbObject, 0, 0, 0, u"TABLE", u"")

OdDbBlockTable::OdDbBlockTable() = default;
OdDbBlockTable::~OdDbBlockTable() = default;

OdDbObjectId OdDbBlockTable::getAt(const OdString& name) const {
    assertReadEnabled();
    TkDatabase* tk = ToolkitOf(this);
    TkHandle h{};
    // The toolkit does the search with the name in its 8-bit form. An unknown name gives a null
    // id, which is what has() tests for.
    if (!tk || !TkFindBlockRecord(tk, name.toAnsi().c_str(), &h)) return OdDbObjectId();
    return database()->getOdDbObjectId(TkHandleValue(h), true);
}

bool OdDbBlockTable::has(const OdString& name) const {
    return !getAt(name).isNull();
}

OdDbObjectId OdDbBlockTable::add(OdDbBlockTableRecord* record) {
    if (!isDBRO()) throw OdError(eNotApplicable);
    assertWriteEnabled();
    return database()->addOdDbObject(record, objectId());
}

// ---- block references ----------------------------------------------------------------------------------------

DWGOBJ_DEFINE_MEMBERS(OdDbBlockReference, OdDbEntity, 0, 0, 0, u"INSERT", u"")

OdDbBlockReference::OdDbBlockReference() : OdDbToolkitEntity(TK_INSERT) {}
OdDbBlockReference::~OdDbBlockReference() = default;

OdDbObjectId OdDbBlockReference::blockTableRecord() const {
    assertReadEnabled();
    return m_block;
}

// The id and the name in group 2 are set together, because dxfInFields finds the block by that
// name while the toolkit's record goes by the handle. A block that can't be opened leaves the name
// empty.
void OdDbBlockReference::setBlockTableRecord(const OdDbObjectId& block) {
    OdDbSchemaData& b = bodyForWrite();
    m_block = block;
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::cast(block.openObject().get());
    b.setText(2, record.isNull() ? OdString() : record->getName());
}

OdGePoint3d OdDbBlockReference::position() const {
    // Group 10 is stored in the plane of the normal, so it is converted on the way out, and
    // setPosition converts back on the way in.
    assertReadEnabled();
    return OdGeMatrix3d::planeToWorld(bodyNormal()).transform(body().point(10));
}
void OdDbBlockReference::setPosition(const OdGePoint3d& position) {
    bodyForWrite().setPoint(10, OdGeMatrix3d::worldToPlane(bodyNormal()).transform(position));
}
OdGeScale3d OdDbBlockReference::scaleFactors() const {
    assertReadEnabled();
    return OdGeScale3d(body().real(41), body().real(42), body().real(43));
}
void OdDbBlockReference::setScaleFactors(const OdGeScale3d& scale) {
    OdDbSchemaData& b = bodyForWrite();
    b.setReal(41, scale.sx);
    b.setReal(42, scale.sy);
    b.setReal(43, scale.sz);
}
double OdDbBlockReference::rotation() const {
    assertReadEnabled();
    return body().real(50);
}
void OdDbBlockReference::setRotation(double radians) {
    bodyForWrite().setReal(50, radians);
}
OdGeVector3d OdDbBlockReference::normal() const {
    assertReadEnabled();
    return bodyNormal();
}
void OdDbBlockReference::setNormal(const OdGeVector3d& normal) {
    // The stored group 10 is not converted to the new plane, so the world position may move with
    // the normal. Set the normal before the position.
    bodyForWrite().setPoint(210, OdGePoint3d(normal.x, normal.y, normal.z));
}

OdGeMatrix3d OdDbBlockReference::blockTransform() const {
    assertReadEnabled();
    OdGePoint3d base;
    if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_block.openObject().get()); !block.isNull())
        base = block->origin();
    const double r = body().real(50), c = std::cos(r), s = std::sin(r);
    OdGeMatrix3d rotate;
    rotate.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(c, s, 0), OdGeVector3d(-s, c, 0), OdGeVector3d::kZAxis);
    OdGeMatrix3d scale;
    scale.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(body().real(41), 0, 0),
                         OdGeVector3d(0, body().real(42), 0), OdGeVector3d(0, 0, body().real(43)));
    OdGeMatrix3d toBase, toInsertion;
    toBase.setToTranslation(OdGePoint3d::kOrigin - base);
    toInsertion.setToTranslation(body().point(10).asVector());
    // Applied from right to left. With base (1,0,0), scale 2, a quarter turn, insertion (10,0,0)
    // and normal +Z, the block's point (3,0,0) goes to (2,0,0), (4,0,0), (0,4,0) and at last
    // (10,4,0).
    return OdGeMatrix3d::planeToWorld(bodyNormal()) * toInsertion * rotate * scale * toBase;
}

namespace {

// The blocks being drawn through inserts, outermost first: a block met again inside itself is not
// drawn again. The entities drawn under the outermost insert are counted: blocks nest, so a small
// file can ask for more than it is worth drawing; past the budget the rest is left out.
struct InsertDrawing {
    std::vector<OdDbObjectId> blocks;
    size_t drawn = 0;
    bool traced = false;
};
// One per thread, so drawing on one thread does not count blocks another is drawing. The budget
// below is shared by all threads.
thread_local InsertDrawing g_inserts;
// 2 to the 20th, or 1,048,576 entities for each outermost insert.
size_t g_insertBudget = size_t{1} << 20;

} // namespace

// Returns the former budget, so that a caller can put it back afterwards.
size_t odSetInsertDrawBudget(size_t entities) {
    const size_t previous = g_insertBudget;
    g_insertBudget = entities;
    return previous;
}

bool OdDbBlockReference::worldDraw(OdGiWorldDraw* draw) const {
    assertReadEnabled();
    applyTraits(draw);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_block.openObject().get());
    InsertDrawing& state = g_inserts;
    // Reports success without drawing when the block can't be opened or is already on the stack.
    // If A holds an insert of B and B one of A, the inner A is left out and the walk ends.
    if (block.isNull() || std::find(state.blocks.begin(), state.blocks.end(), m_block) != state.blocks.end())
        return true;
    // An empty stack means that this is the outermost insert, so count and trace flag start
    // afresh; nested inserts go on with the running count.
    if (state.blocks.empty()) {
        state.drawn = 0;
        state.traced = false;
    }
    state.blocks.push_back(m_block);
    draw->geometry().pushModelTransform(blockTransform());
    // Undoes the two pushes above. It runs on the normal path and when a nested draw throws;
    // without it the block would stay on the stack and be skipped in later drawings.
    auto done = [&] {
        draw->geometry().popModelTransform();
        state.blocks.pop_back();
    };
    try {
        for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
            // Once the budget is passed, the count stays above it, so each enclosing insert stops
            // at its next entity too and the whole nest unwinds. The flag keeps that to one trace
            // message.
            if (++state.drawn > g_insertBudget) {
                if (!state.traced) odTrace("inserts nest beyond what is drawn: the rest left out");
                state.traced = true;
                break;
            }
            OdDbEntityPtr entity = it->entity();
            if (entity.isNull()) continue;
            // Set anew for each entity, so that none inherits the colour or layer of the one drawn
            // before it.
            OdGiSubEntityTraits& traits = draw->subEntityTraits();
            traits.setTrueColor(entity->color());
            traits.setLayer(entity->layer());
            entity->worldDraw(draw);
        }
    } catch (...) {
        done();
        throw;
    }
    done();
    return true;
}

OdResult OdDbBlockReference::explode(OdRxObjectPtrArray& entitySet) const {
    assertReadEnabled();
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_block.openObject().get());
    if (block.isNull()) return eNotApplicable;
    const OdGeMatrix3d xform = blockTransform();
    // Copies are gathered apart and handed over only when all have been transformed, so an error
    // leaves entitySet untouched. Inserts inside the block are copied as inserts; only one level
    // is opened.
    OdRxObjectPtrArray parts;
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        if (entity.isNull()) continue;
        OdDbEntityPtr copy = OdDbEntity::cast(entity->clone().get());
        if (copy.isNull()) return eNotApplicable;
        if (OdResult r = copy->transformBy(xform); r != eOk) return r;
        parts.append(OdRxObjectPtr(copy.get()));
    }
    for (const OdRxObjectPtr& p : parts) entitySet.append(p);
    return eOk;
}

OdResult OdDbBlockReference::transformBy(const OdGeMatrix3d& xform) {
    // The new placement without the base point: the transform after insertion, rotation and scale.
    OdGeMatrix3d toBase;
    OdGePoint3d base;
    if (OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(m_block.openObject().get()); !block.isNull())
        base = block->origin();
    toBase.setToTranslation(base.asVector());
    // blockTransform starts by moving the base point to the origin. The factor on the right
    // cancels that, so the origin of the result is the new insertion point and its axes carry
    // rotation and scale.
    const OdGeMatrix3d placed = xform * blockTransform() * toBase;
    OdGePoint3d origin;
    OdGeVector3d x, y, z;
    placed.getCoordSystem(origin, x, y, z);
    const double sx = x.length(), sz = z.length();
    // A zero x or z axis leaves no direction for the rotation or the normal. A zero y scale is
    // accepted, since y's direction follows from the other two.
    if (sx == 0 || sz == 0) return eCannotScaleNonUniformly;
    const OdGeVector3d normal = z.normal();
    // The axes must stay square to each other and to the normal.
    const double tol = 1e-9 * (1 + sx + y.length());
    if (std::fabs(x.dotProduct(y)) > tol * y.length() || std::fabs(x.dotProduct(normal)) > tol ||
        std::fabs(y.dotProduct(normal)) > tol)
        return eCannotScaleNonUniformly;
    // The y scale's sign: whether y runs along normal x x.
    const double sy = normal.crossProduct(x.normal()).dotProduct(y) >= 0 ? y.length() : -y.length();
    const OdGeMatrix3d toPlane = OdGeMatrix3d::worldToPlane(normal);
    const OdGeVector3d xPlane = toPlane.transform(x);
    // Opened for writing only after all checks, so a refused transform leaves the insert
    // unchanged.
    OdDbSchemaData& b = bodyForWrite();
    b.setPoint(210, OdGePoint3d(normal.x, normal.y, normal.z));
    b.setPoint(10, toPlane.transform(origin));
    b.setReal(41, sx);
    b.setReal(42, sy);
    b.setReal(43, sz);
    // The angle is measured from the x axis of the normal's plane, hence the use of xPlane and not
    // of the world vector.
    b.setReal(50, std::atan2(xPlane.y, xPlane.x));
    return eOk;
}

OdResult OdDbBlockReference::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbToolkitEntity::dxfInFields(filer); r != eOk) return r;
    // Cleared first, so that a name the drawing does not know leaves a null id and not the block
    // of an earlier read.
    m_block = OdDbObjectId();
    TkHandle h{};
    if (OdDbDatabase* db = filer->database();
        db && TkFindBlockRecord(db->toolkitDatabase(), body().text(2).toAnsi().c_str(), &h))
        m_block = db->getOdDbObjectId(TkHandleValue(h), true);
    return eOk;
}

// Reads just what dwgOutExtra writes; the two have to change together.
OdResult OdDbBlockReference::dwgInExtra(OdDbDwgFiler* filer) {
    m_block = filer->rdHardOwnershipId();
    return filer->filerStatus();
}

void OdDbBlockReference::dwgOutExtra(OdDbDwgFiler* filer) const {
    filer->wrHardOwnershipId(m_block);
}

OdResult OdDbBlockReference::bodyFromToolkit(TkDatabase*, const TkEntityHeader&, const TkEntityBody& body) {
    // In the toolkit's body the block is a handle, so it becomes an id here without a search by
    // name; a null handle gives a null id.
    OdDbDatabase* db = database();
    m_block = db && !TkIsNullHandle(body.insert.block) ? db->getOdDbObjectId(TkHandleValue(body.insert.block), true)
                                                       : OdDbObjectId();
    return eOk;
}

// An id from another drawing, or a null one, leaves the body's block handle as the caller passed
// it, because a handle means something only within its own drawing.
bool OdDbBlockReference::bodyToToolkit(TkDatabase* db, TkEntityBody& body) const {
    // The block of the id, when it is the drawing's.
    if (m_block.database() && m_block.database()->toolkitDatabase() == db)
        body.insert.block = TkMakeHandle(m_block.getHandle());
    return true;
}
