// The DWG provider's protocol extension for entities that convert to host graphics and back
// (OdDbEntityKvPE), the links it records between a host graphic and a DWG entity, and the
// conversions of a whole drawing that find the extension on an entity's class.
#pragma once

#include "coredb.h"

#include "dwgobj/dbblock.h"
#include "dwgobj/dbentity.h"

#include <string>

class OdDbDatabase;
// What the provider hands the style updates (its own records; the extensions pass them on).
struct KvStyleModifyRecord;
struct KvStyleChangeRecord;

// The protocol-extension base. A module attaches an object of a class derived from it to an entity
// class (OdRxClass::addX with OdDbEntityKvPE::desc()); the provider finds it on the entity's class.
// The base's operations answer "nothing done": a null id, a null graphic, false.
class GX_API OdDbEntityKvPE : public OdRxObject {
    DWGOBJ_DECLARE_MEMBERS(OdDbEntityKvPE)
public:
    OdDbEntityKvPE();
    ~OdDbEntityKvPE() override;

    // Slots after OdRxObject's, in this order.
    // The entity standing for the graphic in the owner's database.
    virtual OdDbObjectId createEntity(OdDbBlockTableRecord* owner, GraphicStruct* graphic, void* reserved);
    // A new host graphic for the entity under the parent graphic.
    virtual GraphicStruct* createGraphic(OdDbEntity* entity, GraphicStruct* parent, void* reserved);
    // The entity's properties and anchors as text lines appended to `out`.
    virtual void dumpProps(const OdDbEntity* entity, std::string& out) const;
    virtual void dumpAnchors(const OdDbEntity* entity, std::string& out) const;
    // Whether the extension converts the graphic (the provider asks before createEntity).
    virtual bool isSupported(GraphicStruct* graphic, OdDbBlockTableRecord* owner, void* reserved) const;
    virtual bool updateEntity(OdDbEntity* entity, GraphicStruct* graphic);
    virtual bool updateGraphic(GraphicStruct* graphic, const OdDbEntity* entity);
    virtual bool updateEntityProperty(OdDbEntity* entity, GraphicStruct* graphic, LONG propertyId);
    virtual bool updateStyle(OdDbEntity* entity, GraphicStruct* graphic, const KvStyleModifyRecord* record);
    virtual OdDbObjectId updateStyle(const KvStyleChangeRecord* record);
    virtual bool updateEntity3D(OdDbEntity* entity, GraphicStruct* graphic);
    virtual bool deleteEntity(OdDbEntity* entity, GraphicStruct* graphic);
    virtual void scanKvadDb(OdDbDatabase* database, DrawingStruct* drawing);
};
using OdDbEntityKvPEPtr = OdSmartPtr<OdDbEntityKvPE>;

// ---- links between a host graphic and a DWG entity ---------------------------------------------
// The entity recorded on a graphic (GraphicAddOdDbObjectID); null when none. The graphic keeps the
// entity's database alive while the record stands.
GX_API OdDbObjectId GraphicGetOdDbObjectId(GraphicStruct* graphic);
GX_API void GraphicAddOdDbObjectID(GraphicStruct* graphic, const OdDbObjectId& id);
// The run-time class of the entity a graphic came from; empty when none.
GX_API void GraphicAddOdDbTrxClass(GraphicStruct* graphic, const OdString& className);
GX_API OdString GraphicGetOdDbTrxClass(GraphicStruct* graphic);
// The graphic id recorded on an entity (0 when none), and its record (a later record replaces it).
// The provider keeps these records until it stops.
GX_API LONG OdDbObjectGetGraphicId(const OdDbObject* object, int reserved = 0);
GX_API void OdDbObjectAddGraphicId(OdDbObject* object, LONG graphicId);

// ---- conversions ------------------------------------------------------------------------------
// The extension the entity's class (or a parent class) carries, with a reference; null when none.
GX_API OdDbEntityKvPEPtr DwgProviderExtensionOf(const OdDbEntity* entity);
// What a drawing's conversion did.
struct DwgProviderCounts {
    long converted = 0; // graphics (entities) made or found
    long skipped = 0;   // entities without an extension, or graphics no extension takes
    long failed = 0;    // conversions that answered nothing
};
// Every entity of the database's model space whose class carries an extension becomes a host graphic
// under the drawing's model root, through the extension's createGraphic. The drawing is tied to the
// database first, and gets the layers those entities are on.
GX_API DwgProviderCounts DwgProviderDatabaseToHost(OdDbDatabase* database, DrawingStruct* drawing);
// Every graphic of the drawing's model space (children of groups too, not those of blocks) that an
// extension supports becomes an entity of the database's model space, through that extension's
// createEntity; the first registered class whose extension supports the graphic converts it. The
// drawing is tied to the database first.
GX_API DwgProviderCounts DwgProviderHostToDatabase(DrawingStruct* drawing, OdDbDatabase* database);
