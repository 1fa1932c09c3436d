// Implementations of the annotation entities.
#pragma once

#include "entityimpl.h"

#include "igeslib/igesannotation.h"

#include <memory>
#include <vector>

namespace IgesLib {

// The dimensions (202, 204, 206, 216, 218, 220, 222), the general label (210) and the general
// symbol (228): one class, whose type picks the layout of the parameters and the children.
class CIgesAnnotationImpl : public CIgesEntityImpl {
public:
    explicit CIgesAnnotationImpl(int type);
    ~CIgesAnnotationImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    // A new entity of the type in a counted slot (the slot is released first); its public object.
    CIgesEntity* Create(CIgesEntityImpl*& slot, int type, int form = -1);
    // Slot i (0 or 1) of a pair; null for any other index.
    static CIgesEntityImpl** Pair(CIgesEntityImpl* (&pair)[2], int i) { return i == 0 || i == 1 ? &pair[i] : nullptr; }

    CIgesEntityImpl* m_pNote = nullptr;
    CIgesEntityImpl* m_pLeaders[2] = {};
    CIgesEntityImpl* m_pWitness[2] = {};
    CIgesEntityImpl* m_pCurves[2] = {};
    CIgesEntityImpl* m_pGeometry = nullptr;
    CArray<CIgesEntityImpl*> m_leaders;    // 210, 228
    CArray<CIgesEntityImpl*> m_geometries; // 228
    CIgesPair m_point;                     // vertex (202) or centre (206, 222)
    double m_dRadius = 1.0;                // 202

private:
    // The counted slots in the order of the children.
    std::vector<CIgesEntityImpl*> Children() const;
};

class CIgesGeneralNoteImpl : public CIgesEntityImpl {
public:
    CIgesGeneralNoteImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    // String k, made with the defaults when it is not there yet.
    CIgesString& StringAt(size_t k);

    std::vector<std::unique_ptr<CIgesString>> m_strings;
};

class CIgesLeaderArrowImpl : public CIgesEntityImpl {
public:
    CIgesLeaderArrowImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    double m_dHeight = 0.0, m_dWidth = 0.0, m_dDepth = 0.0;
    CIgesPair m_head;
    CArray<CIgesPair> m_points;
};

class CIgesSectionedAreaImpl : public CIgesEntityImpl {
public:
    CIgesSectionedAreaImpl();
    ~CIgesSectionedAreaImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_pBoundary = nullptr;
    int m_nPattern = 0;
    CIgesTriple m_point;
    double m_dDistance = 0.0;
    double m_dAngle = 0.7853981633974483;
    CArray<CIgesEntityImpl*> m_islands;
};

} // namespace IgesLib
