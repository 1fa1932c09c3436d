// CGrid3D: the drawing grid an import sets: its origin (the CVertex3D part; pen-up while no grid values
// were given), kind, a value, three numbers and two colours.
#pragma once

#include "model/vertex3d.h"

class CGrid3D : public CVertex3D {
    DECLARE_DYNAMIC(CGrid3D)

public:
    // The origin's pen-up flag is set when `valuesGiven` is 0.
    CGrid3D(int kind, int value, double x, double y, double z, int valuesGiven);
    ~CGrid3D() override;

    // Origin, kind, value, the three numbers and the colours.
    void Assign(const CCommonGr& source) override;
    // Kind 0, value 0, origin (0, 0, 0), set.
    CCommonGr* CreateDefault() const override;
    // The grid kind (a grid makes no host graphic).
    BYTE GetKind() const override;
    // Writes a set grid into the drawing's variables (kind, value, origin, spacing and angle by kind,
    // grid on); no graphic (null). An unset grid writes nothing.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    // Drawing variables of the grid kind: the first of its block (20626 for kind 1, 20613 for kind
    // 2, 20600 for the others), its origin (+1), second origin (+11) and spacing (+12).
    int GetVariableBase() const;
    int GetOriginVariable() const { return GetVariableBase() + 1; }
    int GetSecondOriginVariable() const { return GetVariableBase() + 11; }
    int GetSpacingVariable() const { return GetVariableBase() + 12; }

    // Grid values were given (the origin is not pen-up).
    BOOL IsSet() const { return !IsPenUp(); }
    int GetValue() const { return m_value; }

    double GetFirstNumber() const { return m_numbers[0]; }
    double GetSecondNumber() const { return m_numbers[1]; }
    double GetThirdNumber() const { return m_numbers[2]; }
    void SetNumbers(double first, double second, double third);
    COLORREF GetFirstColor() const { return m_colors[0]; }
    COLORREF GetSecondColor() const { return m_colors[1]; }
    void SetColors(COLORREF first, COLORREF second);

private:
    int m_kind;
    int m_value;
    // 1.0, 15 degrees in radians and 0 unless set.
    double m_numbers[3] = {1.0, 0.2617993877991494, 0.0};
    COLORREF m_colors[2] = {0xFFC2C2, 0xFFE6E6};
};
