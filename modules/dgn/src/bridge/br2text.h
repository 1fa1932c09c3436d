// DGN texts (type 17) as single-line TEXTs, and texts in the tolerance font (101) as feature
// control frames (TOLERANCE); DGN tags (type 37) as TEXTs or, once the element walk is over, as
// attribute definitions in their cell's block and attributes of its INSERT. Also the string
// conversions they share: Unicode escapes, value texts of tags, frame texts.
#pragma once

#include "bridge/br2dimstyle.h"
#include "bridge/br2font.h"
#include "bridge/br2tagmanager.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <cstddef>
#include <cstdint>

class BR2ADWrapper;
class BR2Tuner;

namespace br2text {

inline constexpr int kToleranceFont = 100 + 1;
inline constexpr size_t kMaxEscapes = 292;
inline constexpr size_t kTextBytes = 2048;   // a TEXT's value
inline constexpr size_t kAttribBytes = 2049; // an ATTRIB's value
inline constexpr size_t kNameBytes = 513;    // tags, prompts and ATTDEF defaults
inline constexpr size_t kFrameBudget = 1024; // a frame text

// The UTF-16 units as "\U+XXXX" escapes, one per unit and at most 292, into `out` (terminated,
// never cut inside an escape). Answers the bytes written. `capacity` counts the terminator.
size_t UnicodeEscapes(const char16_t* units, size_t count, char* out, size_t capacity);
// The bytes as they are, at most `limit` (and capacity - 1) of them, terminated.
size_t CopyBytes(const char* text, size_t limit, char* out, size_t capacity);
// A string object as text: escapes when it is Unicode, else its bytes up to `limit`. A null
// string gives "".
size_t StringText(Dgn8::IDPString* text, size_t limit, char* out, size_t capacity);
// The frame text of a tolerance-font text: separators "%%v", digits and points as they are, other
// characters in the GDT font; closing separators up to seven fields. At most 1024 bytes (and
// capacity - 1), never a piece cut in two. Answers the bytes written.
size_t FrameText(const char16_t* units, size_t count, char* out, size_t capacity);

// A tag value as text by its type (1 string, 2 16-bit, 3 32-bit, 4 real): 0; 50 for raw data or
// another type (out then "").
Dgn8::Error TagValueText(Dgn8::IDPAttribute* tag, size_t limit, char* out, size_t capacity);

// Horizontal (72) and vertical (73/74) alignment of a tag justification 0-14; false above.
bool TagAlignment(int justification, int16_t* horizontal, int16_t* vertical);

} // namespace br2text

// The text fields a tag sets in a TEXT or an ATTRIB.
struct BR2TextParams {
    double insertion[3] = {0, 0, 0};
    double alignment[3] = {0, 0, 0};
    double height = 0;
    double rotation = 0;
    double widthFactor = 1;
    TkHandle style{};
    int16_t horizontal = 0;
    int16_t vertical = 0;
    bool aligned = false; // horizontal and vertical were set
};

class BR2Text {
public:
    BR2Text(BR2ADWrapper& wrapper, BR2Font& fonts, BR2DimStyleCache& dimStyles, BR2Tuner* tuner);

    // A type 17 element: a TOLERANCE in the tolerance font, else a TEXT.
    Dgn8::Error Convert(Dgn8::IDPElement* element);
    Dgn8::Error ConvertText(Dgn8::IDPElement* element);
    Dgn8::Error ConvertToleranceText(Dgn8::IDPElement* element);

    // A type 37 element: kept for the post pass when its target forms a block and tags are
    // converted, else a TEXT of its value (50 for raw data: no TEXT).
    Dgn8::Error ConvertTag(Dgn8::IDPElement* element);
    // The text fields of a tag placed by a block rotation R and origin T: 0, or 1804 for a tag
    // that is neither 2D nor 3D.
    Dgn8::Error FillAttributeText(Dgn8::IDPAttribute* tag, const char* value, const Dgn8::Matrix3D& rotation,
                                  const Dgn8::Point3D& origin, TkEntityHeader* header, BR2TextParams* params);
    // The ATTDEF in the target's block and the ATTRIB of its INSERT: 0; 87 for null, 1359 when no
    // tag definition has the tag's id, the definition id's failure.
    Dgn8::Error AttachDeferredTag(Dgn8::IDPElement* element, const BR2InsertRecord& record);
    // The post pass: every kept tag whose target's INSERT was recorded; failures go to the tuner.
    void AttachTags(Dgn8::IDPModel* model);

private:
    // The header of the element with its id recorded in the object map.
    Dgn8::Error RegisteredHeader(Dgn8::IDPElement* element, TkEntityHeader* header);

    BR2ADWrapper& m_wrapper;
    BR2Font& m_fonts;
    BR2DimStyleCache& m_dimStyles;
    BR2Tuner* m_tuner;
    Dgn8::IDPModel* m_model = nullptr; // during AttachTags
};
