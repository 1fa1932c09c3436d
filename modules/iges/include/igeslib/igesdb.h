// One IGES file in memory: the Global section, the entity table of top-level entities, and the
// line fonts and views that entities refer to by key.
#pragma once

#include "igeslib/igesentity.h"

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
               // nested deeper than 64 levels
    Truncated, // the file ends before its Terminate record, or that record's line counts disagree
               // with the sections read
    ReadError, // the file's bytes could not be read to its end
    Invalid,   // a record or value of the file that the reader cannot take
};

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
