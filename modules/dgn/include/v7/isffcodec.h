// The value codecs of V7 design files: VAX D-floats, the integers stored from doubles, rotation
// matrices and quaternions, and the decimal accuracy codes of dimensions.
#pragma once

#include <cstdint>

// The 8 bytes of a D-float in file order. |x| <= 1e-7 gives eight zero bytes; a value that is not
// finite or of magnitude 2^127 or more throws CExceptionKvw(FILTER_ERR_VALUE).
void EncodeDFloat(double x, unsigned char bytes[8]);
// The value of 8 D-float bytes in file order, rounded to the nearest double.
double DecodeDFloat(const unsigned char bytes[8]);

// A double product that is to be stored as a 32-bit integer: within a few ulps of an integer, or
// within 1e-5 of it, it is that integer (so that a value read from an integer field goes back to the
// same integer, also after it was moved by an offset and back), else it is truncated toward zero. Not finite or outside the 32-bit range: CExceptionKvw(FILTER_ERR_VALUE).
int32_t StoredInteger(double product);
// A coordinate product as a 32-bit integer: rounded to the nearest integer. Not finite or outside the
// 32-bit range: CExceptionKvw(FILTER_ERR_VALUE).
int32_t RoundedInteger(double product);
// value * scale through StoredInteger.
inline int32_t StoredInteger(double value, double scale) {
    return StoredInteger(value * scale);
}
// The double y nearest to stored / scale for which y * scale gives back `stored` exactly, where one
// exists next to the quotient (so that scaled D-floats survive a read and a write).
double UnscaledDouble(double stored, double scale);

// 0 when |v| <= 1e-9, 1 or -1 within 1e-9 of them, else v.
double SnapUnit(double v);
// The element matrix (row by row, the transpose of the usual column-vector rotation) of a
// quaternion; every entry through SnapUnit.
void QuaternionToMatrix(double w, double x, double y, double z, double m[9]);
// The quaternion (w, x, y, z) of an element matrix; (1, 0, 0, 0) for a degenerate one.
void MatrixToQuaternion(const double m[9], double q[4]);

// Decimal accuracy of dimension text: the code of a value and the value of a code.
unsigned char AccuracyToCode(double value);
double CodeToAccuracy(unsigned char code);
