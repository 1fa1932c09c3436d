// Surfaces and solids through the host's 3D modeller: the entity, with everything it references, is
// written into a temporary IGES file, which the modeller's IGES reader reads; the graphics it answers
// (in millimetres) are scaled into the file's unit and placed with the entity's attributes. Top-level
// entities of the same attributes share one file and one read.
#include "igesimp.h"

#include "filtererror.h"
#include "igesmodeller.h"
#include "igestempfile.h"

#include <coredb/properties.h>
#include <modeler3d.h>

#include <memory>
#include <vector>

using namespace IgesLib;

namespace {

// Top-level surfaces and solids that go to the modeller in one file.
constexpr size_t kModellerBatch = 1000;

// The objects of one conversion, given back in this order however it ends: the entities (which the
// importer's database owns) taken out of the temporary database, the file deleted, the temporary
// database destroyed, the modeller's reader released. The members go in the reverse order of their
// declaration, so the reader is released too when no database can be made.
class CModellerConversion {
public:
    CModellerConversion(IHostIgesTranslator* translator, const std::vector<CIgesEntity*>& entities)
        : m_translator(translator), m_entities(entities), m_db(CIgesDB::Create()) {}
    ~CModellerConversion() { Detach(); }
    CModellerConversion(const CModellerConversion&) = delete;
    CModellerConversion& operator=(const CModellerConversion&) = delete;

    CIgesDB* Database() const { return m_db.get(); }
    CIgesTempFile& File() { return m_file; }
    void Attach() {
        for (CIgesEntity* e : m_entities)
            m_db->AttachEntity(e);
    }
    // Each entity is first in the table when its turn comes.
    void Detach() {
        for (CIgesEntity* e : m_entities)
            m_db->DetachEntity(e);
    }

private:
    struct Destroy {
        void operator()(CIgesDB* db) const { db->Destroy(); }
    };

    CModellerHeld<IHostIgesTranslator> m_translator;
    const std::vector<CIgesEntity*>& m_entities;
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
    return ConvertThroughModeller(parent, std::vector<CIgesEntity*>{entity});
}

bool CIgesImp::ConvertThroughModeller(GraphicStruct* parent, const std::vector<CIgesEntity*>& entities) {
    if (entities.empty()) return false;
    AppStruct* app = GetApp();
    if (!AppIs3DModelerEnable(app)) return false;
    IHost3DModeler* modeler = AppGet3DModeler(app);
    IHostIgesTranslator* translator = modeler ? modeler->GetIgesTranslator() : nullptr;
    if (!translator) return false;
    CModellerConversion conversion(translator, entities);

    // Taken before the write, which must not be what decides them.
    CIgesEntity* first = entities.front();
    const int type = first->GetType();
    const int view = first->GetView();
    const int colour = first->GetColor();

    CIgesDB* db = conversion.Database();
    CopyGlobal(*db->GetGlobal(), *m_db->GetGlobal());
    conversion.Attach();
    // A file cannot hold an entity that reaches itself again: that one entity is skipped (each of a
    // batch that holds one goes on its own).
    if (db->HasReferenceCycle()) {
        conversion.Detach();
        if (entities.size() > 1) {
            bool added = false;
            for (CIgesEntity* e : entities)
                added = ConvertThroughModeller(parent, e) || added;
            return added;
        }
        IGES_TRACE("Object type %d refers to itself through its dependents: skipped.", type);
        return false;
    }
    const char* path = conversion.File().Path();
    if (!path || db->Write(path) < 0) throw new CExceptionKvw(FILTER_ERR_VALUE);
    conversion.Detach();

    // Nothing back: each entity is named.
    auto madeNothing = [&] {
        for (CIgesEntity* e : entities)
            IGES_TRACE("The 3D modeller made nothing of object type %d.", e->GetType());
    };
    if (!translator->Read(path)) {
        madeNothing();
        return false;
    }
    int added = 0;
    while (GraphicStruct* graphic = translator->NextResult(m_modellerFlag)) {
        CHGraphic holder(graphic);
        SetPenColor(graphic, colour);
        SetPenWidth(graphic, first);
        GraphicTransform(graphic, m_fromMillimetres.GetHandle(), 0, 1, 0, 0);
        SetLayerFromView(graphic, view);
        GraphicAdd(parent, graphic);
        ++added;
    }
    if (added == 0) madeNothing();
    return added > 0;
}

bool CIgesImp::BatchForModeller(GraphicStruct* parent, CIgesEntity* entity) {
    // What ConvertEntity would hand to the modeller on its own at the top level: no block, no
    // conversion under way.
    if (!entity || FamilyOf(entity->GetType()) != EFamily::Modeller || m_expanding > 0 ||
        entity->GetReferrerCount() > 1 || m_blocks.count(entity) || m_converting.count(entity))
        return false;
    if (!m_modellerBatch.empty()) {
        CIgesEntity* first = m_modellerBatch.front();
        if (entity->GetColor() != first->GetColor() || entity->GetView() != first->GetView() ||
            entity->GetLineWeight() != first->GetLineWeight())
            ConvertModellerBatch(parent);
    }
    if (DropsNonFinite(entity, true)) return true;
    BlocksFromDrawing(GetDrawing());
    m_modellerBatch.push_back(entity);
    if (m_modellerBatch.size() >= kModellerBatch) ConvertModellerBatch(parent);
    return true;
}

void CIgesImp::ConvertModellerBatch(GraphicStruct* parent) {
    if (m_modellerBatch.empty()) return;
    std::vector<CIgesEntity*> batch;
    batch.swap(m_modellerBatch);
    ConvertThroughModeller(parent, batch);
}
