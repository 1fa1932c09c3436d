// RevIruriHost: the DWG module ("RevIruriHost.krx") that attaches to the shell class "RevIruri" of the
// module "RevIruri.drx" the provider's protocol extension RevIruriPE, which turns RevIruri entities
// into host surface graphics and host surface graphics back into RevIruri entities. It registers no
// class of its own; its module object comes from the ordinary allocator and its extension is one
// static object.
#pragma once

#include "dwgproviderpe.h"

#include "dwgobj/rxmodule.h"

struct IGraphic;
struct IApplication;

// The protocol extension. addRef and release do nothing: the one object lives as long as the module.
class RevIruriPE : public OdDbEntityKvPE {
public:
    // The class "RevIruriPE": this module does not register it, so it stays empty.
    static OdRxClass* g_pDesc;

    RevIruriPE();
    ~RevIruriPE() override;
    OdRxObject* queryX(const OdRxClass* protocolClass) const override;
    OdRxClass* isA() const override;
    void addRef() override;
    void release() override;

    // The entity of the owner's database that stands for the graphic: the id the graphic carries when
    // it opens in that database, else for a surface (kind 18) a new RevIruri entity appended to the
    // owner; for another graphic the id it carries (null when none). The last argument is not used.
    OdDbObjectId createEntity(OdDbBlockTableRecord* owner, GraphicStruct* graphic, void* reserved) override;
    // A new surface graphic under the parent for a RevIruri entity, made through the automation
    // object model; null for another entity or when no graphic can be made. The last argument is not
    // used.
    GraphicStruct* createGraphic(OdDbEntity* entity, GraphicStruct* parent, void* reserved) override;
    // Always true.
    bool isSupported(GraphicStruct* graphic, OdDbBlockTableRecord* owner, void* reserved) const override;
};

// The module class: initApp loads "RevIruri.drx", attaches the extension to its class "RevIruri" and
// makes the template graphic; uninitApp undoes it in the other order.
class RevIruriDumperModule : public OdRxModule {
public:
    void initApp() override;
    void uninitApp() override;
};

// The entry points the framework's linker calls.
extern "C" GX_API void odrxGetAPIVersion(int& major, int& minor, int& build, int& patch);
extern "C" GX_API OdRxModule* odrxCreateModuleObject(HINSTANCE& instance);

// The module-wide automation objects (for the module's tests): the template graphic and the
// application read from it; null when initApp could not make them.
IGraphic* RevIruriTemplateGraphic();
IApplication* RevIruriApplication();
// The static extension object.
RevIruriPE* RevIruriExtension();
