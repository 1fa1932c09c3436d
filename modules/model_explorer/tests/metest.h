// What the palette's kind tests share: the test program's resources, property values and names set
// through the property list, the palette's kinds registered and its drawing let go, and the pictures
// they leave in test-output/model_explorer.
#pragma once

#include "nobjmanager.h"
#include "notifysinks.h"
#include "registration.h"

#include <gtest/gtest.h>
#include <gxole.h>
#include <gxwin.h>
#include <uictrls.h>
#include <uictrls/narray.h>
#include <varianttest.h>

#include <coredb.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace metest {

inline HINSTANCE TestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}

using varianttest::I4;

// The palette's kinds and properties registered, with the test program's resources, for as long as
// the object lives.
class RegisteredKinds {
public:
    RegisteredKinds() {
        AfxSetResourceHandle(TestModule());
        RegisterModelExplorerKinds(&properties_, &templates_);
    }
    ~RegisteredKinds() {
        UnregisterModelExplorerKinds(&properties_, &templates_);
        AfxSetResourceHandle(nullptr);
    }
    RegisteredKinds(const RegisteredKinds&) = delete;
    RegisteredKinds& operator=(const RegisteredKinds&) = delete;

private:
    CPropertiesInfo properties_;
    CNamedObjectsArray templates_{1};
};

// The palette stops hearing the drawing and forgets it.
inline void Unhook(CNamedObjectsManager& manager, DrawingStruct* drawing) {
    AdviseDrawingTablesNotify(drawing, FALSE, &CNamedObjectsManager::DbNotifyCallback);
    AdviseDrawingNotify(drawing, FALSE, &CNamedObjectsManager::DbNotifyCallback);
    manager.RemoveDrawing(drawing);
}

// The elements of a named-value array property as "name=value" joined by ";" ("(none)" for another
// value).
inline std::string ArrayText(CNamedObject* object, UINT id) {
    const VARIANT* value = object && object->Props() ? object->Props()->Find(id) : nullptr;
    if (!value || value->vt != (VT_ARRAY | VT_BSTR)) return "(none)";
    std::string out;
    for (int i = 0; i < NArrayGetCount(value->parray); ++i) {
        CString name, text;
        NArrayGetElement(value->parray, i, &name, &text);
        out += (i ? ";" : "") + std::string(name) + "=" + std::string(text);
    }
    return out;
}

// The name written as the property list writes it.
inline BOOL Rename(CNamedObject* object, const std::string& name) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(name);
    const BOOL ok = object->SetPropValue(NOBJ_PROP_NAME, v);
    VariantClear(&v);
    return ok;
}

// A line from (0, 0) to (10, 0) in the drawing's model space, on the layer.
inline GraphicStruct* Line(DrawingStruct* drawing, TableEntry layer) {
    GraphicStruct* g = GraphicAdd(DrawingGetModelRoot(drawing), GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
    for (double x : {0.0, 10.0}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    GraphicSetLayer(g, layer);
    return g;
}

inline std::string Picture(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(GX_BIN_DIR) / ".." / "test-output" / "model_explorer";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// pngcheck reads the picture (skipped when it is missing, except under CI).
inline void CheckPng(const std::string& path) {
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

} // namespace metest
