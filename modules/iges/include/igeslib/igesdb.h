// One IGES file in memory: the Global section, the entity table of top-level entities, and the
// line fonts and views that entities refer to by key.
#pragma once

#include "igeslib/igesentity.h"

#include <string>

namespace IgesLib {

class CIgesDBImpl;
class CIgesLineFontDefinition;

// The 26 parameters of the Global section in file order. Strings are 8-bit and zero-terminated;
// each array holds its field's largest number of characters and the terminator.
struct SGlobalSection {
    char szParameterDelimiter[2];     // 1
    char szRecordDelimiter[2];        // 2
    char szSendingProduct[80];        // 3
    char szFileName[80];              // 4
    char szNativeSystem[80];          // 5
    char szPreprocessorVersion[80];   // 6
    int nIntegerBits;                 // 7
    int nSingleMaxPower;              // 8
    int nSingleDigits;                // 9
    int nDoubleMaxPower;              // 10
    int nDoubleDigits;                // 11
    char szReceivingProduct[80];      // 12
    double dModelScale;               // 13
    int nUnitsFlag;                   // 14
    char szUnitsName[8];              // 15
    int nLineWeightGradations;        // 16
    double dMaxLineWeight;            // 17
    char szFileDate[16];              // 18
    double dMinResolution;            // 19
    double dMaxCoordinate;            // 20
    char szAuthor[80];                // 21
    char szOrganization[80];          // 22
    int nVersion;                     // 23
    int nDraftingStandard;            // 24
    char szModelDate[16];             // 25
    char szApplicationProtocol[80];   // 26
};

// Why the last Read of a database failed.
enum class EIgesReadFailure {
    None,      // the file was read
    NotOpen,   // the file could not be opened
    NotIges,   // no IGES file: no Start record first, sections out of order or missing, or references
               // nested deeper than the reference limit
    Truncated, // the file ends before its Terminate record, or that record's line counts disagree
               // with the sections read
    ReadError, // the file's bytes could not be read to its end
    Invalid,   // a record or value of the file that the reader cannot take
};

// What exactly stopped the last Read, and where, so that it can be told in words. Lines count the
// file's records from 1; sections are numbered 0 to 4 (Start, Global, Directory, Parameter,
// Terminate); entries are directory entries by their DE number (the sequence number of their first
// line).
enum class EIgesReadCause {
    None,          // the read did not fail, or failed in a way not told further
    CannotOpen,    // the file could not be opened
    Empty,         // the file holds no byte
    NoStartRecord, // its first line is no Start record
    LineWidth,     // line `line` holds `value` columns where a record has 80
    OutOfOrder,    // line `line` neither goes on with section `section` nor begins a later one
    CutShort,      // the file ends at line `line`, in section `section`, with no Terminate record
    LineCount,     // the Terminate record counts `value` lines of section `section`; the file has `limit`
    PointerPastDirectory, // entry `entry` points at entry `value`, which its directory (entries 1 to
                          // `limit`) does not hold
    EntityData,    // the data of entry `entry` (type `value`, from line `line`) cannot be taken
    TooDeep,       // the entities below entry `entry` refer to one another more than `limit` levels deep
    BytesLost,     // the file's bytes could not be read to their end
    Parameter,     // parameter `limit` of entry `entry` (type `value`), at line `line`, is `text`: neither a
                   // number nor a string
};
struct SIgesReadProblem {
    EIgesReadFailure failure = EIgesReadFailure::None;
    EIgesReadCause cause = EIgesReadCause::None;
    int line = 0;
    int section = -1;
    int entry = 0;
    int value = 0;
    int limit = 0;
    std::string text{}; // the parameter as written (at most 32 characters), for Parameter
};

// References may nest this many levels below a top-level entity unless a reader asks for another
// limit (CIgesDB::SetReferenceLimit).
inline constexpr int IGES_DEFAULT_REFERENCE_LIMIT = 64;

class CIgesDB : public CIgesObject {
public:
    static CIgesDB* Create();
    // Destroys the database, this object, every entity the database holds or made, and its line
    // fonts.
    void Destroy();

    // Reads an IGES file into this empty database; 0, or -1 on any failure, which leaves the table
    // empty and GetReadFailure telling why.
    int Read(LPCSTR path);
    EIgesReadFailure GetReadFailure() const;
    const SIgesReadProblem& GetReadProblem() const;
    // The levels of references below a top-level entity that a file read from now on may nest (at
    // least 1); deeper files fail as no IGES file. Every level costs the reader the same, however
    // many there are.
    void SetReferenceLimit(int levels);
    // The directory entries of the last file read (every entity it held, top-level or not).
    int GetEntriesRead() const;
    // Writes the database as an IGES file; 0, or -1 on any failure.
    int Write(LPCSTR path);
    // Whether an entity of the table reaches itself again through the entities it references: no
    // file can hold such a chain, and Write fails on it. Nothing changes.
    bool HasReferenceCycle();

    SGlobalSection* GetGlobal();

    CIgesEntity* AddEntity(int type);
    int GetEntityCount() const;
    // Null at or past the end; a negative index is an invalid argument.
    CIgesEntity* GetEntity(int index) const;
    void RemoveEntityAt(int index);
    void RemoveEntity(CIgesEntity* entity);
    void DetachEntity(CIgesEntity* entity);
    void AttachEntity(CIgesEntity* entity);
    // Moves every entry of the source to the end of this table; the source keeps its now-empty
    // slots.
    void AppendEntities(CIgesDB* source);

    // A new line font definition kept under the key (outside the table); null when the key is taken.
    CIgesLineFontDefinition* AddLineFont(int key);
    CIgesLineFontDefinition* FindLineFont(int key) const;
    void RemoveLineFont(int key);

    // The entity's key when registered, else the smallest free key of 1 or more, now its own.
    int RegisterView(CIgesEntity* view);
    CIgesEntity* FindView(int key) const;
    void UnregisterView(CIgesEntity* view);

protected:
    friend class CIgesDBImpl;
    explicit CIgesDB(CIgesDBImpl* impl);
};

} // namespace IgesLib
