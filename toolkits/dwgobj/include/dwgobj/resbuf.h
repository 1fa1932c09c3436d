// OdResBuf: one DXF group as the DXF filer reads it: its group code and its value, typed by the
// code (text, real, point, integers, boolean, handle, binary chunk).
#pragma once

#include "dwgobj/ge.h"
#include "dwgobj/odarray.h"
#include "dwgobj/odstring.h"

class DWGOBJ_API OdResBuf {
public:
    // What a reader gets where no group is: at the end of the object, and for a group whose text is
    // no value of its code's type (a number that does not parse ...).
    enum : int { kEndOfObject = -30000, kBadValue = -30001 };
    enum Kind : OdUInt8 { kNone, kString, kDouble, kPoint, kInt16, kInt32, kInt64, kBool, kHandle, kBinary, kRaw };

    OdResBuf() = default;
    int restype() const { return m_restype; }
    Kind kind() const { return m_kind; }
    void setRestype(int code) { m_restype = code; }

    // The value as the getter's type: integers convert among themselves (truncated to the width)
    // and from a boolean; a getter of another kind answers 0 (empty).
    OdInt8 getInt8() const { return static_cast<OdInt8>(m_integer); }
    OdInt16 getInt16() const { return static_cast<OdInt16>(m_integer); }
    OdInt32 getInt32() const { return static_cast<OdInt32>(m_integer); }
    OdInt64 getInt64() const { return m_integer; }
    bool getBool() const { return m_integer != 0; }
    double getDouble() const { return m_point.x; }
    const OdGePoint3d& getPoint3d() const { return m_point; }
    // Points: how many coordinates the group had (2 or 3; 1 for a lone x).
    int dimensions() const { return m_dimensions; }
    OdUInt64 getHandle() const { return static_cast<OdUInt64>(m_integer); }
    const OdString& getString() const { return m_text; }
    const OdBinaryData& getBinaryChunk() const { return m_binary; }

    void setString(int code, const OdString& text);
    void setDouble(int code, double value);
    void setPoint3d(int code, const OdGePoint3d& point, int dimensions = 3);
    void setInt16(int code, OdInt16 value) { setInteger(code, value, kInt16); }
    void setInt32(int code, OdInt32 value) { setInteger(code, value, kInt32); }
    void setInt64(int code, OdInt64 value) { setInteger(code, value, kInt64); }
    void setBool(int code, bool value) { setInteger(code, value ? 1 : 0, kBool); }
    void setHandle(int code, OdUInt64 handle) { setInteger(code, static_cast<OdInt64>(handle), kHandle); }
    void setBinaryChunk(int code, const OdUInt8* bytes, OdUInt32 size);
    // A group kept as the file had it: its text, written back verbatim.
    void setRaw(int code, const OdString& fileText);
    // An integer of the kind (kInt16, kInt32, kInt64, kBool, kHandle), its value as given.
    void setInteger(int code, OdInt64 value, Kind kind);

private:
    int m_restype = kEndOfObject;
    Kind m_kind = kNone;
    OdUInt8 m_dimensions = 0;
    OdInt64 m_integer = 0;
    OdGePoint3d m_point;
    OdString m_text;
    OdBinaryData m_binary;
};
