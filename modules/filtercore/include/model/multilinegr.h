// CMultiLine3D: parallel component lines along a path (the polyline's vertices), with caps at both
// ends and joints.
#pragma once

#include "model/polylinegr.h"

#include <afxtempl.h>

class CMultiLine3D : public CPolyLine3D {
    DECLARE_DYNAMIC(CMultiLine3D)

public:
    // One component line.
    struct mLineInfo {
        double offset = 0.0;
        int color = 0;
        CString lineStyle;
        double width = 0.0;
    };

    // Bits of the cap and joint flag word.
    enum : WORD {
        FLAG_JOINTS = 0x01,
        FLAG_START_CAP_LINE = 0x02,
        FLAG_START_CAP_OUTER_ARC = 0x04,
        FLAG_START_CAP_INNER_ARC = 0x08,
        FLAG_END_CAP_LINE = 0x10,
        FLAG_END_CAP_OUTER_ARC = 0x20,
        FLAG_END_CAP_INNER_ARC = 0x40,
    };

    // An open path without vertices, no component lines, caps and joint with colour -5, no line
    // style and width 0, cap angles pi/2 and cap weights -2, no flags, mode 0, scale 1.0.
    explicit CMultiLine3D(const CBrushedPropertyGr& properties);
    ~CMultiLine3D() override;

    // The polyline part, the component lines, both caps, the joint, flags, mode and scale.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // A "KV_Multiline" graphic along the path (moved into its plane): caps, joint, flags, mode and
    // scale as its properties, the component lines as a block of 40-byte records (property +21).
    // Throws CExceptionKvw(FILTER_ERR_MEMORY) when that block cannot be made.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // Bytes of one component line's record in the block of property +21.
    static constexpr size_t kLineRecordSize = 40;

    // Component lines. The setters and readers taking an index throw CInvalidArgException for an
    // index outside the array.
    void SetLineCount(int count) { m_lines.SetSize(count); }
    int GetLineCount() const { return static_cast<int>(m_lines.GetSize()); }
    void SetLineOffset(int index, double offset) { m_lines.GetAt(index).offset = offset; }
    void SetLineColor(int index, int color) { m_lines.GetAt(index).color = color; }
    void SetLineStyle(int index, const char* name) { m_lines.GetAt(index).lineStyle = name; }
    void SetLineWidth(int index, double width) { m_lines.GetAt(index).width = width; }
    double GetLineOffset(int index) const { return m_lines.GetAt(index).offset; }
    int GetLineColor(int index) const { return m_lines.GetAt(index).color; }
    const CString& GetLineStyleName(int index) const { return m_lines.GetAt(index).lineStyle; }
    double GetLineWidth(int index) const { return m_lines.GetAt(index).width; }

    void SetStartCapColor(int color) { m_startCap.color = color; }
    void SetStartCapStyle(const char* name) { m_startCap.lineStyle = name; }
    void SetStartCapWidth(double width) { m_startCap.width = width; }
    void SetStartCapAngle(double angle) { m_startCap.angle = angle; }
    void SetStartCapWeight(int weight) { m_startCap.weight = weight; }
    int GetStartCapColor() const { return m_startCap.color; }
    const CString& GetStartCapStyle() const { return m_startCap.lineStyle; }
    double GetStartCapWidth() const { return m_startCap.width; }
    double GetStartCapAngle() const { return m_startCap.angle; }
    int GetStartCapWeight() const { return m_startCap.weight; }

    void SetEndCapColor(int color) { m_endCap.color = color; }
    void SetEndCapStyle(const char* name) { m_endCap.lineStyle = name; }
    void SetEndCapWidth(double width) { m_endCap.width = width; }
    void SetEndCapAngle(double angle) { m_endCap.angle = angle; }
    void SetEndCapWeight(int weight) { m_endCap.weight = weight; }
    int GetEndCapColor() const { return m_endCap.color; }
    const CString& GetEndCapStyle() const { return m_endCap.lineStyle; }
    double GetEndCapWidth() const { return m_endCap.width; }
    double GetEndCapAngle() const { return m_endCap.angle; }
    int GetEndCapWeight() const { return m_endCap.weight; }

    void SetJointColor(int color) { m_joint.color = color; }
    void SetJointStyle(const char* name) { m_joint.lineStyle = name; }
    void SetJointWidth(double width) { m_joint.width = width; }
    int GetJointColor() const { return m_joint.color; }
    const CString& GetJointStyle() const { return m_joint.lineStyle; }
    double GetJointWidth() const { return m_joint.width; }

    // Each sets its bit of the flag word for a non-zero argument and clears it for 0.
    void SetJointsFlag(int on) { SetFlag(FLAG_JOINTS, on); }
    void SetStartCapLineFlag(int on) { SetFlag(FLAG_START_CAP_LINE, on); }
    void SetStartCapOuterArcFlag(int on) { SetFlag(FLAG_START_CAP_OUTER_ARC, on); }
    void SetStartCapInnerArcFlag(int on) { SetFlag(FLAG_START_CAP_INNER_ARC, on); }
    void SetEndCapLineFlag(int on) { SetFlag(FLAG_END_CAP_LINE, on); }
    void SetEndCapOuterArcFlag(int on) { SetFlag(FLAG_END_CAP_OUTER_ARC, on); }
    void SetEndCapInnerArcFlag(int on) { SetFlag(FLAG_END_CAP_INNER_ARC, on); }
    WORD GetFlags() const { return m_flags; }

    void SetMode(WORD mode) { m_mode = mode; }
    WORD GetMode() const { return m_mode; }
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }

private:
    struct CapInfo {
        int color = HOST_COLOR_PEN;
        CString lineStyle;
        double width = 0.0;
        double angle = 1.5707963267948966; // pi / 2
        int weight = -2;
    };
    struct JointInfo {
        int color = HOST_COLOR_PEN;
        CString lineStyle;
        double width = 0.0;
    };

    void SetFlag(WORD bit, int on) { m_flags = static_cast<WORD>(on ? (m_flags | bit) : (m_flags & ~bit)); }

    CArray<mLineInfo, const mLineInfo&> m_lines;
    CapInfo m_startCap;
    CapInfo m_endCap;
    JointInfo m_joint;
    WORD m_flags = 0;
    WORD m_mode = 0;
    double m_scale = 1.0;
};
