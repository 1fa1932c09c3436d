// The provider's protocol-extension base, the links between host graphics and DWG entities, and the
// conversions of a whole drawing.
#include "dwgproviderpe.h"

#include "coredb/graphiclinks.h"
#include "coredb/shells.h"

#include "dwgobj/dwgobj.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// Links host graphics with DWG entities in both directions, and converts whole drawings either way
// through the extensions attached to entity classes. The base extension answers with a null id,
// null, false or no action, so a derived one overrides what it handles. A graphic carries its
// entity's id in its own links, while the way back is a single map keyed by database and handle.
// Both conversions record the database on the drawing, open model space and count what was
// converted, failed or skipped. The map has to be emptied while the framework still runs, as its
// entries hold databases.
DWGOBJ_DEFINE_ABSTRACT_MEMBERS(OdDbEntityKvPE, OdRxObject)

OdDbEntityKvPE::OdDbEntityKvPE() = default;
OdDbEntityKvPE::~OdDbEntityKvPE() = default;

OdDbObjectId OdDbEntityKvPE::createEntity(OdDbBlockTableRecord*, GraphicStruct*, void*) {
    return OdDbObjectId();
}
GraphicStruct* OdDbEntityKvPE::createGraphic(OdDbEntity*, GraphicStruct*, void*) {
    return nullptr;
}
void OdDbEntityKvPE::dumpProps(const OdDbEntity*, std::string&) const {}
void OdDbEntityKvPE::dumpAnchors(const OdDbEntity*, std::string&) const {}
// With this default the pass from host to database goes on to the next extension when it looks for
// one that takes a graphic.
bool OdDbEntityKvPE::isSupported(GraphicStruct*, OdDbBlockTableRecord*, void*) const {
    return false;
}
bool OdDbEntityKvPE::updateEntity(OdDbEntity*, GraphicStruct*) {
    return false;
}
bool OdDbEntityKvPE::updateGraphic(GraphicStruct*, const OdDbEntity*) {
    return false;
}
bool OdDbEntityKvPE::updateEntityProperty(OdDbEntity*, GraphicStruct*, LONG) {
    return false;
}
bool OdDbEntityKvPE::updateStyle(OdDbEntity*, GraphicStruct*, const KvStyleModifyRecord*) {
    return false;
}
OdDbObjectId OdDbEntityKvPE::updateStyle(const KvStyleChangeRecord*) {
    return OdDbObjectId();
}
bool OdDbEntityKvPE::updateEntity3D(OdDbEntity*, GraphicStruct*) {
    return false;
}
bool OdDbEntityKvPE::deleteEntity(OdDbEntity*, GraphicStruct*) {
    return false;
}
void OdDbEntityKvPE::scanKvadDb(OdDbDatabase*, DrawingStruct*) {}

// ---- links --------------------------------------------------------------------------------------

namespace dwgproviderpe {

// The graphic ids recorded on entities: by database and handle for an object a database holds, by
// the object itself for one that is in none. Each entry holds its database, so that no other
// database can come to stand at the same address while the entry is there.
struct GraphicIdEntry {
    // Null for an object that is in no database.
    OdRxObjectPtr database;
    LONG graphicId;
};
std::map<std::pair<const void*, OdUInt64>, GraphicIdEntry>& GraphicIds() {
    // Built on the first call, so it does not depend on the order in which static objects of other
    // files are set up.
    static std::map<std::pair<const void*, OdUInt64>, GraphicIdEntry> ids;
    return ids;
}

std::pair<const void*, OdUInt64> KeyOf(const OdDbObject* object) {
    // A handle is unique within one database only, so the database is part of the key. The key
    // changes when an object joins a database: an id recorded before that is not found afterwards.
    if (OdDbDatabase* db = object->database()) return {db, static_cast<OdUInt64>(object->getDbHandle())};
    return {nullptr, reinterpret_cast<OdUInt64>(object)};
}

} // namespace dwgproviderpe


// Forgets the graphic ids recorded on entities (the provider stops).
void DwgProviderForgetGraphicIds() {
    // Dropping the entries also drops their hold on the databases, which is why the stop calls
    // this before the modules unload and the framework ends.
    dwgproviderpe::GraphicIds().clear();
}

OdDbObjectId GraphicGetOdDbObjectId(GraphicStruct* graphic) {
    // A null id means no graphic, no links or no entity recorded; the caller cannot tell these
    // apart.
    return graphic && graphic->links ? graphic->links->dwgId : OdDbObjectId();
}

void GraphicAddOdDbObjectID(GraphicStruct* graphic, const OdDbObjectId& id) {
    if (!graphic) return;
    hostdb::GraphicLinks& links = hostdb::LinksOf(graphic);
    links.dwgId = id;
    // The database is replaced together with the id, so the two always match here. Passing a null
    // id unlinks the graphic and lets the database go.
    links.dwgDatabase = OdRxObjectPtr(id.isNull() ? nullptr : static_cast<OdRxObject*>(id.database()));
}

void GraphicAddOdDbTrxClass(GraphicStruct* graphic, const OdString& className) {
    if (graphic) hostdb::LinksOf(graphic).dwgClass = className.toUtf8();
}

OdString GraphicGetOdDbTrxClass(GraphicStruct* graphic) {
    return graphic && graphic->links ? OdString(graphic->links->dwgClass.c_str()) : OdString();
}

LONG OdDbObjectGetGraphicId(const OdDbObject* object, int) {
    if (!object) return 0;
    const auto found = dwgproviderpe::GraphicIds().find(dwgproviderpe::KeyOf(object));
    // 0 is the answer for no record, so a graphic id of 0 cannot be told from none.
    return found == dwgproviderpe::GraphicIds().end() ? 0 : found->second.graphicId;
}

void OdDbObjectAddGraphicId(OdDbObject* object, LONG graphicId) {
    if (!object) return;
    OdDbDatabase* db = object->database();
    // A second call for the same object replaces the earlier id.
    dwgproviderpe::GraphicIds()[dwgproviderpe::KeyOf(object)] =
        dwgproviderpe::GraphicIdEntry{OdRxObjectPtr(static_cast<OdRxObject*>(db)), graphicId};
}

// ---- conversions ----------------------------------------------------------------------------------

OdDbEntityKvPEPtr DwgProviderExtensionOf(const OdDbEntity* entity) {
    // Until the base class is registered there is no class to look an extension up by, so the
    // answer is null, as for an entity without one.
    if (!entity || !OdDbEntityKvPE::desc() || !entity->isA()) return OdDbEntityKvPEPtr();
    OdRxObjectPtr x = entity->isA()->getX(OdDbEntityKvPE::desc());
    return OdDbEntityKvPEPtr(static_cast<OdDbEntityKvPE*>(x.get()));
}

DwgProviderCounts DwgProviderDatabaseToHost(OdDbDatabase* database, DrawingStruct* drawing) {
    DwgProviderCounts counts;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    // The counts go back untouched here and when model space does not open, which looks the same
    // to the caller as an empty drawing.
    if (!database || !root) return counts;
    DrawingRecSetDwgDatabase(drawing, database);
    OdDbBlockTableRecordPtr space = OdDbBlockTableRecord::cast(database->getModelSpaceId().openObject().get());
    if (space.isNull()) return counts;
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
        OdDbEntityPtr entity = it->entity();
        OdDbEntityKvPEPtr pe = DwgProviderExtensionOf(entity.get());
        if (pe.isNull()) {
            ++counts.skipped;
            continue;
        }
        // The drawing has the layers of the database's entities (the colour of a new one: black).
        const std::string layer = entity->layer().toAnsi();
        // The layer is made before the graphic, and it stays even when the conversion below fails.
        // Entities skipped above add no layer.
        if (!layer.empty()) LayerNew(drawing, layer.c_str(), 1, 0, 0, 0, 0);
        // The new graphic is only tested for null. Of five entities, one without an extension and
        // one that yields null, the counts are 3 converted, 1 failed and 1 skipped.
        if (pe->createGraphic(entity.get(), root, nullptr))
            ++counts.converted;
        else
            ++counts.failed;
    }
    return counts;
}

namespace dwgproviderpe {

// The extensions attached to registered classes, in registration order.
std::vector<OdDbEntityKvPEPtr> Extensions() {
    std::vector<OdDbEntityKvPEPtr> found;
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    if (dictionary.isNull() || !OdDbEntityKvPE::desc()) return found;
    for (OdUInt32 i = 0; i < dictionary->numEntries(); ++i) {
        auto* c = static_cast<OdRxClass*>(dictionary->getAt(i).get());
        // The order of this list matters: the first extension in it that supports a graphic gets
        // it.
        if (OdRxObject* x = c ? c->ownX(OdDbEntityKvPE::desc()) : nullptr)
            found.push_back(OdDbEntityKvPEPtr(static_cast<OdDbEntityKvPE*>(x)));
    }
    return found;
}

} // namespace dwgproviderpe

DwgProviderCounts DwgProviderHostToDatabase(DrawingStruct* drawing, OdDbDatabase* database) {
    DwgProviderCounts counts;
    GraphicStruct* root = DrawingGetModelRoot(drawing);
    if (!database || !root) return counts;
    DrawingRecSetDwgDatabase(drawing, database);
    // Opened for writing, unlike in the other direction, because the extensions create their
    // entities in this record.
    OdDbBlockTableRecordPtr space =
        OdDbBlockTableRecord::cast(database->getModelSpaceId().openObject(OdDb::kForWrite).get());
    if (space.isNull()) return counts;
    // Collected once for the whole pass, and the smart pointers in the list back the plain pointer
    // kept in taker.
    const std::vector<OdDbEntityKvPEPtr> extensions = dwgproviderpe::Extensions();
    // Depth first with a stack of its own, so that no depth of groups runs the call stack out.
    std::vector<GraphicStruct*> pending;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(root, &pos); g; g = GraphicNext(root, &pos)) pending.push_back(g);
    // The stack is popped from the back, so A, B, C is stored as C, B, A and A is handled first.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        GraphicStruct* g = pending.back();
        pending.pop_back();
        const OdDbEntityKvPE* taker = nullptr;
        for (const OdDbEntityKvPEPtr& pe : extensions)
            if (pe->isSupported(g, space.get(), nullptr)) {
                taker = pe.get();
                break;
            }
        if (taker && GraphicRecKind(g) == GRAPHIC_KIND_SURFACE) {
            // The list is walked through const references, but createEntity is not const. A null
            // id counts as a failure.
            if (const_cast<OdDbEntityKvPE*>(taker)->createEntity(space.get(), g, nullptr).isNull())
                ++counts.failed;
            else
                ++counts.converted;
            // A surface that was taken is converted as a whole, so its children are not put on the
            // stack.
            continue;
        }
        // Blocks are neither entered nor counted.
        if (GraphicRecKind(g) == GRAPHIC_KIND_BLOCK) continue;
        const size_t before = pending.size();
        HostPosition child = 0;
        for (GraphicStruct* c = GraphicFirst(g, &child); c; c = GraphicNext(g, &child)) pending.push_back(c);
        // Only a graphic without children and without a taker is skipped; a group is not counted
        // itself, its members are.
        if (pending.size() == before && !taker) ++counts.skipped;
        // Only the children just added are reversed. With C, B waiting and children a1, a2 of A,
        // the stack becomes C, B, a2, a1, so a1 comes next and B after A's children.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }
    return counts;
}
