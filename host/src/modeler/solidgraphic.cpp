// The modeller as the application offers it, the body a solid graphic owns and the solid class's
// tessellation request.
#include "coredb/records.h"
#include "modelerhost.h"

#include <nettle/sha2.h>

#include <cstdio>
#include <string>

namespace {

bool g_available = true;

std::function<IHostIgesExporter*()>& IgesExporterFactory() {
    static std::function<IHostIgesExporter*()> factory;
    return factory;
}

std::function<IHostIgesTranslator*()>& IgesTranslatorFactory() {
    static std::function<IHostIgesTranslator*()> factory;
    return factory;
}

int SolidRequest(GraphicStruct* graphic, int code, void* data) {
    if (code != kRegenRequestMesh || !data) return -1;
    ModelerBody* body = GraphicGetAcisProperty(graphic);
    if (!body) return -1;
    AppStruct* app = GraphicGetApp(graphic);
    IHost3DModeler* modeler = app ? AppGet3DModeler(app) : nullptr;
    // The body is tessellated even when the host withdrew its modeller: the graphic still has it.
    std::unique_ptr<IHost3DModeler> own;
    if (!modeler) {
        own = hostmodeler::NewModeler(app);
        modeler = own.get();
    }
    GraphicStruct* mesh = modeler->Tessellate(body);
    if (!mesh) return -1;
    // The polyface comes as the child of a plain graphic: the caller disposes of the holder, and the
    // polyface is never a free graphic that a wrapper of it would take for its own. Both are drawn in
    // the solid's colour (by block), not in a colour of their own, and with the solid's pen width.
    GraphicStruct* holder = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    const double width = GraphicGetPenWidthEx(graphic);
    const BYTE scaleSystem = GraphicGetScaleSystem(graphic);
    if (holder) {
        GraphicSetPenColor(holder, HOST_COLOR_BYBLOCK);
        GraphicSetPenWidth(holder, width);
        GraphicSetScaleSystem(holder, scaleSystem);
    }
    GraphicSetPenColor(mesh, HOST_COLOR_BYBLOCK);
    GraphicSetPenWidth(mesh, width);
    GraphicSetScaleSystem(mesh, scaleSystem);
    if (!holder || !GraphicAdd(holder, mesh)) {
        GraphicDispose(&mesh);
        GraphicDispose(&holder);
        return -1;
    }
    *static_cast<GraphicStruct**>(data) = holder;
    return 0;
}

} // namespace

namespace hostmodeler {

IHostIgesExporter* NewIgesExporter() {
    return IgesExporterFactory() ? IgesExporterFactory()() : OwnIgesExporter();
}

IHostIgesTranslator* NewIgesTranslator(AppStruct* app) {
    return IgesTranslatorFactory() ? IgesTranslatorFactory()() : OwnIgesTranslator(app);
}

GraphicStruct* NewSolidGraphic(AppStruct* app, ModelerBody* body) {
    BodyPtr held(body);
    GraphicStruct* solid = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    if (!solid) return nullptr;
    GraphicSetRegenMethod(solid, RegenMethodFromName(app, "KVW60ACISSOLID"));
    GraphicSetAcisProperty(solid, held.release());
    GraphicSetSolid(solid, 1);
    return solid;
}

std::function<int(GraphicStruct*, int, void*)> BuiltinRequest(std::string_view className) {
    if (className == "KVW60ACISSOLID") return SolidRequest;
    if (className == "KVW30CURVE") return CurveRequest;
    return {};
}

} // namespace hostmodeler

void HostSet3DModelerAvailable(bool available) {
    g_available = available;
}

void HostSetIgesExporterFactory(std::function<IHostIgesExporter*()> factory) {
    IgesExporterFactory() = std::move(factory);
}

void HostSetIgesTranslatorFactory(std::function<IHostIgesTranslator*()> factory) {
    IgesTranslatorFactory() = std::move(factory);
}

extern "C" {

int AppIs3DModelerEnable(AppStruct* app) {
    return g_available && app ? 1 : 0;
}

IHost3DModeler* AppGet3DModeler(AppStruct* app) {
    if (!g_available || !app) return nullptr;
    if (!app->modeler) app->modeler = hostmodeler::NewModeler(app);
    return app->modeler.get();
}

void GraphicSetAcisProperty(GraphicStruct* graphic, ModelerBody* body) {
    if (graphic)
        graphic->body.reset(body);
    else
        hostmodeler::BodyDeleter{}(body);
}

ModelerBody* GraphicGetAcisProperty(GraphicStruct* graphic) {
    return graphic ? graphic->body.get() : nullptr;
}

int ModelerBodyDigest(const ModelerBody* body, char digest[65]) {
    std::string text;
    if (!body || !digest || !hostmodeler::WriteBodyText(body, text)) return 0;
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t bytes[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof bytes, bytes);
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(digest + 2 * i, 3, "%02x", bytes[i]);
    return 1;
}

} // extern "C"
