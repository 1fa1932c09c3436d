// The DWG object framework: run-time classes, modules, filers and database objects that the DWG
// modules stand on. One shared library, so that the modules and the host share one class tree.
// Its database keeps its records in the DWG toolkit (dwgdb) and reads and writes DXF through it.
//
// This header: the integer types, the results every operation answers, and the errors it throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#define DWGOBJ_API __attribute__((visibility("default")))

using OdInt8 = int8_t;
using OdUInt8 = uint8_t;
using OdInt16 = int16_t;
using OdUInt16 = uint16_t;
using OdInt32 = int32_t;
using OdUInt32 = uint32_t;
using OdInt64 = int64_t;
using OdUInt64 = uint64_t;

// The results of the framework's operations and of the filers.
enum OdResult : int {
    eOk = 0,
    eReadError = 1,           // a read failed: a wrong or missing item, or a record of a later version
    eOutOfMemory = 2,
    eInvalidInput = 3,        // an argument the operation cannot take
    eInvalidIndex = 4,        // an index outside an array
    eNotThatKindOfClass = 5,  // an object of another class than the one asked for
    eNotOpenForRead = 6,
    eNotOpenForWrite = 7,
    eNullObjectId = 8,
    eHandleInUse = 9,         // a handle a record of the database holds already
    eNotInitialized = 10,     // the framework has not started (odInitialize)
    eFileError = 11,          // the toolkit could not read or write a file (toolkitError() tells why)
    eModuleNotFound = 12,
    eNotAModule = 13,         // a library without the module entry points
    eIncompatibleModule = 14, // a module built for another interface release
    eNotApplicable = 15,      // the object does not offer the operation
    eWasErased = 16,          // the object was erased
    eInvalidExtents = 17,     // an entity that draws nothing has no extents
    eCannotScaleNonUniformly = 18,  // an entity that a transform would distort out of its kind
    eEndOfObject = 68,        // a DXF object ended before the group a reader needs
    eBadDxfSequence = 69,     // a DXF reader did not find the group it needs
    eNotRegistered = 253,     // a class that is not registered
    eAlreadyRegistered = 311, // a class that is registered already
};

// A line of the framework's trace (a record dropped, a member skipped): kept for odTraceLines, and
// written to standard error while $GX_TRACE is 1.
DWGOBJ_API void odTrace(const char* text);
// The lines traced so far (at most the last 1000), oldest first; and forgetting them.
DWGOBJ_API size_t odTraceLineCount();
DWGOBJ_API const char* odTraceLine(size_t index);
DWGOBJ_API void odTraceClear();

// A short text of a result ("eOk", "eBadDxfSequence" ...); "unknown result" for another number.
DWGOBJ_API const char* odResultName(OdResult result);

class OdRxClass;

// What the framework throws: a result.
class DWGOBJ_API OdError : public std::exception {
public:
    explicit OdError(OdResult code) : m_code(code) {}
    ~OdError() override;
    OdResult code() const { return m_code; }
    const char* what() const noexcept override;

private:
    OdResult m_code;
};

// An object of another class than the one asked for: the object's class and the class asked for
// (either may be null: a class that is not registered).
class DWGOBJ_API OdError_NotThatKindOfClass : public OdError {
public:
    OdError_NotThatKindOfClass(const OdRxClass* objectClass, const OdRxClass* wantedClass)
        : OdError(eNotThatKindOfClass), m_objectClass(objectClass), m_wantedClass(wantedClass) {}
    ~OdError_NotThatKindOfClass() override;
    const OdRxClass* objectClass() const { return m_objectClass; }
    const OdRxClass* wantedClass() const { return m_wantedClass; }

private:
    const OdRxClass* m_objectClass;
    const OdRxClass* m_wantedClass;
};

// An index outside an array.
class DWGOBJ_API OdError_InvalidIndex : public OdError {
public:
    OdError_InvalidIndex() : OdError(eInvalidIndex) {}
    ~OdError_InvalidIndex() override;
};
