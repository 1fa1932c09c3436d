/*
 * Answers geometry questions with a tolerance: the equality and order tests all go through
 * DoubleVsDouble, which is handed the addresses of the values, and the matrix tests read single
 * elements.
 */
#include "dbutil/hostnumeric.h"

#include <cmath>

int MatrixIsPlanar(const MatrixStruct* matrix) {
    // No matrix counts as planar.
    if (!matrix) return 1;
    return IsNearZero(MatrixGetElement(matrix, 0, 2)) && IsNearZero(MatrixGetElement(matrix, 1, 2)) &&
           IsNearZero(MatrixGetElement(matrix, 2, 0)) && IsNearZero(MatrixGetElement(matrix, 2, 1));
}

double XYScaleOfMatrix(const MatrixStruct* matrix) {
    double m00 = MatrixGetElement(matrix, 0, 0), m01 = MatrixGetElement(matrix, 0, 1);
    double m10 = MatrixGetElement(matrix, 1, 0), m11 = MatrixGetElement(matrix, 1, 1);
    // Root of the 2x2 determinant: scales 2 and 8 give 4, and a mirror stays positive.
    return std::sqrt(std::fabs(m00 * m11 - m01 * m10));
}

double SnapUnitValue(double x) {
    if (std::fabs(x) <= 0.00001) return 0.0;
    if (DoublesEqual(x, 1.0)) return 1.0;
    if (DoublesEqual(x, -1.0)) return -1.0;
    return x;
}

int DoublesEqual(double a, double b) {
    return DoubleVsDouble(&a, &b) == 0;
}

int DoublesDiffer(double a, double b) {
    return DoubleVsDouble(&a, &b) != 0;
}

int IsNotGreater(const double* a, const double* b) {
    return DoubleVsDouble(a, b) <= 0;
}
