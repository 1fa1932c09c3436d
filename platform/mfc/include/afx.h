// The class-library core: run-time classes and CObject, the heap-thrown exception family, CString,
// CTime, the file status query, and (through afxcoll.h) the collections.
#pragma once
#define GX_AFX_H_INCLUDED

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_INLINE
#define AFX_INLINE inline
#endif

// An opaque iteration position of the lists and maps.
struct tagPOSITION {};
typedef tagPOSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

class CObject;
class CString;
// Serialization is not supported; the archive only appears in CObject's interface.
class CArchive;

// ---- diagnostics --------------------------------------------------------------------------------

// Text output of CObject::Dump: written to a C stream, standard error by default.
class GX_API CDumpContext {
public:
    explicit CDumpContext(FILE* file = nullptr);
    CDumpContext(const CDumpContext&) = delete;
    CDumpContext& operator=(const CDumpContext&) = delete;

    CDumpContext& operator<<(LPCSTR text);
    CDumpContext& operator<<(const void* pointer);
    CDumpContext& operator<<(int value);
    CDumpContext& operator<<(UINT value);
    CDumpContext& operator<<(double value);
    void Flush();

private:
    FILE* m_file;
};

// ---- run-time classes ---------------------------------------------------------------------------

struct GX_API CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                    // 0xFFFF: not serializable
    CObject* (*m_pfnCreateObject)();   // null unless the class is dynamically creatable
    const CRuntimeClass* m_pBaseClass; // null for CObject

    // A new object of the class, or null when the class is not creatable.
    CObject* CreateObject() const;
    // Whether this class is pBaseClass or derives from it.
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// A class with run-time class information: DECLARE_DYNAMIC(C) (or DECLARE_DYNCREATE(C), creatable with
// its default constructor) in the class body, IMPLEMENT_DYNAMIC(C, Base) (or IMPLEMENT_DYNCREATE) in one
// source file, both at namespace scope. The declared GetRuntimeClass is marked override, so the class
// marks its other overrides too (clang warns about a class that mixes both styles).
#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                                 \
    const CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)),  \
                                                         wSchema, pfnNew, RUNTIME_CLASS(base_class_name)};   \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                                     \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// ---- CObject ------------------------------------------------------------------------------------

class GX_API CObject {
public:
    // Virtual operations, in this order.
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    // Copying is left to derived classes that define it; a bare CObject is never copied.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// ---- exceptions ---------------------------------------------------------------------------------
// Exceptions are thrown as pointers to heap objects (throw new X) and caught as pointers
// (catch (CException* e)); the catcher releases one with e->Delete(), which deletes it when it was
// made auto-deleting (the default). An exception made with bAutoDelete FALSE (on the stack, or
// static) survives Delete().

class GX_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL bAutoDelete);
    ~CException() override;

    // Deletes the exception when it is auto-deleting, else does nothing.
    void Delete();

    // Copies the message, truncated to nMaxError - 1 characters and terminated, into lpszError and
    // sets *pnHelpContext (when given) to 0. FALSE when there is no message (the buffer is then
    // emptied) or no buffer.
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
    // Shows the message with MessageBoxA (the string resource nMessageID, or a generic text, when
    // the exception has none) and returns the box's answer.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

protected:
    BOOL m_bAutoDelete;
};

// An exception with a fixed message of its class.
class GX_API CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException();
    explicit CSimpleException(BOOL bAutoDelete);
    ~CSimpleException() override;

    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

protected:
    // The text of the exception's class; null for none.
    virtual LPCSTR GetMessageText() const;
};

class GX_API CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException();
    explicit CMemoryException(BOOL bAutoDelete);
    ~CMemoryException() override;

protected:
    LPCSTR GetMessageText() const override;
};

class GX_API CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException();
    explicit CInvalidArgException(BOOL bAutoDelete);
    ~CInvalidArgException() override;

protected:
    LPCSTR GetMessageText() const override;
};

// Throw a new auto-deleting CMemoryException / CInvalidArgException.
[[noreturn]] GX_API void AFXAPI AfxThrowMemoryException();
[[noreturn]] GX_API void AFXAPI AfxThrowInvalidArgException();

// ---- module state -------------------------------------------------------------------------------
// The module whose resources CString::LoadString and the exceptions' texts read, and the instance of
// the running module. Null (the default) means the executable.
GX_API HINSTANCE AFXAPI AfxGetResourceHandle();
GX_API void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
GX_API HINSTANCE AFXAPI AfxGetInstanceHandle();

// ---- CString ------------------------------------------------------------------------------------
// A narrow string of bytes (Windows-1252 text). It keeps its length, so it may hold NUL bytes when
// built from a count or written with SetAt; comparisons, hashing and LPCSTR conversions see the text
// up to the first NUL, searches and edits see every byte.

class GX_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A null pointer gives the empty string; a pointer made with MAKEINTRESOURCE loads that string
    // resource.
    CString(LPCSTR psz);
    // The first nLength bytes of pch (negative: none).
    CString(LPCSTR pch, int nLength);
    explicit CString(char ch, int nRepeat = 1);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR psz);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    LPCSTR GetString() const { return m_str.c_str(); }
    operator LPCSTR() const { return m_str.c_str(); }

    // Reading index GetLength() gives the terminating NUL; any other index outside the string throws
    // CInvalidArgException, and so does SetAt outside 0 .. GetLength() - 1.
    char GetAt(int iChar) const;
    char operator[](int iChar) const { return GetAt(iChar); }
    void SetAt(int iChar, char ch);

    CString& operator+=(const CString& str);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(char ch);

    // strcmp / case-insensitive (ASCII letters) / collating (byte order) comparisons: <0, 0, >0.
    int Compare(LPCSTR psz) const;
    int CompareNoCase(LPCSTR psz) const;
    int Collate(LPCSTR psz) const;

    // Substrings; counts and positions are clamped to the string.
    CString Left(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR pszCharSet) const;
    CString SpanExcluding(LPCSTR pszCharSet) const;

    // Positions, -1 when not found.
    int Find(char ch, int iStart = 0) const;
    int Find(LPCSTR pszSub, int iStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR pszCharSet) const;

    // Case mapping of the ASCII letters only (the "C" convention).
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // Trimming of white space (space, \t, \n, \v, \f, \r), of one character or of a set.
    CString& Trim();
    CString& Trim(char chTarget);
    CString& Trim(LPCSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR pszTargets);

    // Edits; each returns the number of replacements/removals or the new length.
    int Replace(char chOld, char chNew);
    int Replace(LPCSTR pszOld, LPCSTR pszNew);
    int Remove(char chRemove);
    int Insert(int iIndex, char ch);
    int Insert(int iIndex, LPCSTR psz);
    int Delete(int iIndex, int nCount = 1);

    // The next token after iStart, skipping leading delimiters; iStart moves past the token's
    // delimiter, and to -1 (with an empty result) when no token is left. With no delimiters the rest
    // of the string is the one token.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    // printf formatting in the "C" numeric convention, whatever the process locale. CString
    // arguments may be passed directly for %s.
    template <class... Args>
    void Format(LPCSTR pszFormat, const Args&... args) {
        FormatImpl(pszFormat, FormatArg(args)...);
    }
    template <class... Args>
    void AppendFormat(LPCSTR pszFormat, const Args&... args) {
        AppendFormatImpl(pszFormat, FormatArg(args)...);
    }
    void FormatV(LPCSTR pszFormat, va_list args);
    void AppendFormatV(LPCSTR pszFormat, va_list args);

    // A writable buffer of at least nMinBufferLength characters plus a terminator, holding the
    // current text; ReleaseBuffer(n) sets the length to n (-1: up to the first NUL).
    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufferLength);
    LPSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    // The string resource nID of AfxGetResourceHandle(); FALSE (and the string unchanged) when
    // there is none.
    BOOL LoadString(UINT nID);

private:
    void FormatImpl(LPCSTR pszFormat, ...);
    void AppendFormatImpl(LPCSTR pszFormat, ...);

    template <class T>
    static const T& FormatArg(const T& value) {
        return value;
    }
    static LPCSTR FormatArg(const CString& value) { return value.GetString(); }

    std::string m_str;
};

GX_API CString AFXAPI operator+(const CString& a, const CString& b);
GX_API CString AFXAPI operator+(const CString& a, LPCSTR b);
GX_API CString AFXAPI operator+(LPCSTR a, const CString& b);
GX_API CString AFXAPI operator+(const CString& a, char b);
GX_API CString AFXAPI operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) == 0;
}
inline bool operator==(const CString& a, LPCSTR b) {
    return a.Compare(b) == 0;
}
inline bool operator==(LPCSTR a, const CString& b) {
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) != 0;
}
inline bool operator!=(const CString& a, LPCSTR b) {
    return a.Compare(b) != 0;
}
inline bool operator!=(LPCSTR a, const CString& b) {
    return b.Compare(a) != 0;
}
inline bool operator<(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) < 0;
}
inline bool operator<(const CString& a, LPCSTR b) {
    return a.Compare(b) < 0;
}
inline bool operator<(LPCSTR a, const CString& b) {
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) > 0;
}
inline bool operator>(const CString& a, LPCSTR b) {
    return a.Compare(b) > 0;
}
inline bool operator>(LPCSTR a, const CString& b) {
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) <= 0;
}
inline bool operator<=(const CString& a, LPCSTR b) {
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCSTR a, const CString& b) {
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b) {
    return a.Compare(b.GetString()) >= 0;
}
inline bool operator>=(const CString& a, LPCSTR b) {
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCSTR a, const CString& b) {
    return b.Compare(a) <= 0;
}

// ---- CTime --------------------------------------------------------------------------------------
// A point in time, in seconds since 1970-01-01 00:00 UTC.
class CTime {
public:
    CTime() = default;
    CTime(time_t time) : m_time(time) {}

    time_t GetTime() const { return m_time; }

    bool operator==(CTime other) const { return m_time == other.m_time; }
    bool operator!=(CTime other) const { return m_time != other.m_time; }
    bool operator<(CTime other) const { return m_time < other.m_time; }
    bool operator>(CTime other) const { return m_time > other.m_time; }
    bool operator<=(CTime other) const { return m_time <= other.m_time; }
    bool operator>=(CTime other) const { return m_time >= other.m_time; }

private:
    time_t m_time = 0;
};

// ---- files --------------------------------------------------------------------------------------
#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif

// What CFile::GetStatus reports of a file.
struct CFileStatus {
    CTime m_ctime; // last status change (the file system keeps no creation time)
    CTime m_mtime; // last modification
    CTime m_atime; // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0; // CFile::Attribute bits
    BYTE m_padding = 0;
    CHAR m_szFullName[_MAX_PATH] = {}; // absolute path with '/' separators
};

class CFileException;

class GX_API CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // Bits of CFileStatus::m_attribute.
    enum Attribute {
        normal = 0x00,
        readOnly = 0x01, // the owner may not write the file
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };

    // Whether the file (or folder) exists; when it does, its times, size and attributes. The name may
    // use '\\' or '/' and be relative to the current directory; it is taken literally (no wildcards).
    // m_szFullName receives the absolute, normalised path whenever one can be formed (and is emptied
    // when it cannot or does not fit); the other fields change only when the file is found.
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Gives a file a new name (another folder too). Fails, throwing a CFileException, when the old
    // file is missing, the new name is taken or the file system refuses.
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    // Deletes a file; throws a CFileException when it cannot.
    static void Remove(LPCSTR lpszFileName);

    // ---- an open file ----
    // Flags of Open: one access mode, modeCreate (with modeNoTruncate the file is kept when it
    // exists) and the text or binary type; the share modes are accepted and not enforced. A file
    // made where a folder registered with gx::CreateFolderOnWrite is missing makes that folder.
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile();
    // Opens the file; throws a CFileException when it cannot.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override; // closes an open file, ignoring errors
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE when the file cannot be opened (pError, when given, receives the cause).
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Each of these throws a CFileException when the file system fails.
    virtual void Close();
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    // Closes without throwing.
    virtual void Abort();
    CString GetFilePath() const { return m_strFileName; }

    int m_hFile = hFileNull;

protected:
    // Writes the bytes as they are; throws a CFileException when the file system fails.
    void WriteBytes(const void* lpBuf, size_t nCount);

    CString m_strFileName;
    UINT m_nOpenFlags = 0;
};

// A file read and written through a buffered stream; in text mode a line read ends at "\n" and loses
// a "\r" before it, and each "\n" written goes out as "\r\n" (so does CFile's, opened with typeText).
class GX_API CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void Flush() override;

    // The next line, of any length, without its end of line (NUL bytes in it are kept); FALSE at the
    // end of the file with nothing read. Throws a CFileException when reading fails.
    BOOL ReadString(CString& rString);
    // At most nMax - 1 bytes of the next line, its "\n" kept; null at the end of the file.
    LPSTR ReadString(LPSTR lpsz, UINT nMax);
    void WriteString(LPCSTR lpsz);

    std::FILE* m_pStream = nullptr;
};

// A failure of a file operation: the cause (CFileException::Cause), the operating system's error
// number and the file's name.
class GX_API CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
    ~CFileException() override;

    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Throws a new auto-deleting CFileException.
[[noreturn]] GX_API void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);

// Finds the files of a folder whose names match a pattern: '?' stands for any one character, '*'
// for any run of characters, letters match either case. Matches are visited in name order.
class GX_API CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a search for the pattern (the last part of the path; "*.*" when null); the folder part
    // is taken literally. TRUE when a file or folder matches. Call FindNextFile before reading one.
    virtual BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next match; FALSE when the match it moved to is the last one (it can still be read).
    virtual BOOL FindNextFile();
    // Ends the search.
    void Close();

    // The match: its name, its path (the search folder as given, then the name) and its name
    // without the extension.
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    virtual CString GetFileTitle() const;
    BOOL IsDirectory() const;
    // "." or "..".
    virtual BOOL IsDots() const;

private:
    CString m_folder; // the pattern's folder with its separator, as given
    std::vector<std::pair<CString, BOOL>> m_matches; // name, is a folder
    INT_PTR m_next = 0; // the match FindNextFile moves to
    INT_PTR m_current = -1;
};

// The collection classes come with afx.h, as modules expect; when afxtempl.h is the first header it
// includes them itself once its templates are defined.
#ifndef GX_AFXTEMPL_FIRST
#include "afxcoll.h"
#endif
