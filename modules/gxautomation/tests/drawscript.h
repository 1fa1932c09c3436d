// A drawing driven by name as a script drives it: the Application hooked, the host drawing's Drawing
// object, its Graphics, calls that hold their objects until the test ends, and host-side helpers.
#pragma once

#include "application.h"
#include "drawing.h"
#include "grfobj.h"

#include "hostfixture.h"
#include "varianttest.h"

#include <appapi.h>
#include <coredb/drawings.h>
#include <gxdispatch.h>
#include <hostapp.h>

#include <string>
#include <vector>

namespace drawscript {

using gx::ole::DispatchResult;

// Both flags are set so that one helper reaches a name whether the object exposes it as a method
// or as a property to read.
constexpr WORD kGetOrCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

inline DispatchResult Call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {},
                           std::vector<gx::ole::NamedArg> named = {}) {
    return gx::ole::DispatchCall(object, name, kGetOrCall, args, named);
}
// Adds no reference, so a caller that needs the object for longer goes through Take.
inline IDispatch* Dispatch(const DispatchResult& r) {
    return r.value.vt == VT_DISPATCH ? r.value.pdispVal : nullptr;
}
// A result of any type other than VT_I4 gives -999, so a comparison with an expected number fails
// instead of reading the wrong union member.
inline LONG Long(const DispatchResult& r) {
    return r.value.vt == VT_I4 ? r.value.lVal : -999;
}
// The pointer goes in without an AddRef, so calling VariantClear on this VARIANT would release a
// reference it never took.
inline VARIANT Object(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}
using varianttest::Missing;
inline VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}
// VT_I2 keeps only the low 16 bits, so 70000 becomes 4464. VT_NULL and VT_EMPTY ignore the value.
// Other types get the raw LONG, so VT_R8 would not hold the number.
inline VARIANT Typed(VARTYPE vt, LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_I2) v.iVal = SHORT(value);
    else if (vt == VT_NULL || vt == VT_EMPTY) {
    } else v.lVal = value;
    return v;
}
// A one-dimensional array VARIANT of doubles (VT_R8) or of VARIANTs holding them; the caller clears it.
inline VARIANT Doubles(const std::vector<double>& values, bool variants = false) {
    VARIANT v;
    VariantInit(&v);
    // The lower bound is 0, so the loop index serves both the vector and the array. An empty
    // vector gives an array of no elements.
    SAFEARRAY* a = SafeArrayCreateVector(variants ? VT_VARIANT : VT_R8, 0, ULONG(values.size()));
    for (LONG i = 0; i < LONG(values.size()); ++i) {
        if (variants) {
            // SafeArrayPutElement copies what it is given, so a local that ends with the iteration
            // is enough.
            VARIANT e = varianttest::R8(values[size_t(i)]);
            SafeArrayPutElement(a, &i, &e);
        } else {
            double d = values[size_t(i)];
            SafeArrayPutElement(a, &i, &d);
        }
    }
    v.vt = VARTYPE(VT_ARRAY | (variants ? VT_VARIANT : VT_R8));
    v.parray = a;
    return v;
}

class ScriptDrawingTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        IDrawing* object = nullptr;
        ASSERT_EQ(DrawingDispatchFromHost(drawing_, &object, TRUE, app), S_OK);
        // This reference is the one TearDown releases. The member is set only after the ASSERT
        // above, so a failed SetUp leaves it null and TearDown skips it.
        object->AddRef();
        drawingObject_ = object;
        root_ = DrawingRecCurrentRoot(drawing_);
        ASSERT_NE(root_, nullptr);
        graphics_ = Take(Call(drawingObject_, u"Graphics"));
    }
    void TearDown() override {
        HostRecordConstructorCalls(false);
        // Held objects go first, then the drawing object, and only then is the host drawing
        // closed, so the fixture's references are dropped while the drawing is still open.
        for (IDispatch* d : held_)
            d->Release();
        held_.clear();
        if (drawingObject_) drawingObject_->Release();
        drawingObject_ = nullptr;
        HostDrawingClose(&drawing_);
        if (unknown_) unknown_->Release();
        DrawingTest::TearDown();
    }
    // The object of a result, held by the fixture (null for none).
    IDispatch* Take(const DispatchResult& r) {
        IDispatch* d = Dispatch(r);
        if (d) {
            d->AddRef();
            // One entry is pushed per reference added, so an object taken twice is released twice.
            // Callers must not release the returned pointer themselves.
            held_.push_back(d);
        }
        return d;
    }
    // A new top-level polyline of the host through the points (x, y pairs).
    GraphicStruct* Polyline(std::vector<double> xy, bool closed = false) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        // Testing i + 1 drops an unpaired last value: five numbers make two vertices.
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            VertexStruct* v = VertexNewEx(xy[i], xy[i + 1], 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        // The flag is ORed into the current value to keep the other bits.
        if (closed) GraphicRecSetClosed(g, WORD(GraphicRecClosed(g) | GRAPHIC_CLOSED));
        EXPECT_NE(GraphicAdd(root_, g), nullptr);
        return g;
    }
    IDispatch* Wrap(GraphicStruct* g) {
        IDispatch* d = nullptr;
        EXPECT_EQ(GraphicDispatchFromHost(g, &d, TRUE, app, nullptr), S_OK);
        d->AddRef();
        held_.push_back(d);
        return d;
    }
    // Null covers both a null argument and an object that the conversion rejects.
    static GraphicStruct* HostOf(IDispatch* g) {
        GraphicStruct* out = nullptr;
        return g && SUCCEEDED(GraphicFromDispatch(g, &out)) ? out : nullptr;
    }
    // The vertices of a graphic as x, y, z triples.
    static std::vector<double> Points(GraphicStruct* g) {
        std::vector<double> out;
        for (LONG i = 0; i < GraphicVertexCount(g); ++i) {
            const VertexStruct* v = GraphicVertexAt(g, i);
            out.insert(out.end(), {VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
        }
        return out;
    }

    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
    IDrawing* drawingObject_ = nullptr;
    IDispatch* graphics_ = nullptr;
    GraphicStruct* root_ = nullptr;
    std::vector<IDispatch*> held_;
};

} // namespace drawscript
