// A named work plane: one entry of a drawing's coordinate-system table, held as its origin, X axis and
// Z axis in text, from which the plane's matrix is built when it is written, compared or activated.
#pragma once

#include "kindhelpers.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_WORKPLANE 3
#define NOBJ_PROP_POSITION 10107
#define NOBJ_PROP_UP_VECTOR 10109
#define NOBJ_PROP_X_VECTOR 10110
#define NOBJ_PROP_VIEW_BY_WORKPLANE 10116

class CNamedWPlane : public CDrawingKind {
public:
    CNamedWPlane() : CNamedWPlane("", 0, 0) {}
    CNamedWPlane(LPCSTR name, LONG value, int kind);
    ~CNamedWPlane() override;
    void CommonConstruct() override;

    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    using CDrawingKind::CreateCopy;
    using CDrawingKind::CreateNew;
    CNamedWPlane* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    // A copy that takes the drawing's current work plane when a drawing is given.
    CNamedWPlane* CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;
    BOOL OnChangeName(LPCSTR name) override;
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override;
    // The framework's answer; the active flag also answers bit 2 when the mask asks for it.
    DWORD GetExtPropInfo(UINT id, DWORD mask) override {
        return CNamedObject::GetExtPropInfo(id, mask) | (id == NOBJ_PROP_ACTIVE ? mask & 2 : 0);
    }
    BOOL CanRename() override { return CanDelete(); }
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanDelete() override;
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return m_drawing && m_ucsId; }
    BOOL IsAttached(DrawingStruct* drawing, DWORD id, int kind);
    using CDrawingKind::IsKind;
    // Whether the graphic's plane is this one.
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) override;
    using CDrawingKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL fire) override;
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override;
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // Builds the plane's matrix into `matrix`; FALSE when an array is missing or the axes cannot be
    // made orthogonal.
    BOOL GetMatrix(MatrixStruct* matrix);
    // Sets the three arrays from a matrix.
    BOOL SetFromMatrix(const MatrixStruct* matrix);
    // a + (b - a) x (c - a).
    static VertexStruct CrossPoint(const VertexStruct& a, const VertexStruct& b, const VertexStruct& c);

    TableEntry GetUcsId() const { return m_ucsId; }

private:
    void Clear();
    BOOL IsActivePlane();
    SAFEARRAY*& ArrayOf(UINT id);

    SAFEARRAY* m_position = nullptr;
    SAFEARRAY* m_xVector = nullptr;
    SAFEARRAY* m_upVector = nullptr;
    int m_viewByWorkPlane = 0;
    TableEntry m_ucsId = 0;
    int m_xChanged = 0;
    int m_upChanged = 0;
    int m_positionChanged = 0;
    int m_creating = 0;
};
