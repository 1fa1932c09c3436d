// Filter errors: the exception every translator failure is raised as, its codes and the string ids of
// their texts in the framework's string table.
#pragma once

#include <afx.h>

// Error codes a translator answers to the host (negative 16-bit values held in an int).
inline constexpr int FILTER_ERR_READ = -32767;      // "Read Error"
inline constexpr int FILTER_ERR_WRITE = -32766;     // "Write Error"
inline constexpr int FILTER_ERR_NOT_OPEN = -32765;  // "File not open"
inline constexpr int FILTER_ERR_EOF = -32764;       // "Unexpected End Of File"
inline constexpr int FILTER_ERR_MEMORY = -32763;    // "Not Enough Memory"
inline constexpr int FILTER_ERR_FORMAT = -32762;    // "Illegal Format"
inline constexpr int FILTER_ERR_VALUE = -32761;     // "Illegal Value"
inline constexpr int FILTER_ERR_API = -32760;       // "API error"
inline constexpr int FILTER_ERR_OLE = -32759;       // "OLE error"
inline constexpr int FILTER_ERR_CANCELLED = -32758; // "Cancelled by user"
inline constexpr int FILTER_ERR_VERSION = -32757;   // "Unsupported file version"
inline constexpr int FILTER_ERR_UNKNOWN = -32756;   // "Unknown Error"

// Abstract base of the filter exceptions: a self-deleting MFC exception (thrown as a pointer, released
// by its catcher with Delete) that can describe itself.
class CExceptionD : public CException {
    DECLARE_DYNAMIC(CExceptionD)

public:
    CExceptionD() : CException(TRUE) {}

    virtual CString GetMessageText() = 0;
    // Shows the message in a message box owned by `owner`; answers the box's result.
    virtual int ShowMessage(HWND owner, LPCSTR caption, UINT type) = 0;
};

// The filter failure: carries one error code (FILTER_ERR_*). Raise it with
// `throw new CExceptionKvw(code)`; catch it as a pointer and call Delete().
class CExceptionKvw : public CExceptionD {
    DECLARE_DYNAMIC(CExceptionKvw)

public:
    explicit CExceptionKvw(int code) : m_code(code) {}

    CString GetMessageText() override;
    int ShowMessage(HWND owner, LPCSTR caption, UINT type) override;

    int GetCode() const { return m_code; }

private:
    int m_code;
};

// The string id of an error code's text in the framework's string table (IDS_FILTER_ERR_*), or 0 for a
// code outside the table (callers then use IDS_FILTER_ERR_UNKNOWN).
int GetErrorStringId(int code);
