// GxSupport: what the automation modules share for reporting errors to scripts, reading VARIANT
// arguments, converting property values and translating public names to internal ones. GXError's two
// overloads have C++ linkage; every other export is unmangled.
#pragma once

#include <coredb.h>
#include <oaidl.h>
#include <windows.h>

// ---- error reports ----------------------------------------------------------------------------------
// Sets the thread's error information (source: the ProgID registered for `clsid`, none when it has
// none; description: string `id` of `module`, else GxSupport's own string 101; interface `iid`) and
// answers hr, or 0x80040000 | id when hr is 0. Line and file are not used.
GX_API HRESULT GXError(HINSTANCE module, const GUID& clsid, UINT id, const GUID& iid, HRESULT hr, int line,
                       const char* file);
// The same with the description given as ANSI text (at most 1023 bytes are used); answers hr, or
// DISP_E_EXCEPTION when hr is 0.
GX_API HRESULT GXError(const GUID& clsid, const char* text, const GUID& iid, HRESULT hr, int line,
                       const char* file);

extern "C" {

// Each reports its text of GxSupport's string table (from its language module) through GXError with
// the null interface id and answers its fixed HRESULT, whatever GXError answered.
GX_API HRESULT Err_Report_InvalidPointer(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_InvalidArg(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_MissingOptParams(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_ConflictingOptParams(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_NotInCollection(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_DbapiFail(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_DbapiIoFail(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_CanotDeleteObject(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_ObjectDeleted(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_ArrayOutOfBounds(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_WrongVariantType(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_CannotBelongs2Collections(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_MatrixIsNotOrthiogonal(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_Unsupported(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_AlreadyInCollection(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_NoInterface(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_Unimplemented(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_Unexpected(const GUID& clsid, int line, const char* file);
GX_API HRESULT Err_Report_OutOfMemory(const GUID& clsid, int line, const char* file);
// Says what failed: `detail` (ANSI text, at most 1023 bytes) joined to the description of the
// thread's error information that a report just set ("Internal DBAPI failure. A layer needs a name.",
// "One or more arguments are invalid: ..."), its source and interface kept; without error information
// the detail alone becomes the description. Answers hr, so that a member returns
// Err_Detail(Err_Report_<Kind>(...), "...").
GX_API HRESULT Err_Detail(HRESULT hr, const char* detail);

// ---- VARIANT readers ---------------------------------------------------------------------------------
// Each reads a VariantCopyInd copy (a value by reference is read through it), never changes the
// caller's VARIANT, reports no error and leaves its output unchanged when it answers 0, except where
// an omitted argument is allowed. Omitted: a null pointer or VT_ERROR with DISP_E_PARAMNOTFOUND.
GX_API BOOL IsMissing(const VARIANT* v);
// VT_I1, VT_UI2 and VT_UI4 become VT_UI1, VT_I2 and VT_I4 (VariantChangeType); anything else is
// copied. `dest` must be initialised.
GX_API HRESULT VarCoerceToVBType(VARIANT* dest, const VARIANT* src);
// Anything VariantChangeType turns into VT_BOOL; true is -1.
GX_API BOOL VarGetBoolean(const VARIANT* v, int* out);
// The integer and real types (no text, Boolean, currency, date or decimal), converted; an omitted
// argument gives 0 and success when allowed.
GX_API BOOL VarGetShort(const VARIANT* v, short* out, BOOL allowMissing);
GX_API BOOL VarGetLong(const VARIANT* v, LONG* out, BOOL allowMissing);
GX_API BOOL VarGetDouble(const VARIANT* v, double* out, BOOL allowMissing);
// The integer types only.
GX_API BOOL VarGetDword(const VARIANT* v, DWORD* out);
// VT_BSTR only; the caller frees the string (a null string is a success).
GX_API BOOL VarGetBSTR(const VARIANT* v, BSTR* out);
// QueryInterface of a non-null VT_DISPATCH or VT_UNKNOWN.
GX_API BOOL VarQueryInterface(const VARIANT* v, REFIID iid, void** out);
// A number (as a 16-bit value, widened with its sign) or, with a table, a name looked up with
// TableEntryGetIDFirst of the loaded "coredb" (an unknown name is ID 0 and success).
GX_API BOOL VarGetEntryID(void* table, VARIANT* v, ULONG& out);
// A number, or the _Handle of an object answering IGraphic.
GX_API BOOL VarGraphicGetID(VARIANT* v, LONG* out);

// ---- property values -----------------------------------------------------------------------------------
// A property value as a client gets it: kept, or (with coerce) made holdable by Basic; one-dimensional
// arrays of texts and of the integer types Basic lacks are converted element by element.
GX_API HRESULT GetValueConvert(VARIANT* dest, const VARIANT* src, BOOL coerce);
// The client's value converted to the property's type `required` (arrays of one or two dimensions
// element by element, each element converted or the whole value refused; dest is untouched on
// failure).
GX_API HRESULT PutValueConvert(VARIANT* dest, const VARIANT* src, VARTYPE required);
// Property `index` of a host table entry, whose value `values` keeps as text and whose description
// `info` gives (TableGetPropertyInfo).
GX_API HRESULT ImplTableEntryGetTypeEx(TableStruct* values, TableStruct* info, UINT index, short& vt);
GX_API HRESULT ImplTableEntryGetValueEx(TableStruct* values, TableStruct* info, UINT index, VARIANT& out);
GX_API HRESULT ImplTableEntryPutValueEx(TableStruct* values, TableStruct* info, UINT index,
                                        const VARIANT& value);
// The same with one table for values and descriptions.
GX_API HRESULT ImplTableEntryGetType(TableStruct* table, UINT index, short& vt);
GX_API HRESULT ImplTableEntryGetValue(TableStruct* table, UINT index, VARIANT& out);
GX_API HRESULT ImplTableEntryPutValue(TableStruct* table, UINT index, const VARIANT& value);

// ---- name aliases ------------------------------------------------------------------------------------
// Pairs of NUL-terminated names (public, internal) in RCDATA `resourceId` of `module`, ended by an
// empty name. AliasToInternal writes the internal name of `name` (or the name itself) into
// `internal` (128 bytes): 1, or 0 when the resource is missing; id 0 keeps the name.
GX_API BOOL AliasToInternal(HINSTANCE module, const OLECHAR* name, char* internal, UINT resourceId);
// The public name of an internal one (or the name itself); null when the resource is missing.
GX_API BSTR InternalToAlias(HINSTANCE module, const char* internal, UINT resourceId);

} // extern "C"
