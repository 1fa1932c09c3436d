// Implementations of the structure entities and the colour conversions of the colour definition.
#pragma once

#include "entityimpl.h"

#include "igeslib/igesstructure.h"

namespace IgesLib {

// Colour definition percentages and packed RGB (red in bits 0-7).
CIgesTriple ColorToPercent(int color);
// Each percentage to the nearest byte, clamped to 0-255.
int PercentToColor(const CIgesTriple& percent);
// The published IGES table: 1 black, 2 red, 3 green, 4 blue, 5 yellow, 6 magenta, 7 cyan, 8 white;
// another number gives number 1's.
CIgesTriple StandardColorPercent(int number);
inline int StandardColor(int number) {
    return PercentToColor(StandardColorPercent(number));
}

class CIgesLineFontDefinitionImpl : public CIgesEntityImpl {
public:
    CIgesLineFontDefinitionImpl();
    ~CIgesLineFontDefinitionImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // The visibility pattern: one bit per segment, the first the most significant, as upper-case
    // hexadecimal without leading zeros.
    CString GetPattern() const;
    void SetPattern(const CString& hex);

    CIgesEntityImpl* m_pTemplate = nullptr;
    CArray<double> m_segments;
    int m_nOrientation = 0;
    double m_dDistance = 1.0;
    double m_dScale = 1.0;
    int m_nKey = 0;
};

class CIgesSubfigureDefinitionImpl : public CIgesEntityImpl {
public:
    CIgesSubfigureDefinitionImpl();
    ~CIgesSubfigureDefinitionImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void Prepare() override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CArray<CIgesEntityImpl*> m_members;
    CString m_name;
    int m_nDepth = 0;
};

class CIgesColorDefinitionImpl : public CIgesEntityImpl {
public:
    CIgesColorDefinitionImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    void SetNameFromColor();

    CIgesTriple m_color;
    CString m_name;
};

class CIgesAssociativityInstanceImpl : public CIgesEntityImpl {
public:
    CIgesAssociativityInstanceImpl();
    ~CIgesAssociativityInstanceImpl() override;
    void SetForm(int form) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    void AddView(CIgesEntityImpl* view);
    void AddEntity(CIgesEntityImpl* entity);
    // Each removes the first occurrence and this instance from the other side's list; whether both
    // were found.
    bool RemoveView(CIgesEntityImpl* view);
    bool RemoveEntity(CIgesEntityImpl* entity);
    // Whether this form keeps its views (a layer of views visible): no membership either way.
    bool IsViewForm() const { return m_nForm == 3; }

    CArray<CIgesEntityImpl*> m_views;
    CArray<CIgesEntityImpl*> m_members;
    // The member count read for a form whose layout the library does not know (its data is not
    // kept, so no list is made for it).
    int m_nOtherCount = 0;

private:
    // Empties the member list, leaving each member's list of instances.
    void ClearMembers(INT_PTR newSize);
    // Member slot i holds `entity` from now on.
    void StoreMember(INT_PTR i, CIgesEntityImpl* entity);
};

struct SDrawingView {
    CIgesEntityImpl* pView = nullptr;
    CIgesPair origin;
    double dAngle = 0.0;
};

class CIgesDrawingImpl : public CIgesEntityImpl {
public:
    CIgesDrawingImpl();
    ~CIgesDrawingImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // Parameters per view: 3 in form 0, 4 (with the angle) in any other.
    int PerView() const { return m_nForm == 0 ? 3 : 4; }
    void ReleaseViews(INT_PTR newSize);

    CArray<SDrawingView> m_views;
    CArray<CIgesEntityImpl*> m_annotations;
};

class CIgesPropertyImpl : public CIgesEntityImpl {
public:
    CIgesPropertyImpl();
    ~CIgesPropertyImpl() override;
    void SetForm(int form) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    void SetValueCount(INT_PTR n);
    void SetIntegerValues(INT_PTR first, INT_PTR n);
    void SetRealValues(INT_PTR first, INT_PTR n);
    void SetStringValues(INT_PTR first, INT_PTR n);

    CArray<VARIANT> m_values;

private:
    void SetTypedValues(INT_PTR first, INT_PTR n, VARTYPE vt);
};

class CIgesSingularSubfigureInstanceImpl : public CIgesEntityImpl {
public:
    CIgesSingularSubfigureInstanceImpl();
    ~CIgesSingularSubfigureInstanceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_pDefinition = nullptr;
    CIgesTriple m_translation;
    double m_dScale = 1.0;
};

class CIgesViewImpl : public CIgesEntityImpl {
public:
    CIgesViewImpl();
    ~CIgesViewImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_planes[6] = {};
    int m_nViewNumber = 0;
    double m_dScale = 1.0;
    CIgesTriple m_normal, m_reference, m_centre, m_up;
    double m_dPlaneDistance = 0.0;
    double m_window[4] = {};
    int m_nDepthClipping = 0;
    double m_dBack = 0.0, m_dFront = 0.0;
};

} // namespace IgesLib
