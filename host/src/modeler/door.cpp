// The host's side of the door to the modeller's library: the library is loaded through the platform's
// loader the first time a body, a B-spline curve or the IGES exchange needs it, and every call goes
// through the table it answers. What holds no body (a null body, a graphic of another class) is
// answered here without loading it.
#include "bodybounds.h"
#include "coredb/records.h"
#include "modelerentries.h"
#include "modelerhost.h"

#include <atomic>
#include <cstdio>

namespace hostmodeler {

namespace {

std::atomic<const ModelerEntries*> g_entries{nullptr};

const ModelerEntries* Load() {
    HMODULE module = LoadLibraryA(kModelerLibrary);
    using Entries = const ModelerEntries* (*)();
    auto entries = module ? reinterpret_cast<Entries>(reinterpret_cast<void (*)()>(GetProcAddress(module, kModelerEntriesExport))) : nullptr;
    if (!entries) {
        std::fprintf(stderr, "The 3D modeller's library (%s) cannot be loaded: %s\n", kModelerLibrary,
                     module ? "it has no table of entries" : "see above");
        return nullptr;
    }
    return entries();
}

// Whether a graphic is of the B-spline curve class, the only one whose extents and points the
// modeller gives.
bool IsCurveGraphic(GraphicStruct* graphic) {
    AppStruct* app = graphic ? GraphicGetApp(graphic) : nullptr;
    const LONG id = graphic ? GraphicRecRegenID(graphic) : 0;
    return app && id != 0 && id == RegenMethodFromName(app, "KVW30CURVE");
}

} // namespace

const ModelerEntries* Modeler() {
    if (const ModelerEntries* loaded = g_entries.load(std::memory_order_acquire)) return loaded;
    static const ModelerEntries* const once = Load();
    g_entries.store(once, std::memory_order_release);
    return once;
}

const ModelerEntries* ModelerIfLoaded() {
    return g_entries.load(std::memory_order_acquire);
}

void BodyDeleter::operator()(ModelerBody* body) const {
    // A body comes from the modeller's library, which is loaded while any body lives.
    if (body) Modeler()->deleteBody(body);
}

ModelerBody* CopyBody(const ModelerBody* body) {
    return body ? Modeler()->copyBody(body) : nullptr;
}

bool TransformBody(ModelerBody* body, const MatrixStruct* matrix) {
    return body && Modeler()->transformBody(body, matrix);
}

bool WriteBodyText(const ModelerBody* body, std::string& out, std::string* why) {
    if (!body) {
        out.clear();
        if (why) *why = "no body";
        return false;
    }
    return Modeler()->writeBodyText(body, out, why);
}

ModelerBody* ReadBodyText(std::string_view text, std::string* why) {
    const ModelerEntries* m = Modeler();
    if (!m) {
        if (why) *why = "the 3D modeller cannot be loaded";
        return nullptr;
    }
    return m->readBodyText(text, why);
}

bool CheckBodyText(std::string_view text, std::string* why) {
    const ModelerEntries* m = Modeler();
    if (!m) {
        if (why) *why = "the 3D modeller cannot be loaded";
        return false;
    }
    return m->checkBodyText(text, why);
}

bool BodyIsGroup(const ModelerBody* body) {
    return body && Modeler()->bodyIsGroup(body);
}

void SetBodyGroup(ModelerBody* body, bool group) {
    if (body) Modeler()->setBodyGroup(body, group);
}

std::unique_ptr<IHost3DModeler> NewModeler(AppStruct* app) {
    const ModelerEntries* m = Modeler();
    return std::unique_ptr<IHost3DModeler>(m ? m->newModeler(app) : nullptr);
}

IHostIgesExporter* OwnIgesExporter() {
    const ModelerEntries* m = Modeler();
    return m ? m->ownIgesExporter() : nullptr;
}

IHostIgesTranslator* OwnIgesTranslator(AppStruct* app) {
    const ModelerEntries* m = Modeler();
    return m ? m->ownIgesTranslator(app) : nullptr;
}

bool CurvePoints(GraphicStruct* graphic, const MatrixStruct* frame, double tolerance, int most,
                 std::vector<double>& xyz) {
    xyz.clear();
    if (!IsCurveGraphic(graphic)) return false;
    const ModelerEntries* m = Modeler();
    return m && m->curvePoints(graphic, frame, tolerance, most, xyz);
}

} // namespace hostmodeler

void HostSetIgesReadHook(std::function<void(const char* path)> hook) {
    // No hook to take away from a modeller that is not loaded.
    const hostmodeler::ModelerEntries* m = hook ? hostmodeler::Modeler() : hostmodeler::ModelerIfLoaded();
    if (m) m->setIgesReadHook(std::move(hook));
}

long HostModelerLiveObjects() {
    const hostmodeler::ModelerEntries* m = hostmodeler::ModelerIfLoaded();
    return m ? m->liveObjects() : 0;
}

extern "C" {

int GraphicAddBodyExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!GraphicGetAcisProperty(graphic) || !extents) return 0;
    return hostmodeler::Modeler()->addBodyExtents(graphic, extents, matrix);
}

int GraphicAddBodyBounds(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!GraphicGetAcisProperty(graphic) || !extents) return 0;
    return hostmodeler::Modeler()->addBodyBounds(graphic, extents, matrix);
}

int GraphicAddCurveExtents(GraphicStruct* graphic, ExtentsStruct* extents, const MatrixStruct* matrix) {
    if (!extents || !hostmodeler::IsCurveGraphic(graphic)) return 0;
    const hostmodeler::ModelerEntries* m = hostmodeler::Modeler();
    return m ? m->addCurveExtents(graphic, extents, matrix) : 0;
}

} // extern "C"
