// The root of the IGES library's public classes and the value classes that every entity kind
// shares. A public object holds only a pointer to its implementation, which creates, owns and
// deletes it; deleting a public object never deletes its implementation.
#pragma once

#include <windows.h>

namespace IgesLib {

class CIgesObjectImpl;

class CIgesObject {
public:
    // Detaches the object from its implementation, which lives on without a public object.
    virtual ~CIgesObject();

    CIgesObject(const CIgesObject&) = delete;
    CIgesObject& operator=(const CIgesObject&) = delete;

protected:
    explicit CIgesObject(CIgesObjectImpl* impl) : m_pImpl(impl) {}

private:
    friend class CIgesObjectImpl;
    friend struct ImplAccess;
    CIgesObjectImpl* m_pImpl;
};

class CIgesPair {
public:
    CIgesPair() = default;
    CIgesPair(double x_, double y_) : x(x_), y(y_) {}
    CIgesPair(const CIgesPair&) = default;
    CIgesPair& operator=(const CIgesPair&) = default;
    virtual ~CIgesPair() = default;

    double x = 0.0;
    double y = 0.0;
};

class CIgesTriple {
public:
    CIgesTriple() = default;
    CIgesTriple(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    CIgesTriple(const CIgesTriple&) = default;
    CIgesTriple& operator=(const CIgesTriple&) = default;
    virtual ~CIgesTriple() = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CIgesSextuple {
public:
    CIgesSextuple() = default;
    CIgesSextuple(double x_, double y_, double z_, double i_, double j_, double k_)
        : x(x_), y(y_), z(z_), i(i_), j(j_), k(k_) {}
    explicit CIgesSextuple(const CIgesPair& p) : x(p.x), y(p.y) {}
    explicit CIgesSextuple(const CIgesTriple& t) : x(t.x), y(t.y), z(t.z) {}
    CIgesSextuple(const CIgesSextuple&) = default;
    CIgesSextuple& operator=(const CIgesSextuple&) = default;
    virtual ~CIgesSextuple() = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double i = 0.0;
    double j = 0.0;
    double k = 0.0;
};

// A transformation in the order of the IGES matrix entity: R11 R12 R13 T1 R21 R22 R23 T2 R31 R32
// R33 T3, so that a point p maps to R p + T.
class CIgesMatrix {
public:
    CIgesMatrix();
    CIgesMatrix(const CIgesMatrix&) = default;
    CIgesMatrix& operator=(const CIgesMatrix&) = default;
    virtual ~CIgesMatrix() = default;

    // Exact comparisons, element by element.
    bool IsIdentity() const;
    // Whether every element is a finite number.
    bool IsFinite() const;
    bool IsEqual(const CIgesMatrix& other) const;

    // The transform "apply other, then this".
    CIgesMatrix Compose(const CIgesMatrix& other) const;
    CIgesTriple Apply(const CIgesTriple& p) const;

    double m[12];
};

// One text string of a note entity. The text is an owned 8-bit copy; an empty text is held as none.
class CIgesString {
public:
    CIgesString() = default;
    CIgesString(const CIgesString& other);
    CIgesString& operator=(const CIgesString& other);
    virtual ~CIgesString();

    void SetText(LPCSTR text);
    LPCSTR GetText() const { return m_pText; }

    double dBoxWidth = 0.0;
    double dBoxHeight = 0.0;
    int nFontCode = 1;
    double dSlantAngle = 90.0;
    double dRotationAngle = 0.0;
    int nMirror = 0;
    int nRotateInternal = 0;
    CIgesTriple start;

private:
    char* m_pText = nullptr;
};

} // namespace IgesLib
