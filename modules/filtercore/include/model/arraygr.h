// CArrayGr, a plain list of model objects, and CGroup3D, a host group graphic holding such a list.
#pragma once

#include "model/commongr.h"
#include "model/containergr.h"
#include "model/propertygr.h"

// Owned model objects without a graphic of their own: each child is created in the list's parent.
class CArrayGr : public CCommonGr {
    DECLARE_DYNAMIC(CArrayGr)

public:
    CArrayGr() = default;
    ~CArrayGr() override;

    // Replaces the children by clones of the source's children.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // Creates each child under `parent`, in order; the list itself makes no graphic (null).
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // The children; adding an object appends a clone of it.
    CContainerGr& GetChildren() { return m_children; }
    const CContainerGr& GetChildren() const { return m_children; }

protected:
    CArrayGr(const CArrayGr&) = delete;
    CArrayGr& operator=(const CArrayGr&) = delete;

    CContainerGr m_children;
};

// A host group (kind 7) with pen properties and a group kind (4: the group that replaces an exploded
// text).
class CGroup3D : public CArrayGr, public CPropertyGr {
    DECLARE_DYNAMIC(CGroup3D)

public:
    explicit CGroup3D(const CPropertyGr& properties);
    ~CGroup3D() override;

    // Properties, children and group kind.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A group graphic (kind 7) with the pen, in the parent's space, holding the children's graphics.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetGroupKind(int kind) { m_groupKind = kind; }
    int GetGroupKind() const { return m_groupKind; }

private:
    int m_groupKind = 0;
};
