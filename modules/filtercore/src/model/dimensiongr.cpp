/*
 * Models dimensions and builds their host graphics. CDimension3D holds the settings that all kinds
 * share, while each kind adds its own points and a kind code. CreateGraphic in the base runs the
 * whole creation and calls the kind's CreateDimensionVertices for two things: the vertices, in the
 * order and with the flags of that kind, and the id of the regen class. It then sets the shared
 * settings as properties of that class and regenerates last, when points, properties and matrix
 * are in place. Copying goes through AssignKind, which checks the class and copies the shared part
 * before the kind copies its points.
 */
#include "model/dimensiongr.h"

#include "dbutil/dbapiadd.h"
#include "dbutil/hostnumeric.h"
#include "filtererror.h"
#include "creation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>

IMPLEMENT_DYNAMIC(CDimension3D, CCommonGr)
IMPLEMENT_DYNAMIC(CLinearDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CAngularDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CCircularDimension, CDimension3D)
IMPLEMENT_DYNAMIC(COrdinateDimension, CDimension3D)
IMPLEMENT_DYNAMIC(CLeaderDimension, CDimension3D)

namespace {

// Every fixed-point getter comes through here, so an index outside 0 to count - 1 throws instead
// of reading past the array.
const CVertex& PointAt(const CVertex* points, int count, int index) {
    if (index < 0 || index >= count) AfxThrowInvalidArgException();
    return points[index];
}

template <class T>
const T& SameClass(const CCommonGr& source) {
    // The cast also accepts classes derived from T, so CDimension3D::Assign takes a dimension of
    // any kind and copies just the shared part.
    const auto* other = dynamic_cast<const T*>(&source);
    if (!other) AfxThrowInvalidArgException();
    return *other;
}

// Stores a kind's fixed points. They arrive as a copy: a point may be one of the target's own.
template <size_t N>
void StorePoints(CVertex (&target)[N], const std::array<CVertex, N>& points) {
    std::copy(points.begin(), points.end(), target);
}

template <size_t N>
void CopyPoints(CVertex (&target)[N], const CVertex (&source)[N]) {
    std::copy(source, source + N, target);
}

} // namespace

// ---- CDimension3D -------------------------------------------------------------------------------

CDimension3D::CDimension3D(const CPropertyGr& properties) : CPropertyGr(properties) {}

CDimension3D::~CDimension3D() = default;

// Lists each field by hand. A new setting must be added here too, or Clone and Assign silently
// leave it at the target's old value.
void CDimension3D::AssignDimension(const CDimension3D& other) {
    CPropertyGr::operator=(other);
    m_kindCode = other.m_kindCode;
    m_fontName = other.m_fontName;
    m_textStyle = other.m_textStyle;
    m_textHeight = other.m_textHeight;
    m_textHorizontal = other.m_textHorizontal;
    m_property23 = other.m_property23;
    m_property18 = other.m_property18;
    for (int i = 0; i < 4; ++i)
        m_property14To17[i] = other.m_property14To17[i];
    m_textInline = other.m_textInline;
    m_textPosition = other.m_textPosition;
    m_property39 = other.m_property39;
    m_firstTerminator = other.m_firstTerminator;
    m_secondTerminator = other.m_secondTerminator;
    m_terminatorSize = other.m_terminatorSize;
    m_accuracy = other.m_accuracy;
    m_property56 = other.m_property56;
    m_property53 = other.m_property53;
    m_prefix = other.m_prefix;
    m_suffix = other.m_suffix;
    m_valuePairFlag = other.m_valuePairFlag;
    m_pairValues[0] = other.m_pairValues[0];
    m_pairValues[1] = other.m_pairValues[1];
    m_extensionOffset = other.m_extensionOffset;
    m_extensionBeyond = other.m_extensionBeyond;
    m_scale = other.m_scale;
    m_property26 = other.m_property26;
    m_textColor = other.m_textColor;
    m_witnessColor = other.m_witnessColor;
    m_dimLineColor = other.m_dimLineColor;
    m_property47 = other.m_property47;
}

template <class T>
const T* CDimension3D::AssignKind(const CCommonGr& source) {
    const auto& other = SameClass<T>(source);
    // Null tells the caller that source and target are one object, so it skips its points as well.
    if (&other == this) return nullptr;
    AssignDimension(other);
    return &other;
}

void CDimension3D::Assign(const CCommonGr& source) {
    AssignKind<CDimension3D>(source);
}

// Clone starts from this object and then calls Assign. A new kind must override both, or its clone
// comes out as a plain CDimension3D without points.
CCommonGr* CDimension3D::CreateDefault() const {
    return new CDimension3D(CPropertyGr());
}

BYTE CDimension3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CDimension3D::GetProperties() {
    return this;
}

// The base has no points and no class. The 0 makes CreateGraphic throw, so only the derived kinds
// can be drawn.
LONG CDimension3D::CreateDimensionVertices(AppStruct*, CHGraphic&) {
    return 0;
}

int CDimension3D::GetProperty14To17(int index) const {
    // Index 0 to 3 stands for properties 14 to 17; CreateGraphic writes them with the same shift.
    if (index < 0 || index >= 4) AfxThrowInvalidArgException();
    return m_property14To17[index];
}

BOOL CDimension3D::HasValuePair() const {
    // The flag alone is not enough: with both values near zero there is no pair to show, while 0
    // and 0.1 count as one.
    return m_valuePairFlag &&
           (std::fabs(m_pairValues[0]) > kNearZero || std::fabs(m_pairValues[1]) > kNearZero);
}

// ---- CLinearDimension ---------------------------------------------------------------------------

CLinearDimension::CLinearDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    // The base constructor has already run, so this replaces its kind code. Assign later
    // overwrites it with the source's.
    m_kindCode = KIND_LINEAR;
}

CLinearDimension::~CLinearDimension() = default;

void CLinearDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CLinearDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CLinearDimension::CreateDefault() const {
    return new CLinearDimension(CPropertyGr());
}

void CLinearDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                 const CVertex& p5) {
    // GetPoint returns references into m_points, so a call such as SetPoints(GetPoint(1),
    // GetPoint(0), ...) needs both points read before the first is written.
    StorePoints(m_points, {{p1, p2, p3, p4, p5}});
}

const CVertex& CLinearDimension::GetPoint(int index) const {
    return PointAt(m_points, 5, index);
}

// ---- CAngularDimension --------------------------------------------------------------------------

CAngularDimension::CAngularDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_ANGULAR;
}

CAngularDimension::~CAngularDimension() = default;

void CAngularDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CAngularDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CAngularDimension::CreateDefault() const {
    return new CAngularDimension(CPropertyGr());
}

void CAngularDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                  const CVertex& p5) {
    StorePoints(m_points, {{p1, p2, p3, p4, p5}});
}

const CVertex& CAngularDimension::GetPoint(int index) const {
    return PointAt(m_points, 5, index);
}

// ---- CCircularDimension -------------------------------------------------------------------------

CCircularDimension::CCircularDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_RADIUS;
}

CCircularDimension::~CCircularDimension() = default;

void CCircularDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<CCircularDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* CCircularDimension::CreateDefault() const {
    return new CCircularDimension(CPropertyGr());
}

void CCircularDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3, const CVertex& p4,
                                   int diameter) {
    StorePoints(m_points, {{p1, p2, p3, p4}});
    // The kind code is the only record of radius or diameter. CreateDimensionVertices picks the
    // class by it, and AssignDimension carries it into clones.
    m_kindCode = diameter ? KIND_DIAMETER : KIND_RADIUS;
}

void CCircularDimension::SetPointsAndMode(const CVertex& p1, const CVertex& p2, const CVertex& p3,
                                          int diameter) {
    // The three-point form fills four places by storing p2 twice, at indexes 1 and 2.
    SetPoints(p1, p2, p2, p3, diameter);
}

const CVertex& CCircularDimension::GetPoint(int index) const {
    return PointAt(m_points, 4, index);
}

// ---- COrdinateDimension -------------------------------------------------------------------------

COrdinateDimension::COrdinateDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_ORDINATE;
}

COrdinateDimension::~COrdinateDimension() = default;

void COrdinateDimension::Assign(const CCommonGr& source) {
    if (const auto* other = AssignKind<COrdinateDimension>(source)) CopyPoints(m_points, other->m_points);
}

CCommonGr* COrdinateDimension::CreateDefault() const {
    return new COrdinateDimension(CPropertyGr());
}

void COrdinateDimension::SetPoints(const CVertex& p1, const CVertex& p2, const CVertex& p3) {
    StorePoints(m_points, {{p1, p2, p3}});
}

const CVertex& COrdinateDimension::GetPoint(int index) const {
    return PointAt(m_points, 3, index);
}

// ---- CLeaderDimension ---------------------------------------------------------------------------

CLeaderDimension::CLeaderDimension(const CPropertyGr& properties) : CDimension3D(properties) {
    m_kindCode = KIND_LEADER;
}

CLeaderDimension::~CLeaderDimension() = default;

// The points here are a list of any length, so they are copied as an array, together with the text
// point and its given mark.
void CLeaderDimension::Assign(const CCommonGr& source) {
    const auto* other = AssignKind<CLeaderDimension>(source);
    if (!other) return;
    m_points.Copy(other->m_points);
    m_textPoint = other->m_textPoint;
    m_textPointGiven = other->m_textPointGiven;
}

CCommonGr* CLeaderDimension::CreateDefault() const {
    return new CLeaderDimension(CPropertyGr());
}

void CLeaderDimension::SetTextPoint(const CVertex& point) {
    m_textPoint = point;
    // CreateDimensionVertices reads this mark to place the second vertex, so setting m_textPoint
    // without it gives another shape.
    m_textPointGiven = 1;
}

// ---- host graphic creation ------------------------------------------------------------------------

namespace {

// A colour of the dimension, with HOST_COLOR_NONE standing for the pen colour.
ULONG DimensionColour(int colour, int pen) {
    return static_cast<ULONG>(colour == HOST_COLOR_NONE ? pen : colour);
}

// Adds defining points through one vertex whose flag word keeps what was last set.
class CDimensionPoints {
public:
    explicit CDimensionPoints(CHGraphic& graphic) : m_adder(graphic.GetGraphic()) {}
    // Set and Clear touch just the named bits, and the word stays as it is between calls to Add.
    // The order of Set, Clear and Add therefore decides which flags each vertex gets.
    void Set(WORD bits) { m_flags = static_cast<WORD>(m_flags | bits); }
    void Clear(WORD bits) { m_flags = static_cast<WORD>(m_flags & ~bits); }
    void Add(double x, double y, double z) { m_adder.Add(x, y, z, m_flags); }
    void Add(const CVertex& p) { Add(p.GetX(), p.GetY(), p.GetZ()); }

private:
    creategr::CVertexAdder m_adder;
    WORD m_flags = VERTEX_FLAG_DRAWN;
};

// The flag word every kind but the linear one starts its points with.
void StartPoints(CDimensionPoints& points) {
    // The result is a word with the four DIM bits on and DRAWN off, whereas a new CDimensionPoints
    // starts with DRAWN alone.
    points.Set(VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM3);
    points.Clear(VERTEX_FLAG_DRAWN);
    points.Set(VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2);
}

// The defining points in order, the last one again when `repeatLast` is set, after StartPoints.
template <size_t N>
void AddDefiningPoints(CHGraphic& graphic, const CVertex (&defining)[N], bool repeatLast) {
    CDimensionPoints points(graphic);
    StartPoints(points);
    for (const CVertex& p : defining)
        points.Add(p);
    // With five points and repeatLast set, the graphic gets six vertices, the fifth and sixth
    // alike.
    if (repeatLast) points.Add(defining[N - 1]);
}

} // namespace

// The vertices and the class id come first, so an unknown class throws before the parent is
// touched. From GraphicAdd on, the graphic is part of the parent. The order after that is class,
// properties, information string, matrix, regeneration.
GraphicStruct* CDimension3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    const LONG id = CreateDimensionVertices(app, holder);
    if (id == 0) throw new CExceptionKvw(FILTER_ERR_API);
    CPropertyGr::ApplyTo(graphic, drawing);
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    GraphicSetTextFont(graphic, m_fontName, 0);
    GraphicSetTextStyle(graphic, m_textStyle);
    // The relation is read from the style now on the graphic, so font and style must be set above.
    // The result also feeds the fallback for the terminator size.
    const double height =
        m_textHeight *
        GraphicTextHeightRelation(static_cast<TableEntry>(GetGraphicTextStyleValue(graphic)), 1, 0);
    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);

    // Property ids are offsets from the base id of the class, which is why the kinds can share one
    // list of settings.
    auto set = [&](LONG offset, VARTYPE type, const void* value, int flag = 0) {
        creategr::SetProperty(app, id, graphic, base + offset, type, value, flag);
    };
    // Values are narrowed to 16 bits, and the local word has to live only until the call returns.
    auto setWord = [&](LONG offset, int value) {
        const auto word = static_cast<USHORT>(value);
        set(offset, VT_UI2, &word);
    };
    // Without a size of its own, the terminator is half the scaled text height: a height of 3
    // gives 1.5.
    const double terminator = std::fabs(m_terminatorSize) > kNearZero ? m_terminatorSize : height / 2;
    set(31, VT_R8, &height);
    set(2, VT_R8, &terminator);
    // One setting drives two properties, 22 and 27. The same goes for m_property56 with 56 and 59,
    // and m_property53 with 53 and 60, so keep each pair in step.
    setWord(22, m_textHorizontal);
    setWord(27, m_textHorizontal);
    setWord(18, m_property18);
    setWord(23, m_property23);
    setWord(20, m_textInline);
    setWord(46, m_textPosition);
    // Any non-zero value is sent as 1.
    setWord(39, m_property39 != 0 ? 1 : 0);
    setWord(4, m_firstTerminator);
    setWord(5, m_secondTerminator);
    // A zero or negative accuracy is not sent, so the property keeps what the class gave it.
    if (m_accuracy > 0.0 && std::fabs(m_accuracy) > kNearZero) set(36, VT_R8, &m_accuracy);
    setWord(56, m_property56);
    setWord(59, m_property56);
    setWord(53, m_property53);
    setWord(60, m_property53);
    CString text;
    // Prefix A and suffix B give A<>B, suffix B alone gives <>B, and prefix A alone stays A. With
    // both empty, an empty text is sent.
    if (!m_prefix.IsEmpty() || !m_suffix.IsEmpty()) {
        text = m_prefix;
        if (!m_suffix.IsEmpty()) text += "<>" + m_suffix;
    }
    set(43, VT_BSTR, text.GetString(), 1);
    const double upper = m_pairValues[0], lower = m_pairValues[1];
    if (HasValuePair()) {
        setWord(28, 1);
        // Property 21 gets 0.5 just for two differing values with an upper one: 0.2 and 0.1 set
        // it, while 0.2 and 0.2, or 0 and 0.1, do not.
        if (std::fabs(upper) > kNearZero && std::fabs(upper - lower) > kNearZero) {
            const double half = 0.5;
            set(21, VT_R8, &half);
        }
    }
    // Each value is sent when it is not near zero, whatever the pair flag says; upper goes to 25
    // and lower to 24.
    if (std::fabs(upper) > kNearZero) set(25, VT_R8, &upper);
    if (std::fabs(lower) > kNearZero) set(24, VT_R8, &lower);
    // Each of the three colours falls back to the object's own colour by itself, so one may be set
    // while the others follow the pen.
    const ULONG dimLine = DimensionColour(m_dimLineColor, GetColor());
    const ULONG witness = DimensionColour(m_witnessColor, GetColor());
    const ULONG textColour = DimensionColour(m_textColor, GetColor());
    set(6, VT_UI4, &dimLine);
    set(7, VT_UI4, &witness);
    set(8, VT_UI4, &textColour);
    if (m_kindCode == KIND_ORDINATE) setWord(32, 0);
    set(10, VT_R8, &m_extensionOffset);
    set(11, VT_R8, &m_extensionBeyond);
    set(35, VT_R8, &m_scale);
    for (int i = 0; i < 4; ++i)
        setWord(14 + i, m_property14To17[i]);
    setWord(26, m_property26);
    setWord(47, m_property47);

    GraphicSetDirty(graphic, 1);
    GraphicSetExtentsDirty(graphic, 1);
    const CString& info = GetInfoString();
    if (!info.IsEmpty()) {
        const auto length = static_cast<size_t>(info.GetLength());
        // The graphic keeps this buffer and frees it later, so it must come from the host's
        // allocator and not be freed here. The extra byte holds the closing zero: a string of 5
        // characters takes 6 bytes.
        auto* buffer = static_cast<char*>(DBAPINewEx(length + 1));
        if (!buffer) throw new CExceptionKvw(FILTER_ERR_MEMORY);
        std::memcpy(buffer, info.GetString(), length + 1);
        GraphicRecSetInfo(graphic, buffer, static_cast<LONG>(length + 1)); // frees the buffer held before
    }
    holder.Transform(GetMatrix());
    // Regeneration reads the vertices and properties, so anything that changes them belongs above
    // this call.
    RegenMethodRegen(app, id, graphic);
    return creategr::Added(graphic);
}

// The class expects its own order: points 4, 0, 1, 3, 2, then one made from point 2. Only point 4
// goes without DIM3 and DIM4, so it must be added before those bits are set.
LONG CLinearDimension::CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) {
    CDimensionPoints points(graphic);
    points.Clear(VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM3 | VERTEX_FLAG_DRAWN);
    points.Set(VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2);
    points.Add(m_points[4]);
    points.Set(VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM3);
    points.Add(m_points[0]);
    points.Add(m_points[1]);
    points.Add(m_points[3]);
    points.Add(m_points[2]);
    // The sixth vertex is derived from point 2: (3, 4) gives (7, 9) at the same z.
    points.Add(2 * m_points[2].GetX() + 1, 2 * m_points[2].GetY() + 1, m_points[2].GetZ());
    return RegenMethodFromName(app, "KVW25DimLin");
}

LONG CAngularDimension::CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) {
    // Five points and the last one again make six vertices.
    AddDefiningPoints(graphic, m_points, true);
    return RegenMethodFromName(app, "KVW25DimAng");
}

LONG CCircularDimension::CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) {
    AddDefiningPoints(graphic, m_points, true);
    // Anything but KIND_RADIUS is taken as a diameter. Both classes get the same five vertices:
    // the four points and the last one again.
    return RegenMethodFromName(app, m_kindCode == KIND_RADIUS ? "KVW25DimRad" : "KVW25DimDia");
}

LONG COrdinateDimension::CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) {
    // Exactly three vertices, with no repeat of the last.
    AddDefiningPoints(graphic, m_points, false);
    return RegenMethodFromName(app, "KVW25DimDat");
}

// The text point leads with all four DIM bits, a second vertex follows with DIM3 alone, and the
// leader's own points come last with all four again. An empty list leaves just the first two
// vertices.
LONG CLeaderDimension::CreateDimensionVertices(AppStruct* app, CHGraphic& graphic) {
    CDimensionPoints points(graphic);
    StartPoints(points);
    points.Add(m_textPoint);
    points.Clear(VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2);
    // A given text point moves the second vertex along x only: (3, 4) gives (7, 4). Otherwise the
    // text point is added twice.
    if (m_textPointGiven)
        points.Add(2 * m_textPoint.GetX() + 1, m_textPoint.GetY(), m_textPoint.GetZ());
    else
        points.Add(m_textPoint);
    points.Set(VERTEX_FLAG_DIM4 | VERTEX_FLAG_DIM1 | VERTEX_FLAG_DIM2);
    for (INT_PTR i = 0; i < m_points.GetSize(); ++i)
        points.Add(m_points.GetAt(i));
    return RegenMethodFromName(app, "KVW25DimLead");
}
