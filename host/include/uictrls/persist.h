// Persistence of named objects: template files (INI files through the one INI engine) and in-memory
// string arrays of INI text, named "pStringArray:%X" by a 32-bit key of a registry of live arrays.
#pragma once

#include <afxcoll.h>
#include <objidl.h>

class CNamedObject;
class CNamedObjectsArray;

// The file name of a string array ("pStringArray:%X" with the array's key, registered on first use).
GX_API CString StringArrayFileName(CStringArray* pArray);
// The array a file name names: null for a path, an unknown key, or an array no longer registered.
GX_API CStringArray* StringArrayFromFileName(LPCSTR lpszFile);
// Forgets an array: its key and its section index (call before the array goes).
GX_API void RemoveStringArray(CStringArray* pArray);

// Keys of INI text in a string array: sections and keys compare without case; lookups go through an
// index of the array, rebuilt when the array changed size behind the framework's back.
GX_API void SaveStringToStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue);
GX_API BOOL LoadStringFromStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, CString& rValue);
GX_API void SaveIntToStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, int nValue);
GX_API int LoadIntFromStringArray(CStringArray* pArray, LPCSTR lpszSection, LPCSTR lpszKey, int nDefault);

// The array's lines as ANSI text with CRLF line ends.
GX_API HRESULT StringArrayWriteToStream(CStringArray* pArray, IStream* pStream);
// Replaces the array's lines with the stream's text from its position to its end. A stream that is
// not text (a NUL byte, a line longer than 64 KiB) is refused whole: FALSE, the array left empty.
GX_API BOOL StringArrayReadFromStream(CStringArray* pArray, IStream* pStream);

// A value of a file (a path or a string array): FALSE when the key is missing.
GX_API BOOL ProfileGetString(LPCSTR lpszFile, LPCSTR lpszSection, LPCSTR lpszKey, CString& rValue);
GX_API BOOL ProfileWriteString(LPCSTR lpszFile, LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszValue);

// Texts in values: backslash, control characters, and blanks or quotes at either end are escaped as
// \\ and \xHH, so any text reads back as written; '=', '|' and bytes above 127 stay as they are.
GX_API CString EscapeProfileText(LPCSTR lpszText);
GX_API BOOL UnescapeProfileText(LPCSTR lpszText, CString& rText);

// A collection: section "Objects" of the file with key "Count", and one section per object named by
// its index in decimal. Saving writes nothing for an empty or null collection but the count.
GX_API BOOL SaveNamedObjectCollection(CNamedObjectsArray* pCollection, LPCSTR lpszSection, LPCSTR lpszFile);
// Loads the objects of the file into the collection (added after those it holds): the count of objects
// made. A count beyond the sections present stops at the last section.
GX_API int LoadNamedObjectCollection(CNamedObjectsArray* pCollection, LPCSTR lpszSection, LPCSTR lpszFile);
// An object made through its kind's template (copy flag 0x100) and loaded from the section; null
// without a kind, a name, or a template of the kind.
GX_API CNamedObject* LoadNamedObject(LPCSTR lpszSection, LPCSTR lpszFile);
// The name stored in a section: FALSE without one.
GX_API BOOL LoadNamedObjectName(LPCSTR lpszSection, LPSTR lpszName, int nSize, LPCSTR lpszFile);
