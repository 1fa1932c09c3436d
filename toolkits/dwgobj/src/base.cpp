#include "dwgobj/base.h"

const char* odResultName(OdResult result) {
    switch (result) {
    case eOk: return "eOk";
    case eReadError: return "eReadError";
    case eOutOfMemory: return "eOutOfMemory";
    case eInvalidInput: return "eInvalidInput";
    case eInvalidIndex: return "eInvalidIndex";
    case eNotThatKindOfClass: return "eNotThatKindOfClass";
    case eNotOpenForRead: return "eNotOpenForRead";
    case eNotOpenForWrite: return "eNotOpenForWrite";
    case eNullObjectId: return "eNullObjectId";
    case eHandleInUse: return "eHandleInUse";
    case eNotInitialized: return "eNotInitialized";
    case eFileError: return "eFileError";
    case eModuleNotFound: return "eModuleNotFound";
    case eNotAModule: return "eNotAModule";
    case eIncompatibleModule: return "eIncompatibleModule";
    case eNotApplicable: return "eNotApplicable";
    case eEndOfObject: return "eEndOfObject";
    case eBadDxfSequence: return "eBadDxfSequence";
    case eNotRegistered: return "eNotRegistered";
    case eAlreadyRegistered: return "eAlreadyRegistered";
    }
    return "unknown result";
}

OdError::~OdError() = default;

const char* OdError::what() const noexcept {
    return odResultName(m_code);
}

OdError_NotThatKindOfClass::~OdError_NotThatKindOfClass() = default;
OdError_InvalidIndex::~OdError_InvalidIndex() = default;
