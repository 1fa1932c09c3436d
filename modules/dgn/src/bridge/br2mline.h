// DGN multilines (type 36) as MLINEs: the vertices with their miters and per-line break parameters,
// and the line profile as an MLINESTYLE shared by every multiline of the same profile ("Custom%d").
// The styles made are entered into the multiline style dictionary once the conversion is over.
#pragma once

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class BR2ADWrapper;

// The profile of a multiline: the key of the style collection.
struct MlineProfile {
    int lineCount = 0;
    std::vector<double> offsets;
    std::vector<int> colors;
    std::vector<short> lineTypes; // the line-style manager's numbers
    std::vector<short> masks;     // 1 << the line's position in the element
    short flags = 0;              // MLINESTYLE flags (70)
    short fillColor = 256;
    double startAngle = 0, endAngle = 0;
    int startCapColor = 0, endCapColor = 0;

    // Sorts the lines by offset, largest first (equal offsets keep their order), moving each line's
    // colour, line type and mask with it.
    void Sort();
    bool operator==(const MlineProfile& other) const;
};

class CMLStyles {
public:
    explicit CMLStyles(BR2ADWrapper& wrapper) : m_wrapper(wrapper) {}
    CMLStyles(const CMLStyles&) = delete;
    CMLStyles& operator=(const CMLStyles&) = delete;

    // Sorts the profile, then answers the style of an equal profile, or makes one "Custom%d"
    // numbered by the styles made before it: the toolkit's failure when it refuses the style, 8
    // without memory (the handle then null).
    Dgn8::Error GetStyle(MlineProfile& profile, TkHandle* handle);
    // Enters the styles made into the multiline style dictionary (the first dictionary naming an
    // MLINESTYLE), or makes a dictionary of every MLINESTYLE when there is none: 0, or the toolkit's
    // failure.
    Dgn8::Error RegisterStyles();

    size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        MlineProfile profile;
        TkHandle handle;
    };
    struct Made {
        std::string name;
        TkHandle handle;
    };
    struct KeyHash {
        size_t operator()(const MlineProfile& profile) const;
    };

    Dgn8::Error CreateStyle(const MlineProfile& profile, TkHandle* handle);

    BR2ADWrapper& m_wrapper;
    std::vector<Entry> m_entries;
    std::unordered_map<MlineProfile, size_t, KeyHash> m_index; // the first entry of each profile
    std::vector<Made> m_made;
};

// The multiline converter; its buffers stay grown between multilines.
class ConvMultiLine {
public:
    ConvMultiLine(BR2ADWrapper& wrapper, CMLStyles& styles) : m_wrapper(wrapper), m_styles(styles) {}

    // 87 for a null argument; 13 for another type or fewer than 2 vertices, or vertices that all
    // coincide; 1359 for more than 15 lines; 8 without memory; the style's code, the toolkit's
    // failure, AddEntity's code.
    Dgn8::Error Convert(Dgn8::IDPElement* element, Dgn8::IDPMultiLine* multiline, TkEntityHeader* header,
                        TkEntityBody* body);

private:
    // The line parameters of one vertex into the writer.
    bool WriteParameters(TkDataWriter* writer, uint32_t vertex, double scale, bool side);

    BR2ADWrapper& m_wrapper;
    CMLStyles& m_styles;
    MlineProfile m_profile;
    std::vector<Dgn8::Point3D> m_vertices;
    std::vector<Dgn8::Vector3D> m_directions; // of the segments, each from its vertex
    std::vector<char> m_known;                // the segments whose direction is known
    std::vector<Dgn8::MultiLineBreak> m_breaks;
    std::vector<double> m_values;
    Dgn8::IDPMultiLine* m_multiline = nullptr;
};
