// The solids of the graphics model: CSphere, CLoft3D (skinned through profile graphics), CSpin3D (a
// profile revolved about an axis) and CCone3D. All are graphics of registered regen methods (kind 11).
#pragma once

#include "model/commongr.h"
#include "model/hgraphic.h"
#include "model/propertygr.h"
#include "model/vertex3d.h"

// A sphere: the centre (the CVertex3D part), pen properties, radius and three values of its regen
// method (properties +2, +1 and +3 of the sphere class).
class CSphere : public CVertex3D, public CPropertyGr {
    DECLARE_DYNAMIC(CSphere)

public:
    CSphere(double x, double y, double z, double radius, const CPropertyGr& properties, int first, int second,
            int third);
    // Reads a host sphere graphic: the centre is its first vertex, the radius the distance to its
    // second, the three values its regen properties. Without a graphic: centre (0, 0, 0), radius 0
    // and the values 14, 14 and 0.
    CSphere(const CPropertyGr& properties, GraphicStruct* graphic);
    ~CSphere() override;

    // Centre, properties, radius and the three values.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A "KVW40SPHERE" graphic: the centre and a point on the equator along +x, the three values as
    // its properties, the transform as its own matrix.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetRadius(double radius) { m_radius = radius; }
    double GetRadius() const { return m_radius; }
    void SetFirstValue(int value) { m_first = value; }
    int GetFirstValue() const { return m_first; }
    void SetSecondValue(int value) { m_second = value; }
    int GetSecondValue() const { return m_second; }
    // Written to the host as 16 bits.
    void SetThirdValue(int value) { m_third = value; }
    int GetThirdValue() const { return m_third; }

private:
    double m_radius = 0.0;
    int m_first = 14;
    int m_second = 14;
    int m_third = 0;
};

// A lofted surface or solid: the importer adds the profile graphics into the held host graphic, made
// with the object. Copies share that graphic.
class CLoft3D : public CCommonGr {
    DECLARE_DYNAMIC(CLoft3D)

public:
    // Creates the profile holder graphic (kind 11); throws CMemoryException when the host makes none.
    explicit CLoft3D(const CBrushedPropertyGr& properties);
    ~CLoft3D() override;

    // Properties, the profile holder's graphic (shared) and the solid flag.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // Adds the profile holder's graphic under `parent` as a "KVW40LOFT" graphic (the solid flag as its
    // property, the transform as its own matrix) and answers it.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // The profile holder.
    CHGraphic& GetGraphic() { return m_profiles; }
    const CHGraphic& GetGraphic() const { return m_profiles; }
    // 1 for a solid, 0 for a surface.
    void SetSolid(int solid) { m_solid = solid; }
    int IsSolid() const { return m_solid; }

private:
    CLoft3D(const CLoft3D&) = delete;
    CLoft3D& operator=(const CLoft3D&) = delete;

    CBrushedPropertyGr m_properties;
    CHGraphic m_profiles;
    int m_solid = 0;
};

// A profile revolved about the axis from start to end by an angle in degrees. The profile goes into
// the held host graphic, made with the object; copies share that graphic.
class CSpin3D : public CCommonGr {
    DECLARE_DYNAMIC(CSpin3D)

public:
    // Creates the profile holder graphic (kind 11); throws CMemoryException when the host makes none.
    explicit CSpin3D(const CBrushedPropertyGr& properties);
    ~CSpin3D() override;

    // Axis points, the profile graphic (shared), solid flag, angle and properties.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // Adds the profile holder's graphic under `parent` as a "KVW40SPIN" graphic along the axis (solid
    // flag and angle as its properties, the transform as its own matrix) and answers it.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    CHGraphic& GetProfileGraphic() { return m_profile; }
    const CHGraphic& GetProfileGraphic() const { return m_profile; }
    void SetAxisStart(const CVertex& point) { m_axisStart = point; }
    const CVertex& GetAxisStart() const { return m_axisStart; }
    void SetAxisEnd(const CVertex& point) { m_axisEnd = point; }
    const CVertex& GetAxisEnd() const { return m_axisEnd; }
    void SetSolid(int solid) { m_solid = solid; }
    int IsSolid() const { return m_solid; }
    // Degrees.
    void SetAngle(double angle) { m_angle = angle; }
    double GetAngle() const { return m_angle; }

private:
    CSpin3D(const CSpin3D&) = delete;
    CSpin3D& operator=(const CSpin3D&) = delete;

    CBrushedPropertyGr m_properties;
    CVertex m_axisStart;
    CVertex m_axisEnd;
    CHGraphic m_profile;
    int m_solid = 0;
    double m_angle = 0.0;
};

// A cone (or cylinder, or truncated cone) from a base circle to a top circle.
class CCone3D : public CCommonGr {
    DECLARE_DYNAMIC(CCone3D)

public:
    explicit CCone3D(const CBrushedPropertyGr& properties);
    ~CCone3D() override;

    // The four values and the properties.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A "KVW40SPIN" graphic along the axis with a profile child from the base rim to the top rim;
    // null for an axis of no length.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetGeometry(const CVertex& baseCentre, double baseRadius, const CVertex& topCentre,
                     double topRadius);
    const CVertex& GetBaseCentre() const { return m_baseCentre; }
    double GetBaseRadius() const { return m_baseRadius; }
    const CVertex& GetTopCentre() const { return m_topCentre; }
    double GetTopRadius() const { return m_topRadius; }

private:
    CCone3D(const CCone3D&) = delete;
    CCone3D& operator=(const CCone3D&) = delete;

    CBrushedPropertyGr m_properties;
    CVertex m_baseCentre;
    double m_baseRadius = 0.0;
    CVertex m_topCentre;
    double m_topRadius = 0.0;
};
