/*
 * Turns a polyline with a list of line definitions, two end caps and a joint into a host graphic
 * drawn by the regen method KV_Multiline. CreateGraphic builds the path, packs the lines into a
 * block of fixed-size records, and adds the graphic to its parent. It then stores caps, joint,
 * line count and the block's handle as properties at fixed distances from the method's base ID.
 */
#include "model/multilinegr.h"

#include "filtererror.h"
#include "creation.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CMultiLine3D, CPolyLine3D)

CMultiLine3D::CMultiLine3D(const CBrushedPropertyGr& properties) : CPolyLine3D(properties, 0) {}

CMultiLine3D::~CMultiLine3D() = default;

void CMultiLine3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CMultiLine3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
    // Append adds to what the list holds, so it is emptied first.
    m_lines.RemoveAll();
    m_lines.Append(other->m_lines);
    m_startCap = other->m_startCap;
    m_endCap = other->m_endCap;
    m_joint = other->m_joint;
    m_flags = other->m_flags;
    m_mode = other->m_mode;
    m_scale = other->m_scale;
}

CCommonGr* CMultiLine3D::CreateDefault() const {
    return new CMultiLine3D(CBrushedPropertyGr());
}

GraphicStruct* CMultiLine3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    MakePlanar();
    AddPathTo(graphic);
    // Read after the path has been added, so that m_closed has the last word on GRAPHIC_CLOSED;
    // the other bits of the word are kept.
    const WORD closed = GraphicRecClosed(graphic);
    GraphicRecSetClosed(graphic,
                        static_cast<WORD>(m_closed ? closed | GRAPHIC_CLOSED : closed & ~GRAPHIC_CLOSED));

    const LONG id = creategr::RegenId(app, "KV_Multiline");
    const LONG base = RegenMethodGetBaseID(app, id, 0);
    TableStruct* lineStyles = LineStyleGetHandle(drawing);
    // The line records first: a multiline without them would lose its lines.
    const int count = GetLineCount();
    auto* records = static_cast<BYTE*>(DBAPINewEx(static_cast<size_t>(count) * kLineRecordSize));
    // The graphic has no parent yet, so when this throws the holder disposes of it.
    if (!records) throw new CExceptionKvw(FILTER_ERR_MEMORY);
    for (int i = 0; i < count; ++i) {
        // Each record holds the offset at byte 0, colour at 8, style at 12, width at 16 and the
        // fixed value at 24. Copying field by field keeps this layout apart from how the compiler
        // lays out mLineInfo, and the 32-bit locals match the 4-byte copies.
        BYTE* r = records + static_cast<size_t>(i) * kLineRecordSize;
        const mLineInfo& line = m_lines.GetAt(i);
        const INT32 colour = line.color;
        const INT32 style = LineStyleGetID(lineStyles, line.lineStyle);
        const double fixed = 0.15;
        std::memcpy(r, &line.offset, 8);
        std::memcpy(r + 8, &colour, 4);
        std::memcpy(r + 12, &style, 4);
        std::memcpy(r + 16, &line.width, 8);
        std::memcpy(r + 24, &fixed, 8);
        // Bytes 32 to 39 stay 0.
    }

    GraphicAdd(parent, graphic);
    GraphicSetRegenMethod(graphic, id);
    // VT_UI4 needs the address of an unsigned 32-bit value. A negative number keeps its bits on
    // the way: -1 goes over as 4294967295.
    auto word = [](int value) { return static_cast<ULONG>(value); };
    const ULONG startColour = word(m_startCap.color), endColour = word(m_endCap.color);
    const ULONG jointColour = word(m_joint.color);
    const ULONG startWeight = word(m_startCap.weight), endWeight = word(m_endCap.weight);
    const ULONG startStyle = word(LineStyleGetID(lineStyles, m_startCap.lineStyle));
    const ULONG endStyle = word(LineStyleGetID(lineStyles, m_endCap.lineStyle));
    const ULONG jointStyle = word(LineStyleGetID(lineStyles, m_joint.lineStyle));
    const ULONG lines = word(count);
    creategr::SetProperty(app, id, graphic, base + 1, VT_UI2, &m_flags);
    creategr::SetProperty(app, id, graphic, base + 2, VT_UI2, &m_mode);
    creategr::SetProperty(app, id, graphic, base + 3, VT_R8, &m_scale);
    // The start cap's numbers begin at 4, the end cap's at 10 and the joint's at 16. Each end cap
    // value lies six above its start cap twin: widths at 7 and 13, angles at 9 and 15. The joint
    // has only colour, style and width, and numbers 8, 14 and 19 are not set here.
    creategr::SetProperty(app, id, graphic, base + 4, VT_UI4, &startColour);
    creategr::SetProperty(app, id, graphic, base + 10, VT_UI4, &endColour);
    creategr::SetProperty(app, id, graphic, base + 16, VT_UI4, &jointColour);
    creategr::SetProperty(app, id, graphic, base + 5, VT_UI4, &startWeight);
    creategr::SetProperty(app, id, graphic, base + 11, VT_UI4, &endWeight);
    creategr::SetProperty(app, id, graphic, base + 6, VT_UI4, &startStyle);
    creategr::SetProperty(app, id, graphic, base + 12, VT_UI4, &endStyle);
    creategr::SetProperty(app, id, graphic, base + 17, VT_UI4, &jointStyle);
    creategr::SetProperty(app, id, graphic, base + 7, VT_R8, &m_startCap.width);
    creategr::SetProperty(app, id, graphic, base + 13, VT_R8, &m_endCap.width);
    creategr::SetProperty(app, id, graphic, base + 18, VT_R8, &m_joint.width);
    creategr::SetProperty(app, id, graphic, base + 9, VT_R8, &m_startCap.angle);
    creategr::SetProperty(app, id, graphic, base + 15, VT_R8, &m_endCap.angle);
    // This count has to match the number of records in the block passed next.
    creategr::SetProperty(app, id, graphic, base + 20, VT_UI4, &lines);
    // The host keeps a copy of the records; the block is the caller's to free right after.
    const auto handle = static_cast<ULONG>(HostHandleToI4(records));
    creategr::SetProperty(app, id, graphic, base + 21, VT_UI4, &handle);
    DBAPIDisposeEx(records);

    creategr::ApplyTransform(graphic, parent, m_properties.GetMatrix());
    return creategr::Added(graphic);
}
