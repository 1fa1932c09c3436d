// CHMatrix: owner of one host 4x4 transform, or of none (then it stands for the identity).
//
// Host matrices are 16 doubles, row-major, element (r, c) at index 4r + c. Points are row vectors
// (p' = p * M): rows 0..2 are the images of the x, y and z axes, row 3 columns 0..2 the translation.
// Every operation that computes a new matrix calls the host with the held handle (null when
// empty), disposes the old matrix, holds the result and throws the MFC memory exception when the
// host answered null (the holder is then empty).
#pragma once

#include "geometry/vertex.h"

#include <coredb.h>

class CHMatrix {
public:
    // Empty; with a non-zero argument a new identity matrix.
    explicit CHMatrix(int identity = 0);
    // MatrixNewOSRzEx (offset, second, third, angle): the three vertices are forwarded in this
    // order, so (o, (0, 0, 1), (1, 1, 1), a) is a rotation by a about z followed by a shift by o.
    CHMatrix(const CHVertex& offset, const CHVertex& scale, const CHVertex& rotation, double angle);
    // Copies hold their own copy of the matrix; a copy of an empty holder is empty.
    CHMatrix(const CHMatrix& other);
    CHMatrix& operator=(const CHMatrix& other);
    CHMatrix(CHMatrix&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    CHMatrix& operator=(CHMatrix&& other) noexcept;
    ~CHMatrix();

    // Holds a copy of a raw host matrix (empty for null).
    void AssignCopy(const MatrixStruct* matrix);
    // Takes over a raw host matrix (a different one held before is disposed). Translation entries
    // beyond +-1e270 are set to 0.
    void Attach(MatrixStruct* matrix);
    // Forgets the held matrix without disposing it (the caller owns it now).
    void Clear() { m_handle = nullptr; }

    BOOL IsEmpty() const { return m_handle == nullptr; }
    MatrixStruct* GetHandle() const { return m_handle; }
    // True for an empty holder.
    BOOL IsIdentity() const;

    // Element (r, c); an empty holder reads as the identity.
    double GetElement(int r, int c) const;
    double Get30() const { return GetElement(3, 0); }
    double Get31() const { return GetElement(3, 1); }
    double Get32() const { return GetElement(3, 2); }
    // Writes element (r, c) in place; an empty holder first becomes the identity.
    void SetElement(double value, int r, int c);
    void Set00(double v) { SetElement(v, 0, 0); }
    void Set01(double v) { SetElement(v, 0, 1); }
    void Set02(double v) { SetElement(v, 0, 2); }
    void Set10(double v) { SetElement(v, 1, 0); }
    void Set11(double v) { SetElement(v, 1, 1); }
    void Set12(double v) { SetElement(v, 1, 2); }
    void Set20(double v) { SetElement(v, 2, 0); }
    void Set21(double v) { SetElement(v, 2, 1); }
    void Set22(double v) { SetElement(v, 2, 2); }
    void Set30(double v) { SetElement(v, 3, 0); }
    void Set31(double v) { SetElement(v, 3, 1); }
    void Set32(double v) { SetElement(v, 3, 2); }
    // Rows 0, 1, 2 (columns 0..2) from the axes and row 3 from the origin; column 3 is kept.
    void SetAxes(const CVertex& xAxis, const CVertex& yAxis, const CVertex& zAxis, const CVertex& origin);

    // The held transform followed by a translation.
    void Translate(const CHVertex& offset);
    void TranslateByVertex(const VertexStruct* offset);
    // The held transform followed by a rotation (radians) about an axis through the centre.
    void RotateX(double angle, const CHVertex& centre);
    void RotateZ(double angle, const CHVertex& centre);
    // The held transform followed by a scaling about the centre.
    void Scale(const CHVertex& scale, const CHVertex& centre);
    // The inverse; an empty holder stays empty. A singular matrix throws the memory exception.
    void Invert();
    // Replaces the held matrix by the host's plane frame of three points (MatrixPlaneTo); answers the
    // host's flag (false: the points give no plane; the identity is held).
    BOOL PlaneTo(const CHVertex& p0, const CHVertex& p1, const CHVertex& p2);
    BOOL PlaneTo(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2);

    // Splits the held matrix into a per-axis scale, a rotation by *angle radians about axis and a
    // translation: for a matrix without shear, scale, then rotate, then translate gives it back.
    // A mirror shows as a negative z scale. Empty output holders receive new host vertices.
    void Decompose(double* angle, CHVertex& axis, CHVertex& translation, CHVertex& scale) const;

private:
    void Dispose();
    // Disposes the old matrix, holds `result`, throws the memory exception when it is null.
    void Replace(MatrixStruct* result);

    MatrixStruct* m_handle = nullptr;
};

// The composed transform MatrixMatrixMultiplyEx (left, right): apply right, then left. Empty
// operands act as the identity.
CHMatrix operator*(const CHMatrix& left, const CHMatrix& right);
