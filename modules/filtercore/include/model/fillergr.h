// CFillerGr: the brush of a model object (a host brush style by name, its colours and fill rule, hatch
// lines, a bitmap by file or held in memory, scale and angle), and the operation that puts it on a host
// graphic.
#pragma once

#include <afx.h>
#include <afxtempl.h>
#include <afxwin.h>
#include <coredb.h>

class CFillerGr {
public:
    // One line family of a hatch, in the order of a hatch-pattern file line.
    class CHatchPattern {
    public:
        CHatchPattern() = default;
        CHatchPattern(double angle, double originX, double originY, double shift, double spacing);
        CHatchPattern(const CHatchPattern& other);
        CHatchPattern& operator=(const CHatchPattern& other);

        double GetAngle() const { return m_angle; }
        double GetOriginX() const { return m_originX; }
        double GetOriginY() const { return m_originY; }
        double GetShift() const { return m_shift; }
        double GetSpacing() const { return m_spacing; }

        // Appends a dash length (positive dash, negative gap, 0 a dot).
        void AddDash(double length) { m_dashes.Add(length); }
        // The dash count; 1 for a solid line (no dashes), which reads as one dash of length 1.0.
        int GetDashCount() const;
        // The dash lengths; for a solid line a single value 1.0.
        const double* GetDashes() const;
        // The dashes as stored (empty for a solid line).
        const CArray<double, double>& GetDashArray() const { return m_dashes; }

    private:
        double m_angle = 0.0;
        double m_originX = 0.0;
        double m_originY = 0.0;
        double m_shift = 0.0;   // offset along the line between successive lines
        double m_spacing = 0.0; // distance between lines
        CArray<double, double> m_dashes;
    };

    explicit CFillerGr(const char* name = "", int colour = HOST_COLOR_PEN, int winding = 1);
    CFillerGr(const CFillerGr& other);
    CFillerGr& operator=(const CFillerGr& other);
    ~CFillerGr();

    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    int GetColor() const { return m_color; }
    void SetColor(int colour) { m_color = colour; }
    int GetWinding() const { return m_winding; }
    void SetWinding(int winding) { m_winding = winding; }
    // HOST_COLOR_NO_BACKGROUND (-7) means none.
    int GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(int colour) { m_backgroundColor = colour; }
    const CString& GetBitmapFileName() const { return m_bitmapFileName; }
    void SetBitmapFileName(const char* path) { m_bitmapFileName = path ? path : ""; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    double GetAngle() const { return m_angle; }
    void SetAngle(double angle) { m_angle = angle; }

    int GetHatchCount() const { return static_cast<int>(m_hatches.GetSize()); }
    // Hatch line i; an index outside 0 .. count - 1 throws CInvalidArgException.
    const CHatchPattern& GetHatchPattern(int i) const { return m_hatches.GetAt(i); }
    void AddHatchPattern(const CHatchPattern& line) { m_hatches.Add(line); }
    // Appends a solid hatch line at `angle` (radians) with `spacing`, through the base point
    // (x + cos(angle) spacing / 2, y - sin(angle) spacing / 2), shift 0, scale 1.0, no dashes.
    void AddHatchLine(double angle, double spacing, double x, double y);

    // The bitmap held in memory (a GDI bitmap; empty when none).
    CBitmap& GetBitmap() { return m_bitmap; }
    const CBitmap& GetBitmap() const { return m_bitmap; }

    // A bitmap file name is set or a bitmap is held.
    BOOL HasBitmap() const;
    // No bitmap file name, and the held bitmap has 1 bit per pixel.
    BOOL IsMonochromeBitmap() const;
    // The brush name is empty or is the drawing's no-fill brush style name (case-sensitive).
    BOOL IsNoBrush() const;
    // The host brush-style name of this brush: the brush name, or for a monochrome bitmap the name
    // followed by the brush colour as "(rrggbb)". The text lives in one process-wide buffer that the
    // next call overwrites.
    LPCSTR GetStyleName() const;

    // Puts the brush on a host graphic of `drawing`, finding or creating its brush style. A no-brush
    // leaves the graphic alone, as do a drawing without a brush-style table and a bitmap file that
    // cannot be read. Throws CExceptionKvw
    // (FILTER_ERR_MEMORY) when the host cannot make a style, a hatch line or the bitmap block.
    void ApplyTo(GraphicStruct* graphic, DrawingStruct* drawing) const;

private:
    // Finds or creates the brush style in `table`; 0 when there is none to apply.
    LONG FindOrCreateStyle(TableStruct* table) const;

    CString m_name;
    int m_color;
    int m_winding;
    CArray<CHatchPattern, const CHatchPattern&> m_hatches;
    CString m_bitmapFileName;
    int m_backgroundColor = HOST_COLOR_NO_BACKGROUND;
    CBitmap m_bitmap;
    double m_scale = 1.0;
    double m_angle = 0.0;
};
