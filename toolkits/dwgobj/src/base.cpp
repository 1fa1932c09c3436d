/*
 * Keeps a bounded in-memory log of text lines and turns result codes into names, which the error
 * class answers as its message. The trace functions share one object, made on first use, and each
 * holds its lock while touching the lines.
 */
#include "dwgobj/base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

struct Trace {
    std::mutex lock;
    std::deque<std::string> lines;
    // Read once, when the trace is first used; changing GX_TRACE later has no effect.
    bool toStandardError = [] {
        const char* flag = std::getenv("GX_TRACE");
        return flag && std::strcmp(flag, "1") == 0;
    }();
};

Trace& GetTrace() {
    static Trace trace;
    return trace;
}

constexpr size_t kTraceLines = 1000;

} // namespace

void odTrace(const char* text) {
    Trace& t = GetTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    t.lines.emplace_back(text ? text : "");
    // Drops the oldest line once the limit is passed: the 1001st line pushes out the first, and
    // every index then shifts down by one.
    if (t.lines.size() > kTraceLines) t.lines.pop_front();
    if (t.toStandardError) std::fprintf(stderr, "dwgobj: %s\n", text ? text : "");
}

size_t odTraceLineCount() {
    Trace& t = GetTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.lines.size();
}

// Index 0 is the oldest line kept; an index past the end gives an empty string. The pointer is
// into the stored line, so it holds only until that line is dropped or cleared.
const char* odTraceLine(size_t index) {
    Trace& t = GetTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    return index < t.lines.size() ? t.lines[index].c_str() : "";
}

void odTraceClear() {
    Trace& t = GetTrace();
    std::lock_guard<std::mutex> hold(t.lock);
    t.lines.clear();
}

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
    case eWasErased: return "eWasErased";
    case eInvalidExtents: return "eInvalidExtents";
    case eCannotScaleNonUniformly: return "eCannotScaleNonUniformly";
    case eEndOfObject: return "eEndOfObject";
    case eBadDxfSequence: return "eBadDxfSequence";
    case eNotRegistered: return "eNotRegistered";
    case eAlreadyRegistered: return "eAlreadyRegistered";
    }
    // Reached by a value that matches no case, so callers never get null.
    return "unknown result";
}

OdError::~OdError() = default;

const char* OdError::what() const noexcept {
    // The name is a string literal, so it outlives the exception.
    return odResultName(m_code);
}

OdError_NotThatKindOfClass::~OdError_NotThatKindOfClass() = default;
OdError_InvalidIndex::~OdError_InvalidIndex() = default;
