// Hash keys that find a host vertex (or normal) already added to a surface by its coordinates, for
// MFC maps such as CMap<CHVertexRef, const CHVertexRef&, int, int>.
//
// Hash: h = (unsigned)(long long)(sqrt((12.3 x)^2 + (23.4 y)^2 + (34.5 z)^2) * 9.87), then h mod
// 101; the map reduces it further modulo its table size. Keys are equal when x, y and z are each
// equal under the host tolerance. Points within tolerance but on different sides of a hash step land
// in different buckets and so are distinct keys.
#pragma once

#include "geometry/vertex.h"

#include <afx.h>
#include <afxtempl.h>
#include <coredb.h>

// The hash before the reduction modulo 101 (0 for coordinates too large to convert, or NaN).
UINT VertexKeyFullHash(double x, double y, double z);
// The key hash: VertexKeyFullHash modulo 101.
UINT VertexKeyHash(double x, double y, double z);

// Refers to a host vertex record without owning it: the record must outlive the key.
class CHVertexRef {
public:
    CHVertexRef(const VertexStruct* vertex = nullptr) : m_vertex(vertex) {}

    const VertexStruct* GetVertex() const { return m_vertex; }
    double GetX() const { return VertexGetX(m_vertex); }
    double GetY() const { return VertexGetY(m_vertex); }
    double GetZ() const { return VertexGetZ(m_vertex); }
    UINT GetHash() const { return VertexKeyHash(GetX(), GetY(), GetZ()); }
    UINT GetFullHash() const { return VertexKeyFullHash(GetX(), GetY(), GetZ()); }

    bool operator==(const CHVertexRef& other) const;

private:
    const VertexStruct* m_vertex;
};

// Owns a deep copy of a host vertex (a CHVertex); copies of the key copy the vertex.
class CHVertexNormalRef {
public:
    CHVertexNormalRef() = default;
    // A copy of the host vertex (a new vertex at the origin for null).
    CHVertexNormalRef(const VertexStruct* vertex) { m_vertex.CreateFrom(vertex); }

    const VertexStruct* GetVertex() const { return m_vertex.GetHandle(); }
    double GetX() const { return VertexGetX(m_vertex.GetHandle()); }
    double GetY() const { return VertexGetY(m_vertex.GetHandle()); }
    double GetZ() const { return VertexGetZ(m_vertex.GetHandle()); }
    UINT GetHash() const { return VertexKeyHash(GetX(), GetY(), GetZ()); }
    UINT GetFullHash() const { return VertexKeyFullHash(GetX(), GetY(), GetZ()); }

    bool operator==(const CHVertexNormalRef& other) const;

private:
    CHVertex m_vertex;
};

// The MFC map hash of the two key types, for whichever argument type a map names.
template <>
inline UINT AFXAPI HashKey<CHVertexRef>(CHVertexRef key) {
    return key.GetHash();
}
template <>
inline UINT AFXAPI HashKey<const CHVertexRef&>(const CHVertexRef& key) {
    return key.GetHash();
}
template <>
inline UINT AFXAPI HashKey<CHVertexRef&>(CHVertexRef& key) {
    return key.GetHash();
}
template <>
inline UINT AFXAPI HashKey<const CHVertexNormalRef&>(const CHVertexNormalRef& key) {
    return key.GetHash();
}
template <>
inline UINT AFXAPI HashKey<CHVertexNormalRef&>(CHVertexNormalRef& key) {
    return key.GetHash();
}
