// CDimension3D, the values shared by every dimension (pen properties, text, terminators, tolerances,
// colours), and its kinds: CLinearDimension, CAngularDimension, CCircularDimension,
// COrdinateDimension and CLeaderDimension, each with its defining points.
#pragma once

#include "geometry/vertex.h"
#include "model/commongr.h"
#include "model/hgraphic.h"
#include "model/propertygr.h"

#include <afxtempl.h>

class CDimension3D : public CCommonGr, public CPropertyGr {
    DECLARE_DYNAMIC(CDimension3D)

public:
    // Dimension kind codes; each selects the registered class of the host dimension.
    enum : int {
        KIND_NONE = 0,
        KIND_LINEAR = 1,
        KIND_ANGULAR = 2,
        KIND_RADIUS = 3,
        KIND_DIAMETER = 4,
        KIND_ORDINATE = 5,
        KIND_LEADER = 6,
    };

    // The properties; every value at its default (scale 1.0, property-26 flag 1, the three colours
    // -2 meaning the pen colour, everything else 0 or empty); kind code 0.
    explicit CDimension3D(const CPropertyGr& properties);
    ~CDimension3D() override;

    // Every value of the dimension part and the properties.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;
    // A dimension graphic of the kind's registered class: its defining points, text font and style,
    // the values as the class's numbered properties and the info string, moved by the transform and
    // regenerated. Throws CExceptionKvw(FILTER_ERR_API) when the host does not know the class and
    // CExceptionKvw(FILTER_ERR_MEMORY) when the info string cannot be stored.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;
    // Slot 11: adds the kind's defining points to the held host graphic and answers the id of the
    // kind's registered dimension class; the base class adds nothing and answers 0.
    virtual LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic);

    void SetFontName(const char* font) { m_fontName = font; }
    const CString& GetFontName() const { return m_fontName; }
    WORD GetTextStyle() const { return m_textStyle; }
    void SetTextHeight(double height) { m_textHeight = height; }
    double GetTextHeight() const { return m_textHeight; }
    void SetTextHorizontal(int on) { m_textHorizontal = on; }
    int GetTextHorizontal() const { return m_textHorizontal; }
    void SetProperty23Flag(int on) { m_property23 = on; }
    int GetProperty23Flag() const { return m_property23; }
    void SetProperty18Flag(int on) { m_property18 = on; }
    int GetProperty18Flag() const { return m_property18; }
    // The four values of properties +14 to +17; an index outside 0 .. 3 throws
    // CInvalidArgException.
    int GetProperty14To17(int index) const;
    void SetTextInline(int on) { m_textInline = on; }
    int GetTextInline() const { return m_textInline; }
    // 0, 1 or 2.
    void SetTextPosition(int position) { m_textPosition = position; }
    int GetTextPosition() const { return m_textPosition; }
    int GetProperty39Value() const { return m_property39; }
    void SetFirstTerminator(WORD terminator) { m_firstTerminator = terminator; }
    WORD GetFirstTerminator() const { return m_firstTerminator; }
    void SetSecondTerminator(WORD terminator) { m_secondTerminator = terminator; }
    WORD GetSecondTerminator() const { return m_secondTerminator; }
    void SetTerminatorSize(double size) { m_terminatorSize = size; }
    double GetTerminatorSize() const { return m_terminatorSize; }
    // KIND_...; 0 for the base class.
    int GetKindCode() const { return m_kindCode; }
    // A power of ten.
    void SetAccuracy(double accuracy) { m_accuracy = accuracy; }
    double GetAccuracy() const { return m_accuracy; }
    // The values of properties +56/+59 and +53/+60.
    WORD GetProperty56Value() const { return m_property56; }
    WORD GetProperty53Value() const { return m_property53; }
    void SetPrefix(const char* prefix) { m_prefix = prefix; }
    const CString& GetPrefix() const { return m_prefix; }
    void SetSuffix(const char* suffix) { m_suffix = suffix; }
    const CString& GetSuffix() const { return m_suffix; }
    int GetValuePairFlag() const { return m_valuePairFlag; }
    double GetFirstPairValue() const { return m_pairValues[0]; }
    double GetSecondPairValue() const { return m_pairValues[1]; }
    // The value-pair flag is set and either value of the pair exceeds 1e-7 in magnitude.
    BOOL HasValuePair() const;
    void SetExtensionOffset(double offset) { m_extensionOffset = offset; }
    double GetExtensionOffset() const { return m_extensionOffset; }
    void SetExtensionBeyond(double beyond) { m_extensionBeyond = beyond; }
    double GetExtensionBeyond() const { return m_extensionBeyond; }
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }
    // Used as 16 bits.
    void SetProperty26Flag(int on) { m_property26 = on; }
    int GetProperty26Flag() const { return m_property26; }
    // Colours; -2 stands for the pen colour.
    void SetTextColor(int color) { m_textColor = color; }
    int GetTextColor() const { return m_textColor; }
    void SetWitnessColor(int color) { m_witnessColor = color; }
    int GetWitnessColor() const { return m_witnessColor; }
    void SetDimLineColor(int color) { m_dimLineColor = color; }
    int GetDimLineColor() const { return m_dimLineColor; }
    WORD GetProperty47Value() const { return m_property47; }

protected:
    CDimension3D(const CDimension3D&) = delete;
    CDimension3D& operator=(const CDimension3D&) = delete;

    // The dimension part of Assign, for the kinds (no type check, no self test).
    void AssignDimension(const CDimension3D& other);
    // Assign of kind T up to its own members: checks the class (CInvalidArgException), copies the
    // dimension part and answers the source, or null when the source is this object.
    template <class T>
    const T* AssignKind(const CCommonGr& source);

private:
    CString m_fontName;
    WORD m_textStyle = 0;
    double m_textHeight = 0.0;
    int m_textHorizontal = 0;
    int m_property23 = 0;
    int m_property18 = 0;
    int m_property14To17[4] = {0, 0, 0, 0};
    int m_textInline = 0;
    int m_textPosition = 0;
    int m_property39 = 0;
    WORD m_firstTerminator = 0;
    WORD m_secondTerminator = 0;
    double m_terminatorSize = 0.0;

protected:
    // Set by each kind's constructor (and by CCircularDimension::SetPoints).
    int m_kindCode = KIND_NONE;

private:
    double m_accuracy = 0.0;
    WORD m_property56 = 0;
    WORD m_property53 = 0;
    CString m_prefix;
    CString m_suffix;
    int m_valuePairFlag = 0;
    double m_pairValues[2] = {0.0, 0.0};
    double m_extensionOffset = 0.0;
    double m_extensionBeyond = 0.0;
    double m_scale = 1.0;
    int m_property26 = 1;
    int m_textColor = HOST_COLOR_NONE;
    int m_witnessColor = HOST_COLOR_NONE;
    int m_dimLineColor = HOST_COLOR_NONE;
    WORD m_property47 = 0;
};

class CLinearDimension : public CDimension3D {
    DECLARE_DYNAMIC(CLinearDimension)

public:
    explicit CLinearDimension(const CPropertyGr& properties);
    ~CLinearDimension() override;

    // The dimension part, then the points.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) override;

    void SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                   const CVertex& p5);

    // Defining point `index`; an index outside 0 .. 4 throws CInvalidArgException.
    const CVertex& GetPoint(int index) const;

private:
    CVertex m_points[5];
};

class CAngularDimension : public CDimension3D {
    DECLARE_DYNAMIC(CAngularDimension)

public:
    explicit CAngularDimension(const CPropertyGr& properties);
    ~CAngularDimension() override;

    // The dimension part, then the points.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) override;

    void SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                   const CVertex& p5);

    // Defining point `index`; an index outside 0 .. 4 throws CInvalidArgException.
    const CVertex& GetPoint(int index) const;

private:
    CVertex m_points[5];
};

// A radius (kind code 3, the default) or diameter (kind code 4) dimension.
class CCircularDimension : public CDimension3D {
    DECLARE_DYNAMIC(CCircularDimension)

public:
    explicit CCircularDimension(const CPropertyGr& properties);
    ~CCircularDimension() override;

    // The dimension part (with the kind code), then the points.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) override;

    // Four points; the kind code becomes 4 with the diameter flag, else 3.
    void SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4, int diameter);
    // Three points: the second is stored as second and third point, the third as fourth.
    void SetPointsAndMode(const CVertex& p1, const CVertex& p2, const CVertex& p3, int diameter);

    // Defining point `index`; an index outside 0 .. 3 throws CInvalidArgException.
    const CVertex& GetPoint(int index) const;

private:
    CVertex m_points[4];
};

class COrdinateDimension : public CDimension3D {
    DECLARE_DYNAMIC(COrdinateDimension)

public:
    explicit COrdinateDimension(const CPropertyGr& properties);
    ~COrdinateDimension() override;

    // The dimension part, then the points.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) override;

    void SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3);

    // Defining point `index`; an index outside 0 .. 2 throws CInvalidArgException.
    const CVertex& GetPoint(int index) const;

private:
    CVertex m_points[3];
};

// A leader: its vertices, and the point of its text when one was given.
class CLeaderDimension : public CDimension3D {
    DECLARE_DYNAMIC(CLeaderDimension)

public:
    explicit CLeaderDimension(const CPropertyGr& properties);
    ~CLeaderDimension() override;

    // The dimension part, then the vertices, the text point and its flag.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    LONG CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) override;

    void AddPoint(const CVertex& point) { m_points.Add(point); }
    // A copy of vertex `index`; an index outside the array throws CInvalidArgException.
    CVertex GetPoint(int index) const { return m_points.GetAt(index); }
    const CArray<CVertex, const CVertex&>& GetPointArray() const { return m_points; }
    CArray<CVertex, const CVertex&>& GetPointArray() { return m_points; }
    int GetPointCount() const { return static_cast<int>(m_points.GetSize()); }

    // Stores the point and marks it given.
    void SetTextPoint(const CVertex& point);
    const CVertex& GetTextPoint() const { return m_textPoint; }
    BYTE IsTextPointGiven() const { return m_textPointGiven; }

private:
    CArray<CVertex, const CVertex&> m_points;
    CVertex m_textPoint;
    BYTE m_textPointGiven = 0;
};
