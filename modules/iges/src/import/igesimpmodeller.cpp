// Surfaces and solids through the host's 3D modeller: the entity, with everything it references, is
// written alone into a temporary IGES file, which the modeller's IGES reader reads; the graphics it
// answers (in millimetres) are scaled into the file's unit and placed with the entity's attributes.
#include "igesimp.h"

#include "filtererror.h"
#include "igesmodeller.h"
#include "igestempfile.h"

#include <coredb/properties.h>
#include <modeler3d.h>

#include <memory>

using namespace IgesLib;

namespace {

// The objects of one conversion, given back in this order however it ends: the entity (which the
// importer's database owns) taken out of the temporary database, the file deleted, the temporary
// database destroyed, the modeller's reader released. The members go in the reverse order of their
// declaration, so the reader is released too when no database can be made.
class CModellerConversion {
public:
    CModellerConversion(IHostIgesTranslator* translator, CIgesEntity* entity)
        : m_translator(translator), m_entity(entity), m_db(CIgesDB::Create()) {}
    ~CModellerConversion() { m_db->DetachEntity(m_entity); }
    CModellerConversion(const CModellerConversion&) = delete;
    CModellerConversion& operator=(const CModellerConversion&) = delete;

    CIgesDB* Database() const { return m_db.get(); }
    CIgesTempFile& File() { return m_file; }

private:
    struct Destroy {
        void operator()(CIgesDB* db) const { db->Destroy(); }
    };

    CModellerHeld<IHostIgesTranslator> m_translator;
    CIgesEntity* m_entity;
    std::unique_ptr<CIgesDB, Destroy> m_db;
    CIgesTempFile m_file;
};

// The file's Global section, but for the digit counts and powers of ten: the library's own keep every
// digit of the reals written (a file may declare fewer than it holds).
void CopyGlobal(SGlobalSection& target, const SGlobalSection& source) {
    const SGlobalSection defaults = target;
    target = source;
    target.nSingleMaxPower = defaults.nSingleMaxPower;
    target.nSingleDigits = defaults.nSingleDigits;
    target.nDoubleMaxPower = defaults.nDoubleMaxPower;
    target.nDoubleDigits = defaults.nDoubleDigits;
}

} // namespace

bool CIgesImp::ConvertThroughModeller(GraphicStruct* parent, CIgesEntity* entity) {
    AppStruct* app = GetApp();
    if (!AppIs3DModelerEnable(app)) return false;
    IHost3DModeler* modeler = AppGet3DModeler(app);
    IHostIgesTranslator* translator = modeler ? modeler->GetIgesTranslator() : nullptr;
    if (!translator) return false;
    CModellerConversion conversion(translator, entity);

    // Taken before the write, which must not be what decides them.
    const int type = entity->GetType();
    const int view = entity->GetView();
    const int colour = entity->GetColor();

    CIgesDB* db = conversion.Database();
    CopyGlobal(*db->GetGlobal(), *m_db->GetGlobal());
    db->AttachEntity(entity);
    // A file cannot hold an entity that reaches itself again: that one entity is skipped.
    if (db->HasReferenceCycle()) {
        IGES_TRACE("Object type %d refers to itself through its dependents: skipped.", type);
        return false;
    }
    const char* path = conversion.File().Path();
    if (!path || db->Write(path) < 0) throw new CExceptionKvw(FILTER_ERR_VALUE);
    db->DetachEntity(entity);

    if (!translator->Read(path)) {
        IGES_TRACE("The 3D modeller made nothing of object type %d.", type);
        return false;
    }
    int added = 0;
    while (GraphicStruct* graphic = translator->NextResult(m_modellerFlag)) {
        CHGraphic holder(graphic);
        SetPenColor(graphic, colour);
        SetPenWidth(graphic, entity);
        GraphicTransform(graphic, m_fromMillimetres.GetHandle(), 0, 1, 0, 0);
        SetLayerFromView(graphic, view);
        GraphicAdd(parent, graphic);
        ++added;
    }
    if (added == 0) IGES_TRACE("The 3D modeller made nothing of object type %d.", type);
    return added > 0;
}
