// CCommonGr: the root of the graphics model, the translators' own description of drawing objects.
//
// Every model class keeps this virtual order: run-time class, destructor, the three CObject defaults,
// Assign, CreateDefault, GetKind, GetProperties, CreateGraphic, AppendToPolyline, then its own
// operations. A copy of any model object is CreateDefault followed by Assign (Clone).
#pragma once

#include <afx.h>
#include <coredb.h>

class CPropertyGr;
class CPolyLine3D;

class CCommonGr : public CObject {
    DECLARE_DYNAMIC(CCommonGr)

public:
    ~CCommonGr() override;

    // Copies every field of `source`, an object of the same class as this one.
    virtual void Assign(const CCommonGr& source) = 0;
    // A new heap object of the same class with default properties; the caller deletes it.
    virtual CCommonGr* CreateDefault() const = 0;
    // The host graphic kind this object creates (GRAPHIC_KIND_...); 0 for none.
    virtual BYTE GetKind() const;
    // The pen (and brush) properties of the object, or null when it carries none.
    virtual CPropertyGr* GetProperties();
    // Creates the object's host graphic under `parent` in `drawing` and answers it; null when the
    // class makes no graphic.
    virtual GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing);
    // Appends the object's points to `polyline`; the base appends nothing.
    virtual void AppendToPolyline(CPolyLine3D& polyline, int flag);

    // A new heap copy of this object: CreateDefault, then Assign from this object.
    CCommonGr* Clone() const;

protected:
    CCommonGr() = default;
    CCommonGr(const CCommonGr&) = default;
    CCommonGr& operator=(const CCommonGr&) = default;
};
