// What the palette's kind tests share: the test program's resources, property values and names set
// through the property list, and the pictures they leave in test-output/model_explorer.
#pragma once

#include <gtest/gtest.h>
#include <gxole.h>
#include <gxwin.h>
#include <uictrls.h>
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
