// Words for an IGES file the library did not read: what the file is, or where it stops being one.
#include "igesreadfailure.h"

using namespace IgesLib;

namespace {

// Turns the cause and figures of a failed IGES read into one phrase for the user, with the line,
// section or directory entry where the reading stopped. The section is an index from 0 to 4 in the
// order in which the sections stand in a file, and an index outside that range gives an empty name
// instead of reading past the table.
const char* SectionName(int section) {
    static const char* const kNames[] = {"Start", "Global", "Directory", "Parameter", "Terminate"};
    return section >= 0 && section < 5 ? kNames[section] : "";
}

} // namespace

// The meaning of p.value and p.limit changes with the cause, so each case must pick its own: value
// is a column count for LineWidth, a line count for LineCount, a directory entry for
// PointerPastDirectory and an entity type for EntityData.
CString DescribeIgesReadProblem(const SIgesReadProblem& p) {
    CString words;
    switch (p.cause) {
    case EIgesReadCause::CannotOpen:
        words = "the file cannot be opened";
        break;
    case EIgesReadCause::Empty:
        words = "an empty file";
        break;
    case EIgesReadCause::NoStartRecord:
        words = "not an IGES file (its first line is no Start record of 80 columns)";
        break;
    case EIgesReadCause::LineWidth:
        words.Format("an IGES file whose line %d holds %d columns, not 80", p.line, p.value);
        break;
    case EIgesReadCause::OutOfOrder:
        words.Format("not an IGES file: line %d neither goes on with its %s section nor begins a later one", p.line,
                     SectionName(p.section));
        break;
    case EIgesReadCause::CutShort:
        words.Format("an IGES file cut short at line %d, in its %s section (no Terminate record)", p.line,
                     SectionName(p.section));
        break;
    case EIgesReadCause::LineCount:
        // A negative value marks a count that is absent from the Terminate record, so there is no
        // figure to set against the file's own.
        if (p.value < 0)
            words.Format("an IGES file whose Terminate record (line %d) does not count its %s lines", p.line,
                         SectionName(p.section));
        else
            words.Format("an IGES file whose Terminate record counts %d %s lines where the file has %d (cut short "
                         "or joined)",
                         p.value, SectionName(p.section), p.limit);
        break;
    case EIgesReadCause::PointerPastDirectory:
        words.Format("an IGES file whose directory entry %d (data at line %d) points at entry %d, past its "
                     "directory (entries 1 to %d)",
                     p.entry, p.line, p.value, p.limit);
        break;
    case EIgesReadCause::EntityData:
        words.Format("an IGES file whose directory entry %d (type %d, data at line %d) holds data that cannot be "
                     "read",
                     p.entry, p.value, p.line);
        break;
    // The limit counts from zero: a limit of 20 is reported as 21 levels.
    case EIgesReadCause::TooDeep:
        // Levels as a drawing counts them: the entity at the top is the first.
        words.Format("an IGES file whose entities nest deeper than %d levels (from directory entry %d)",
                     p.limit + 1, p.entry);
        break;
    case EIgesReadCause::Parameter:
        // Here the limit is the number of the parameter, and 0 stands for the entity type that
        // comes before the parameters.
        if (p.limit == 0)
            words.Format("an IGES file whose directory entry %d holds \"%s\" at line %d for its entity type, which "
                         "is no number",
                         p.entry, p.text.c_str(), p.line);
        else
            words.Format("an IGES file whose directory entry %d (type %d) holds \"%s\" at line %d for its parameter "
                         "%d, which is neither a number nor a string",
                         p.entry, p.value, p.text.c_str(), p.line, p.limit);
        break;
    case EIgesReadCause::BytesLost:
        words = "the file's bytes could not be read to its end";
        break;
    // Leaves the phrase empty, which tells the caller that there is nothing to add.
    case EIgesReadCause::None:
        break;
    }
    return words;
}
