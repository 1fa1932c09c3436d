/*
 * Stores one coded value of a given kind. The other setters start with setInteger, which clears
 * the point, text and bytes left by an earlier value, and then fill their own field.
 */
#include "dwgobj/resbuf.h"

void OdResBuf::setInteger(int code, OdInt64 value, Kind kind) {
    m_restype = code;
    m_kind = kind;
    m_integer = value;
    m_point = OdGePoint3d();
    m_text.empty();
    m_binary.clear();
}

void OdResBuf::setString(int code, const OdString& text) {
    setInteger(code, 0, kString);
    m_text = text;
}

void OdResBuf::setRaw(int code, const OdString& fileText) {
    setInteger(code, 0, kRaw);
    m_text = fileText;
}

// The number is kept in the x of m_point.
void OdResBuf::setDouble(int code, double value) {
    setInteger(code, 0, kDouble);
    m_point.x = value;
}

void OdResBuf::setPoint3d(int code, const OdGePoint3d& point, int dimensions) {
    setInteger(code, 0, kPoint);
    m_point = point;
    // Set only here, so it has meaning only for kPoint.
    m_dimensions = static_cast<OdUInt8>(dimensions);
}

void OdResBuf::setBinaryChunk(int code, const OdUInt8* bytes, OdUInt32 size) {
    setInteger(code, 0, kBinary);
    m_binary.reserve(size);
    for (OdUInt32 i = 0; i < size; ++i) m_binary.push_back(bytes[i]);
}
