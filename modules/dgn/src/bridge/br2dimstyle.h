// Dimension styles: the parameter record a DGN dimension (or a tolerance frame) is described by, the
// cache that turns each distinct record into one DIMSTYLE named "MSSTYLE" or "MSSTYLE(n)", the
// arrowhead blocks those styles name, the accuracy table, and the DSTYLE extended data with which
// a single DIMENSION overrides its style.
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class BR2ADWrapper;

// Every field but the measurement scale takes part in the cache's comparison.
struct DimStyleParams {
    double rounding = 0;              // DIMRND
    double overallScale = 1.0;        // DIMSCALE
    double measurementScale = 1.0;    // DIMLFAC (not compared)
    int alternateUnits = 0;           // DIMALT
    double tickSize = 0;              // DIMTSZ
    int suppressExt1 = 0;             // DIMSE1
    int suppressExt2 = 0;             // DIMSE2
    double extensionBeyond = 0.18;    // DIMEXE
    double extensionOffset = 0.0625;  // DIMEXO
    double arrowSize = 0.18;          // DIMASZ
    int suppressDimLines = 0;         // DIMSD1 and DIMSD2
    double spare = 0;                 // compared only
    int forceLineInside = 0;          // DIMTOFL
    short extensionColor = 0;         // DIMCLRE
    short dimensionColor = 0;         // DIMCLRD
    int firstArrow = 3;               // DIMBLK1 (arrow code 0-4)
    int secondArrow = 3;              // DIMBLK2 and DIMLDRBLK
    double textHeight = 0.18;         // DIMTXT
    short textColor = 0;              // DIMCLRT
    int textMode = 2;                 // DIMTIH, DIMTOH, DIMTAD, DIMGAP, DIMTVP
    double textLift = 0.18;           // DIMGAP and DIMTVP in text mode 3
    int fractionFlag = 0;             // DIMFRAC
    int linearUnitFormat = 2;         // DIMLUNIT
    int decimalComma = 0;             // DIMDSEP
    int moveTextWithoutLeader = 0;    // DIMTMOVE
    int suppressTrailingZeros = 0;    // DIMZIN, DIMAZIN
    int suppressLeadingZeros = 0;     // DIMZIN, DIMAZIN
    int boxedText = 0;                // sign of DIMGAP
    int toleranceMode = 0;            // 0 none, 1 plus/minus, 2 limits: DIMTOL, DIMLIM
    double toleranceTextFactor = 1.0; // DIMTFAC
    double upperTolerance = 0;        // DIMTP
    double lowerTolerance = 0;        // DIMTM
    short angularDecimals = 0;        // DIMADEC
    short angularUnitFormat = 0;      // DIMAUNIT

    // Equal in every field but the measurement scale.
    bool SameStyle(const DimStyleParams& other) const;
};

// The rounding (DIMRND) and digit count of a DGN accuracy code; other codes give 0.0001 and 0.
void DimAccuracy(int code, double* rounding, int* digits);
// DGN terminator kind -> arrow code: 0 -> 0, 2 -> 4, 3 -> 2, 4 -> 1, any other -> 3.
int DimArrowCode(int terminatorKind);
// The tick size of a pair of terminator kinds (the 5 x 5 table): 0.0001 for two "none", the
// terminator size `size` for the pairs that draw ticks, else 0.
double DimTickSize(int firstKind, int secondKind, double size);

// The parameters of a DGN dimension element from its settings groups: the accuracy's rounding,
// the scale, text (with the geometry settings), units, colours (DGN colours through the colour
// map; -1 and -2 BYLAYER, others BYBLOCK), terminators, extension lines and tolerances. A group the
// dimension lacks (IDPDimension2 included) leaves its fields at their defaults. 87 for null, the
// interface's absence as 0x80004002.
Dgn8::Error FillDimStyleParams(const BR2ADWrapper& wrapper, Dgn8::IDPElement* element,
                               DimStyleParams& params);

// A data buffer being written for one entity's extended data.
struct BR2XData {
    TkDataBuffer* buffer = nullptr;
    TkDataWriter* writer = nullptr;
};

class BR2DimStyleCache {
public:
    explicit BR2DimStyleCache(BR2ADWrapper& wrapper);
    BR2DimStyleCache(const BR2DimStyleCache&) = delete;
    BR2DimStyleCache& operator=(const BR2DimStyleCache&) = delete;

    // The DIMSTYLE of the parameters: the first cached one that matches, else a new record. False
    // with the null handle when the toolkit refuses the record (the entry is then not kept).
    bool GetDimStyle(const DimStyleParams& params, TkHandle* handle);
    // The arrowhead block of an arrow code: 0 "_NONE", 1 "_DOT", 2 "_ORIGIN", 3 "_OPEN30", made on
    // first use; code 4 and any other keep the null handle (the closed filled arrow).
    bool GetArrowBlock(int code, TkHandle* handle);
    size_t Count() const { return m_entries.size(); }
    const std::string& StyleName(size_t index) const { return m_entries[index].name; }

    // DSTYLE extended data: begin creates the buffer into `data` and writes the application
    // "ACAD", "DSTYLE" and "{" (the toolkit's failure, nothing left, when it cannot); the overrides
    // and the end take the begun data (87 for none). End writes "}" and closes the writer; the
    // buffer then belongs to whoever sets it as an entity's extended data.
    Dgn8::Error BeginDstyle(BR2XData& data);
    Dgn8::Error DstyleTextMove(BR2XData& data);
    Dgn8::Error DstylePost(BR2XData& data, const char* prefix, const char* suffix);
    Dgn8::Error EndDstyle(BR2XData& data);

private:
    struct Entry {
        DimStyleParams params;
        TkHandle handle;
        std::string name;
    };
    struct KeyHash {
        size_t operator()(const DimStyleParams& params) const;
    };
    struct KeyEqual {
        bool operator()(const DimStyleParams& a, const DimStyleParams& b) const { return a.SameStyle(b); }
    };

    bool CreateStyle(const DimStyleParams& params, const std::string& name, TkHandle* handle);

    BR2ADWrapper& m_wrapper;
    std::vector<Entry> m_entries;
    std::unordered_map<DimStyleParams, size_t, KeyHash, KeyEqual> m_index; // the first entry of a key
    TkHandle m_arrows[4]{};
};
