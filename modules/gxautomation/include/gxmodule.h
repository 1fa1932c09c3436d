// The server module: the ATL module with its registration variables, the module's instance and
// resource instance, its own file, the omitted-argument constant and the version reader.
#pragma once

#include "atlcom.h"
#include "gxobject.h"
#include "hostcom.h"
#include "zemogx.h"

#include <coredb.h>
#include <gxsupport.h>

#include <string>

class CZEMOGXModule : public CComModule {
public:
    // Runs the registry script (REGISTRY 5102) with %MODULE% and %PROFNAME%.
    HRESULT UpdateRegistry(BOOL bRegister);
};

extern CZEMOGXModule _Module;

namespace gxauto {

// An omitted optional argument (VT_ERROR, DISP_E_PARAMNOTFOUND), for calls between the objects.
extern const VARIANT vtMissing;

// GxAutomation's module and the module its texts come from (its language module, else itself).
HINSTANCE ModuleInstance();
HINSTANCE ResourceInstance();
// Takes the language module from "langpack" (process attach), or lets it go (detach).
void AttachResources(HINSTANCE own);
void DetachResources();

// GxAutomation's full path; false when it cannot be read.
bool ModulePath(std::string& path);
// Its folder, up to and including the last separator; empty when the path cannot be read or has none.
std::string ModuleFolder();
// A string of the resource instance; empty when missing.
std::string LoadText(UINT id);

// %PROFNAME%: the host's current profiles folder, a separator and string 5000 ("zemogx.ini"), of any
// length; empty when GxAutomation's path has no separator.
std::string ProfileNameVariable();

// A value of a file's version block: the translation chosen by language and code page (language 0:
// the first; else the first pair of that language with that code page, or any code page when it is
// 0; a language met only with other code pages: its first pair; an unknown one: the first pair),
// then "\StringFileInfo\<language><code page>\<name>", at most length - 1 characters and a NUL.
// E_FAIL when the file has no version block, no translation or no such value.
HRESULT ReadVersionValue(const char* file, WORD language, WORD codePage, const char* name, char* buffer,
                         size_t length);
// The same on GxAutomation's own file, language 0 and code page 0; E_FAIL when its path cannot be read.
HRESULT ReadOwnVersionValue(const char* name, char* buffer, size_t length);

// A member the object model does not provide: its out value written when one is given, then
// Unimplemented with `source` as the error's class id.
template <class T>
HRESULT NotProvided(const GUID& source, T* out, T value = T{}) {
    if (out) *out = value;
    return Err_Report_Unimplemented(source, __LINE__, __FILE__);
}
inline HRESULT NotProvided(const GUID& source) {
    return Err_Report_Unimplemented(source, __LINE__, __FILE__);
}

// A part of a version text: 0 the whole text, 1 up to its last '.', 2 after it (all of it when there
// is none).
std::string VersionPart(const std::string& text, int part);

// The ANSI text of a BSTR (the module's code page) for the host; null for a null BSTR. A character
// the page does not have becomes '?': a name or text that goes into a drawing is refused instead
// (Held).
class AnsiText {
public:
    explicit AnsiText(BSTR text);
    const char* c_str() const { return m_null ? nullptr : m_text.c_str(); }
    const std::string& str() const { return m_text; }
    // The first character of the text that the page does not have; 0 when it has them all.
    char32_t Unheld() const { return m_unheld; }
    // S_OK when the page holds the whole text; else E_INVALIDARG reported for `source` with the text
    // "U+XXXX has no place in the ANSI code page (Windows-1252)".
    HRESULT Held(const GUID& source) const;

private:
    std::string m_text;
    bool m_null;
    char32_t m_unheld = 0;
};

// The same check of a BSTR that goes to the host as it is.
HRESULT HeldText(BSTR text, const GUID& source);

// A file name of a BSTR as the file system takes it (UTF-8 bytes); null for a null BSTR. A name that
// holds a character no file name can hold (U+0000, half of a surrogate pair) is refused (Held).
class FileNameText {
public:
    explicit FileNameText(BSTR text);
    const char* c_str() const { return m_null ? nullptr : m_text.c_str(); }
    const std::string& str() const { return m_text; }
    // S_OK for a name the file system can take; else E_INVALIDARG reported for `source` with the text
    // "the file name holds U+XXXX, which no file name can hold".
    HRESULT Held(const GUID& source) const;

private:
    std::string m_text;
    bool m_null;
    char32_t m_unheld = 0;
    bool m_bad = false;
};

// A new BSTR of a file name as the file system gives it (UTF-8 bytes); null for null text.
BSTR FileNameToBstr(const char* path);

// A new BSTR of ANSI text (the module's code page); -1 runs to the NUL. Null for null text, length 0,
// or a failed conversion.
BSTR AnsiToBstr(const char* text, int length);

// Whether an array holds elements of the declared type (VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8 or
// VT_VARIANT): its own type and element size must agree with it, or its elements would be read (and
// written) as what they are not. False for a null array.
bool HoldsElements(SAFEARRAY* array, VARTYPE element);

// An argument as a description shows it: a text in quotes, a number or truth value as written, else
// what it is ("an object", "an array", "nothing").
std::string ShownValue(const VARIANT* value);
// Says what failed after the report `hr` made (Err_Detail).
inline HRESULT Said(HRESULT hr, const std::string& detail) {
    return Err_Detail(hr, detail.c_str());
}

// Object creation of the collections, their entries and enumerators. FailObjectCreation makes the
// creation after the next `skip` ones answer E_OUTOFMEMORY, once, as when memory runs out (a negative
// skip clears the request); CreationFails answers whether the creation now is that one.
void FailObjectCreation(int skip);
bool CreationFails();
template <class T>
HRESULT NewObject(CComObject<T>** out) {
    *out = nullptr;
    if (CreationFails()) return E_OUTOFMEMORY;
    return CComObject<T>::CreateInstance(out);
}

} // namespace gxauto
