// Annotation entities: angular (202), curve (204) and diameter (206) dimensions, general label
// (210), general note (212), leader (214), linear (216), ordinate (218), point (220) and radius (222)
// dimensions, general symbol (228) and sectioned area (230).
#pragma once

#include "igeslib/igesentity.h"

namespace IgesLib {

class CIgesEntityImpl;
class CIgesGeneralNote;
class CIgesLeaderArrow;
class CIgesCopiousData;

// What the dimensions, the label and the symbol share: their general note. Indexed accessors of
// the dimensions take 0 and 1; any other index answers null and changes nothing.
class CIgesAnnotation : public CIgesEntity {
public:
    // A new general note in place of the one held.
    CIgesGeneralNote* CreateNote();
    CIgesGeneralNote* GetNote() const;

protected:
    explicit CIgesAnnotation(CIgesEntityImpl* impl);
};

class CIgesAngularDimension : public CIgesAnnotation {
public:
    CIgesCopiousData* CreateWitnessLine(int i);
    CIgesCopiousData* GetWitnessLine(int i) const;
    CIgesLeaderArrow* CreateLeader(int i);
    CIgesLeaderArrow* GetLeader(int i) const;
    void SetVertex(const CIgesPair& p);
    CIgesPair GetVertex() const;
    void SetLeaderRadius(double r);
    double GetLeaderRadius() const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesCurveDimension : public CIgesAnnotation {
public:
    // Curve i made through the curve factory; null for a type that is no curve.
    CIgesEntity* SetCurve(int i, int type);
    CIgesEntity* GetCurve(int i) const;
    CIgesLeaderArrow* CreateLeader(int i);
    CIgesLeaderArrow* GetLeader(int i) const;
    CIgesCopiousData* CreateWitnessLine(int i);
    CIgesCopiousData* GetWitnessLine(int i) const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesDiameterDimension : public CIgesAnnotation {
public:
    CIgesLeaderArrow* CreateLeader(int i);
    CIgesLeaderArrow* GetLeader(int i) const;
    void SetCenter(const CIgesPair& p);
    CIgesPair GetCenter() const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesGeneralLabel : public CIgesAnnotation {
public:
    CIgesLeaderArrow* AddLeader();
    int GetLeaderCount() const;
    CIgesLeaderArrow* GetLeader(int i) const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesGeneralNoteImpl;
class CIgesGeneralNote : public CIgesEntity {
public:
    // Appends a copy of the string (its own copy of the text).
    void AddString(const CIgesString& s);
    int GetStringCount() const;
    // Copies string i into out; an index outside the strings is an invalid argument.
    void GetString(int i, CIgesString& out) const;

private:
    friend class CIgesGeneralNoteImpl;
    explicit CIgesGeneralNote(CIgesGeneralNoteImpl* impl);
};

class CIgesLeaderArrowImpl;
class CIgesLeaderArrow : public CIgesEntity {
public:
    void SetArrowHeight(double h);
    double GetArrowHeight() const;
    void SetArrowWidth(double w);
    double GetArrowWidth() const;
    void SetDepth(double z);
    double GetDepth() const;
    void SetHead(const CIgesPair& p);
    CIgesPair GetHead() const;
    void AddSegmentPoint(const CIgesPair& p);
    int GetSegmentCount() const;
    // (0, 0) past the end.
    CIgesPair GetSegmentPoint(int i) const;

private:
    friend class CIgesLeaderArrowImpl;
    explicit CIgesLeaderArrow(CIgesLeaderArrowImpl* impl);
};

class CIgesLinearDimension : public CIgesAnnotation {
public:
    CIgesLeaderArrow* CreateLeader(int i);
    CIgesLeaderArrow* GetLeader(int i) const;
    CIgesCopiousData* CreateWitnessLine(int i);
    CIgesCopiousData* GetWitnessLine(int i) const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesOrdinateDimension : public CIgesAnnotation {
public:
    CIgesCopiousData* CreateWitnessLine();
    CIgesCopiousData* GetWitnessLine() const;
    CIgesLeaderArrow* CreateLeader();
    CIgesLeaderArrow* GetLeader() const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesPointDimension : public CIgesAnnotation {
public:
    CIgesLeaderArrow* CreateLeader();
    CIgesLeaderArrow* GetLeader() const;
    // 100 a circular arc, 102 a composite curve, 106 a copious data of form 63; else null, with the
    // field left empty.
    CIgesEntity* SetGeometry(int type);
    CIgesEntity* GetGeometry() const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesRadiusDimension : public CIgesAnnotation {
public:
    CIgesLeaderArrow* CreateLeader(int i);
    CIgesLeaderArrow* GetLeader(int i) const;
    void SetCenter(const CIgesPair& p);
    CIgesPair GetCenter() const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesGeneralSymbol : public CIgesAnnotation {
public:
    // Any type the entity factory makes; appended when one was made.
    CIgesEntity* AddGeometry(int type);
    int GetGeometryCount() const;
    CIgesEntity* GetGeometry(int i) const;
    CIgesLeaderArrow* AddLeader();
    int GetLeaderCount() const;
    CIgesLeaderArrow* GetLeader(int i) const;

private:
    friend class CIgesAnnotationImpl;
    using CIgesAnnotation::CIgesAnnotation;
};

class CIgesSectionedAreaImpl;
class CIgesSectionedArea : public CIgesEntity {
public:
    // 100 a circular arc, 104 a conic arc, 106 a copious data; else null, with the field empty.
    CIgesEntity* SetBoundary(int type);
    CIgesEntity* GetBoundary() const;
    // An island curve made through the curve factory, appended when one was made.
    CIgesEntity* AddIsland(int type);
    int GetIslandCount() const;
    CIgesEntity* GetIsland(int i) const;
    // Releases island i and closes the gap; nothing past the end.
    void RemoveIsland(int i);
    void SetPattern(int pattern);
    int GetPattern() const;
    void SetPoint(const CIgesTriple& p);
    CIgesTriple GetPoint() const;
    void SetDistance(double d);
    double GetDistance() const;
    // Radians.
    void SetAngle(double a);
    double GetAngle() const;

private:
    friend class CIgesSectionedAreaImpl;
    explicit CIgesSectionedArea(CIgesSectionedAreaImpl* impl);
};

} // namespace IgesLib
