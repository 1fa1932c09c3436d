// Structure entities: line font definition (304), subfigure definition (308), associativity
// instance (402), drawing (404), property (406), singular subfigure instance (408) and view (410).
#pragma once

#include "igeslib/igescurves.h"
#include "igeslib/igesentity.h"

namespace IgesLib {

class CIgesLineFontDefinitionImpl;
class CIgesSubfigureDefinitionImpl;
class CIgesAssociativityInstanceImpl;
class CIgesDrawingImpl;
class CIgesPropertyImpl;
class CIgesSingularSubfigureInstanceImpl;
class CIgesViewImpl;

class CIgesLineFontDefinition : public CIgesEntity {
public:
    // Stores the length of a visible segment, minus the length of a blank one. An index equal to
    // the count appends; above it nothing changes and the answer is false.
    bool SetSegment(int index, double length, bool visible);
    int GetSegmentCount() const;
    // False past the end.
    bool GetSegment(int index, double& length, bool& visible) const;

private:
    friend class CIgesLineFontDefinitionImpl;
    explicit CIgesLineFontDefinition(CIgesLineFontDefinitionImpl* impl);
};

class CIgesSubfigureDefinition : public CIgesEntity {
public:
    void SetDepth(int depth);
    int GetDepth() const;
    void SetName(LPCSTR name);
    LPCSTR GetName() const;
    // A new member curve, else surface, of the type; null for any other type.
    CIgesEntity* AddMember(int type);
    int GetMemberCount() const;
    CIgesEntity* GetMember(int index) const;

private:
    friend class CIgesSubfigureDefinitionImpl;
    explicit CIgesSubfigureDefinition(CIgesSubfigureDefinitionImpl* impl);
};

class CIgesAssociativityInstance : public CIgesEntity {
public:
    // Lists the view (once) and records this instance in the view's back pointers.
    void AddView(CIgesEntity* view);
    // Lists the entity; unless the form is 3, records this instance as one the entity belongs to.
    void AddEntity(CIgesEntity* entity);
    int GetViewCount() const;
    CIgesEntity* GetView(int index) const;
    int GetEntityCount() const;
    CIgesEntity* GetEntity(int index) const;

private:
    friend class CIgesAssociativityInstanceImpl;
    explicit CIgesAssociativityInstance(CIgesAssociativityInstanceImpl* impl);
};

class CIgesView;

class CIgesDrawing : public CIgesEntity {
public:
    // A new view at origin (0, 0).
    CIgesView* AddView();
    int GetViewCount() const;
    CIgesView* GetView(int index) const;
    CIgesPair GetViewOrigin(int index) const;
    void SetViewOrigin(int index, const CIgesPair& origin);
    double GetViewAngle(int index) const;
    void SetViewAngle(int index, double angle);
    // A new entity of any type the factory makes, listed as an annotation.
    CIgesEntity* AddAnnotation(int type);
    int GetAnnotationCount() const;
    CIgesEntity* GetAnnotation(int index) const;
    void RemoveAllAnnotations();

private:
    friend class CIgesDrawingImpl;
    explicit CIgesDrawing(CIgesDrawingImpl* impl);
};

class CIgesProperty : public CIgesEntity {
public:
    int GetValueCount() const;
    bool IsInteger(int index) const;
    bool IsReal(int index) const;
    bool IsString(int index) const;
    // 0 past the end or for a value of another type.
    int GetInteger(int index) const;
    double GetReal(int index) const;
    // Copies the text (with its terminating 0) when a buffer is given and the text is not empty;
    // answers the text's length.
    int GetString(int index, LPSTR buffer) const;
    // Each stores only into a value of its own type.
    void SetInteger(int index, int value);
    void SetReal(int index, double value);
    void SetString(int index, LPCSTR text, int length);

private:
    friend class CIgesPropertyImpl;
    explicit CIgesProperty(CIgesPropertyImpl* impl);
};

class CIgesSingularSubfigureInstance : public CIgesEntity {
public:
    void SetDefinition(CIgesEntity* definition);
    CIgesEntity* GetDefinition() const;
    void SetTranslation(const CIgesTriple& t);
    CIgesTriple GetTranslation() const;
    void SetScale(double scale);
    double GetScale() const;

private:
    friend class CIgesSingularSubfigureInstanceImpl;
    explicit CIgesSingularSubfigureInstance(CIgesSingularSubfigureInstanceImpl* impl);
};

class CIgesView : public CIgesEntity {
public:
    void SetViewNumber(int number);
    int GetViewNumber() const;
    void SetScale(double scale);
    double GetScale() const;
    // Clipping planes 0 left, 1 top, 2 right, 3 bottom, 4 back, 5 front; another index is an
    // invalid argument. CreatePlane replaces the plane held there.
    CIgesPlane* CreatePlane(int index);
    CIgesPlane* GetPlane(int index) const;
    void SetViewPlaneNormal(const CIgesTriple& v);
    CIgesTriple GetViewPlaneNormal() const;
    void SetViewReferencePoint(const CIgesTriple& v);
    CIgesTriple GetViewReferencePoint() const;
    void SetCentreOfProjection(const CIgesTriple& v);
    CIgesTriple GetCentreOfProjection() const;
    void SetViewUpVector(const CIgesTriple& v);
    CIgesTriple GetViewUpVector() const;
    void SetViewPlaneDistance(double d);
    double GetViewPlaneDistance() const;
    void SetClippingWindow(double left, double right, double bottom, double top);
    void GetClippingWindow(double& left, double& right, double& bottom, double& top) const;
    void SetDepthClipping(int flag);
    int GetDepthClipping() const;
    void SetDepthPlanes(double back, double front);
    void GetDepthPlanes(double& back, double& front) const;

private:
    friend class CIgesViewImpl;
    explicit CIgesView(CIgesViewImpl* impl);
};

} // namespace IgesLib
