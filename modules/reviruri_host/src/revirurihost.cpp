// RevIruriHost: its entry points and module object, the extension's start-up and shut-down, and the
// two conversions.
#include "revirurihost.h"

#include "reviruri.h"

#include "coredb.h"
#include "coredb/shells.h"
#include "geomlib.h"
#include "hostsurface.h"
#include "zemogx.h"

#include "dwgobj/database.h"

#include <objbase.h>

#include <cstring>
#include <new>

namespace {

constexpr const char16_t* kShellClass = u"RevIruri";
constexpr const char16_t* kShellModule = u"RevIruri.drx";
constexpr const char* kCastShadow = "#$AUX@_CastShadow";
constexpr int kSurfaceKind = 18;
constexpr int kBlockKind = 5;
constexpr LONG kPenByBlock = -4;
constexpr LONG kPenByLayer = -3;
constexpr int kInfoSize = 256;
constexpr int kMaterialSize = 2000;
constexpr DWORD kMaterialFromParent = 0x80;
constexpr DWORD kParentLinkInvalid = 0x100;
constexpr DWORD kClearedOnCreate = 0x10000000;

IGraphic* g_template = nullptr;
IApplication* g_application = nullptr;
RevIruriPE g_extension;

// ---- the module object ------------------------------------------------------------------------------
// Its counter never deletes it; deleteModule does. It comes from the ordinary allocator, so it goes
// back there (not through the framework's, which OdRxObject's own operators would use).
class ModuleObject final : public RevIruriDumperModule {
public:
    explicit ModuleObject(HINSTANCE instance) : m_instance(instance) {}
    void addRef() override { ++m_refs; }
    void release() override { --m_refs; }
    long numRefs() const override { return m_refs; }
    void* sysData() override { return m_instance; }
    void deleteModule() override;
    OdString moduleName() const override {
        char16_t path[260] = {};
        GetModuleFileNameW(m_instance, path, 260);
        return OdString(path);
    }

private:
    HINSTANCE m_instance;
    int m_refs = 0;
};

ModuleObject* g_module = nullptr;

void ModuleObject::deleteModule() {
    g_module = nullptr;
    this->~ModuleObject();
    ::operator delete(static_cast<void*>(this));
}

// A VARIANT for an optional argument left out.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// Releases an interface pointer it holds when it goes.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Throws the failure of an automation call, which the routine catches at its end.
struct AutomationFailure {
    HRESULT hr;
};
void Check(HRESULT hr) {
    if (FAILED(hr)) throw AutomationFailure{hr};
}

// The automation objects a routine needs: E_FAIL when initApp could not make them.
void NeedAutomation() {
    if (!g_template || !g_application) throw AutomationFailure{E_FAIL};
}

// A: a new surface graphic, at first a child of the template graphic; its host record, or null.
GraphicStruct* CreateSurfaceGraphic() {
    Held<IGraphic> made;
    try {
        NeedAutomation();
        Held<Graphics> graphics;
        Check(g_template->get_Graphics(&graphics));
        VARIANT type;
        VariantInit(&type);
        type.vt = VT_I4;
        type.lVal = kSurfaceKind;
        VARIANT rest[5] = {Missing(), Missing(), Missing(), Missing(), Missing()};
        Check(graphics->Add(&type, &rest[0], &rest[1], &rest[2], &rest[3], &rest[4], &made));
        LONG handle = 0;
        Check(made->get__Handle(&handle));
        return static_cast<GraphicStruct*>(I4ToHostHandle(handle));
    } catch (const AutomationFailure&) {
        // The graphic that was made goes again rather than staying half made under the template.
        if (made) {
            Held<Graphics> graphics;
            if (SUCCEEDED(g_template->get_Graphics(&graphics))) {
                VARIANT which;
                VariantInit(&which);
                which.vt = VT_DISPATCH;
                which.pdispVal = made.p;
                Held<IGraphic> removed;
                graphics->Remove(&which, &removed);
            }
        }
        return nullptr;
    }
}

// The automation Graphic of a host graphic.
void GraphicObject(GraphicStruct* graphic, IGraphic** out) {
    Check(g_application->_GDispatch(HostHandleToI4(graphic), nullptr, out, nullptr));
    if (!*out) throw AutomationFailure{E_FAIL};
}

// B: tells the host's surface object that the graphic's geometry is a shell's.
void MarkSurface(GraphicStruct* graphic) {
    try {
        NeedAutomation();
        Held<IGraphic> object;
        GraphicObject(graphic, &object);
        Held<IDispatch> surface;
        Check(object->get_Surface(&surface));
        if (!surface) throw AutomationFailure{E_FAIL};
        Held<IHostSurface> host;
        Check(surface->QueryInterface(IID_IHostSurface, reinterpret_cast<void**>(&host)));
        Check(host->MarkShellSource(1));
    } catch (const AutomationFailure&) {
    }
}

// C: moves the graphic from where A made it to the parent graphic. False when it did not get there.
bool MoveUnder(GraphicStruct* graphic, GraphicStruct* parent) {
    try {
        NeedAutomation();
        Held<IGraphic> object;
        GraphicObject(graphic, &object);
        Held<IDispatch> from;
        Check(object->get_Parent(&from));
        Held<IGraphic> moving;
        Held<Graphics> siblings;
        if (from && SUCCEEDED(from->QueryInterface(IID_Graphics, reinterpret_cast<void**>(&siblings)))) {
            VARIANT which;
            VariantInit(&which);
            which.vt = VT_DISPATCH;
            which.pdispVal = object.p;
            Check(siblings->Remove(&which, &moving));
        }
        IGraphic* placed = moving ? moving.p : object.p;
        Held<IGraphic> target;
        GraphicObject(parent, &target);
        Held<Graphics> children;
        Check(target->get_Graphics(&children));
        VARIANT before = Missing(), after = Missing();
        Check(children->AddGraphic(placed, &before, &after));
        return true;
    } catch (const AutomationFailure&) {
        return false;
    }
}

// The entity as a RevIruri (the class "RevIruri.drx" registered), or null.
RevIruri* AsShellEntity(const OdRxObject* object) {
    if (!object) return nullptr;
    OdRxDictionaryPtr dictionary = odrxClassDictionary();
    if (dictionary.isNull()) return nullptr;
    OdRxObjectPtr entry = dictionary->getAt(OdString(kShellClass));
    const auto* shellClass = static_cast<const OdRxClass*>(entry.get());
    return shellClass && object->isKindOf(shellClass) ? static_cast<RevIruri*>(const_cast<OdRxObject*>(object))
                                                      : nullptr;
}

// The drawing a new graphic belongs to: the parent's, else the current application's active one.
DrawingStruct* DrawingOf(GraphicStruct* parent) {
    if (DrawingStruct* drawing = GraphicGetDrawing(parent)) return drawing;
    AppStruct* app = AppGetCurrentApp();
    return app ? AppRecActiveDrawing(app) : nullptr;
}

// The link to the parent, while the graphic says it is valid.
GraphicStruct* ValidParent(GraphicStruct* graphic) {
    return GraphicRecFlags(graphic) & kParentLinkInvalid ? nullptr : GraphicRecParent(graphic);
}

// The class of the shell entity as the dictionary holds it (a checked assignment: an entry of
// another kind throws OdError_NotThatKindOfClass to the caller); null when none is registered.
OdRxClassPtr ShellClass() {
    return OdRxClassPtr(odrxClassDictionary()->getAt(OdString(kShellClass)));
}

} // namespace

// ---- entry points ---------------------------------------------------------------------------------------

extern "C" GX_API void odrxGetAPIVersion(int& major, int& minor, int& build, int& patch) {
    major = kOdRxApiMajor;
    minor = kOdRxApiMinor;
    build = kOdRxApiBuild;
    patch = kOdRxApiPatch;
}

extern "C" GX_API OdRxModule* odrxCreateModuleObject(HINSTANCE& instance) {
    if (g_module) return g_module;
    const HINSTANCE handle = instance;
    instance = nullptr;
    void* memory = ::operator new(sizeof(ModuleObject), std::nothrow);
    if (!memory) return nullptr;
    g_module = ::new (memory) ModuleObject(handle);
    return g_module;
}

IGraphic* RevIruriTemplateGraphic() {
    return g_template;
}

IApplication* RevIruriApplication() {
    return g_application;
}

RevIruriPE* RevIruriExtension() {
    return &g_extension;
}

// ---- start-up and shut-down ---------------------------------------------------------------------------

void RevIruriDumperModule::initApp() {
    // The module stays loaded through the load count; the reference is not kept.
    odrxDynamicLinker()->loadModule(OdString(kShellModule), true);
    OdRxClassPtr shellClass = ShellClass();
    if (!shellClass.isNull() && OdDbEntityKvPE::desc()) {
        OdRxObjectPtr previous = shellClass->addX(OdDbEntityKvPE::desc(), &g_extension);
        (void)previous;
    }
    // The template graphic and its application; what cannot be had stays empty.
    CLSID clsid;
    if (SUCCEEDED(CLSIDFromProgID(u"ZEMOGX.Graphic", &clsid)) &&
        SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                   IID_IGraphic, reinterpret_cast<void**>(&g_template))) &&
        g_template) {
        if (FAILED(g_template->get_Application(&g_application))) g_application = nullptr;
    }
}

void RevIruriDumperModule::uninitApp() {
    if (g_template) g_template->Release();
    g_template = nullptr;
    if (g_application) g_application->Release();
    g_application = nullptr;
    OdRxClassPtr shellClass = ShellClass();
    if (!shellClass.isNull() && OdDbEntityKvPE::desc()) shellClass->delX(OdDbEntityKvPE::desc());
    odrxDynamicLinker()->unloadModule(OdString(kShellModule));
}

// ---- the extension ------------------------------------------------------------------------------------

OdRxClass* RevIruriPE::g_pDesc = nullptr;

RevIruriPE::RevIruriPE() = default;
RevIruriPE::~RevIruriPE() = default;

OdRxObject* RevIruriPE::queryX(const OdRxClass* protocolClass) const {
    if (protocolClass && protocolClass == g_pDesc) return const_cast<RevIruriPE*>(this);
    return OdDbEntityKvPE::queryX(protocolClass);
}

OdRxClass* RevIruriPE::isA() const {
    return g_pDesc;
}

void RevIruriPE::addRef() {}
void RevIruriPE::release() {}

bool RevIruriPE::isSupported(GraphicStruct*, OdDbBlockTableRecord*, void*) const {
    return true;
}

GraphicStruct* RevIruriPE::createGraphic(OdDbEntity* entity, GraphicStruct* parent, void*) {
    RevIruri* shellEntity = AsShellEntity(entity);
    if (!shellEntity) return nullptr;
    GraphicStruct* graphic = CreateSurfaceGraphic();
    if (!graphic) return nullptr;

    // The graphic holds the entity's shell with a reference of its own, as the entity does, so that
    // either may go first. (Who frees a shell both share was left open; each holder counts it.)
    G3Shell* shell = shellEntity->geometry().shell();
    GraphicRecSetShell(graphic, shell);
    if (shell && shellEntity->edgesVisible()) {
        GArrayCollection* edges = shell->GetEdgeList();
        for (int i = 0; i < edges->GetCount(); ++i)
            if (auto* edge = static_cast<G3Edge*>(edges->get(i))) edge->SetVisible(true);
    }

    // One colour mapping both ways: red + 256 green + 65536 blue, as createEntity reads it.
    const OdCmColor color = entity->color();
    const std::string layer = shellEntity->layerName().toAnsi();
    GraphicSetLayer(graphic, LayerGetID(GraphicGetDrawing(parent), layer.c_str()));
    const LONG rgb = LONG(color.red()) + 256 * LONG(color.green()) + 65536 * LONG(color.blue());
    if (color.isByColor()) GraphicSetPenColor(graphic, rgb);
    if (color.isByBlock()) GraphicSetPenColor(graphic, kPenByBlock);
    if (color.isByLayer()) GraphicSetPenColor(graphic, kPenByLayer);

    GraphicRecSetFlags(graphic, GraphicRecFlags(graphic) & ~kClearedOnCreate);
    GraphicSetSolid(graphic, 0);
    const std::string material = shellEntity->materialName().toAnsi();
    if (!material.empty()) GraphicSetMaterial(graphic, material.c_str());

    MarkSurface(graphic);
    if (!MoveUnder(graphic, parent)) {
        // Not where it belongs: it goes rather than staying half made.
        GraphicDispose(&graphic);
        return nullptr;
    }

    DrawingStruct* drawing = DrawingOf(parent);
    OdRxObject* tied = drawing ? DrawingRecDwgDatabase(drawing) : nullptr;
    if (tied && tied == static_cast<OdRxObject*>(entity->database())) {
        GraphicAddOdDbTrxClass(graphic, OdString(kShellClass));
        GraphicAddOdDbObjectID(graphic, entity->objectId());
        if (OdDbObjectGetGraphicId(entity, 0) == 0) OdDbObjectAddGraphicId(entity, GraphicGetID(graphic));
    }

    // VT_BOOL with 1 or 0, as the host's readers of the property take it.
    VARIANT shadow;
    VariantInit(&shadow);
    shadow.vt = VT_BOOL;
    shadow.boolVal = shellEntity->castShadow() ? 1 : 0;
    LONG id = 0;
    if (GraphicGetIDsOfNames(graphic, kCastShadow, 1, 0, &id) && id)
        GraphicSetProperty(graphic, id, VT_VARIANT, &shadow, 0);
    else
        GraphicAddProperty(graphic, kCastShadow, &shadow);
    return graphic;
}

OdDbObjectId RevIruriPE::createEntity(OdDbBlockTableRecord* owner, GraphicStruct* graphic, void*) {
    const OdDbObjectId carried = GraphicGetOdDbObjectId(graphic);
    if (!carried.isNull() && owner) {
        OdDbObjectPtr object = carried.openObject(OdDb::kForRead);
        if (!object.isNull() && object->database() == owner->database()) return carried;
    }
    if (GraphicRecKind(graphic) != kSurfaceKind || !owner) return carried;

    OdRxObjectPtr made = odrxCreateObject(OdString(kShellClass));
    RevIruri* entity = AsShellEntity(made.get());
    if (!entity) return OdDbObjectId();

    entity->geometry().setShell(GraphicRecShell(graphic));

    // The pen colour as createGraphic writes it; the by-block and by-layer pens keep their methods.
    const LONG pen = GraphicGetPenColor(graphic);
    OdCmColor color(OdCmEntityColor::kByColor);
    if (pen == kPenByBlock)
        color.setColorMethod(OdCmEntityColor::kByBlock);
    else if (pen == kPenByLayer)
        color.setColorMethod(OdCmEntityColor::kByLayer);
    else
        color.setRGB(OdUInt8(pen & 0xFF), OdUInt8((pen >> 8) & 0xFF), OdUInt8((pen >> 16) & 0xFF));
    entity->setColor(color, true);

    char info[kInfoSize] = {};
    GraphicGetInfoString(graphic, info, kInfoSize, 0);
    info[kInfoSize - 1] = '\0';
    entity->setInfo(OdString(info, kCodePageAnsi1252));

    // The graphic's own matrix, then each ancestor's up to the first block.
    MatrixStruct* running = GraphicGetMatrix(graphic) ? MatrixCopyEx(GraphicGetMatrix(graphic)) : nullptr;
    for (GraphicStruct* at = graphic, *up = ValidParent(at); up; at = up, up = ValidParent(at)) {
        if (GraphicRecKind(up) == kBlockKind) break;
        if (const MatrixStruct* own = GraphicGetMatrix(up)) {
            MatrixStruct* product = MatrixMatrixMultiplyEx(own, running);
            MatrixDispose(&running);
            running = product;
        }
    }
    OdGeMatrix3d matrix;
    if (running) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix.entry[r][c] = MatrixGetElement(running, c, r);
        MatrixDispose(&running);
    }
    entity->setMatrix(matrix);

    char material[kMaterialSize] = {};
    GraphicStruct* source = graphic;
    while (GraphicRecFlags(source) & kMaterialFromParent) {
        GraphicStruct* up = ValidParent(source);
        if (!up) break;
        source = up;
    }
    GraphicGetMaterial(source, material, kMaterialSize, 0);
    material[kMaterialSize - 1] = '\0';
    entity->setMaterialName(material);

    if (const ExtentsStruct* box = GraphicGetExtents(graphic, nullptr, nullptr, 1, 0, 0, 0))
        entity->setExtents(OdGeExtents3d(OdGePoint3d(ExtentsGetX1(box), ExtentsGetY1(box), ExtentsGetZ1(box)),
                                         OdGePoint3d(ExtentsGetX2(box), ExtentsGetY2(box), ExtentsGetZ2(box))));

    // The layer travels too: the entity takes the graphic's layer by name.
    char layer[256] = {};
    if (DrawingStruct* drawing = GraphicGetDrawing(graphic);
        drawing && LayerGetName(drawing, GraphicGetLayer(graphic), layer, sizeof layer - 1) > 0)
        entity->setLayer(OdString(layer, kCodePageAnsi1252), true);

    const OdDbObjectId id = owner->appendOdDbEntity(entity);

    LONG property = 0;
    if (GraphicGetIDsOfNames(graphic, kCastShadow, 1, 0, &property) && property) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BOOL;
        value.boolVal = 1;
        VARIANT read;
        VariantInit(&read);
        if (GraphicGetPropertyEx(graphic, property, 0, VT_VARIANT, &read, 0, 0) &&
            SUCCEEDED(VariantChangeType(&value, &read, 0, VT_BOOL))) {
        }
        VariantClear(&read);
        entity->setCastShadow(value.boolVal != 0);
    }
    return id;
}
