// OLE automation basics: BSTR, VARIANT, one- and more-dimensional SAFEARRAY.
//
// A BSTR is a char16_t* with a 32-bit byte count before it and a 16-bit NUL after it. VARIANT keeps
// the Windows member names; its size is that of a 64-bit Windows build (24 bytes).
#pragma once

#include "wintypes.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* LPOLESTR;
typedef USHORT VARTYPE;
typedef short VARIANT_BOOL;
typedef double DATE;
typedef LONG SCODE;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

typedef union tagCY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
} CY;

typedef struct tagDEC {
    USHORT wReserved;
    BYTE scale;
    BYTE sign;
    ULONG Hi32;
    ULONGLONG Lo64;
} DECIMAL;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_FILETIME = 64, // a property type only: no VARIANT or array holds it
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_TYPEMASK = 0x0fff,
};

typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND, *LPSAFEARRAYBOUND;

// fFeatures
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY, *LPSAFEARRAY;

struct IUnknown;
struct IDispatch;
struct IRecordInfo;
struct tagVARIANT;

typedef struct tagVARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                struct tagVARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
                // VT_RECORD: the record and the description that copies and clears it. A VARIANT
                // of VT_RECORD owns its record (made with RecordCreate, freed with RecordDestroy);
                // by reference it owns nothing.
                struct {
                    PVOID pvRecord;
                    IRecordInfo* pRecInfo;
                } brecVal;
            };
        };
        DECIMAL decVal;
    };
} VARIANT, *LPVARIANT, VARIANTARG, *LPVARIANTARG;

static_assert(sizeof(VARIANT) == 24);

#define V_VT(X) ((X)->vt)
#define V_ISBYREF(X) (V_VT(X) & VT_BYREF)
#define V_ISARRAY(X) (V_VT(X) & VT_ARRAY)
#define V_I1(X) ((X)->cVal)
#define V_UI1(X) ((X)->bVal)
#define V_I2(X) ((X)->iVal)
#define V_UI2(X) ((X)->uiVal)
#define V_I4(X) ((X)->lVal)
#define V_UI4(X) ((X)->ulVal)
#define V_I8(X) ((X)->llVal)
#define V_UI8(X) ((X)->ullVal)
#define V_INT(X) ((X)->intVal)
#define V_UINT(X) ((X)->uintVal)
#define V_R4(X) ((X)->fltVal)
#define V_R8(X) ((X)->dblVal)
#define V_CY(X) ((X)->cyVal)
#define V_DATE(X) ((X)->date)
#define V_BSTR(X) ((X)->bstrVal)
#define V_BOOL(X) ((X)->boolVal)
#define V_ERROR(X) ((X)->scode)
#define V_UNKNOWN(X) ((X)->punkVal)
#define V_DISPATCH(X) ((X)->pdispVal)
#define V_ARRAY(X) ((X)->parray)
#define V_BYREF(X) ((X)->byref)
#define V_VARIANTREF(X) ((X)->pvarVal)

// Flags of VariantChangeType. VARIANT_ALPHABOOL (and VARIANT_LOCALBOOL, the locale being en-US)
// turn a VT_BOOL into the text "True" or "False" rather than "-1" or "0".
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02
#define VARIANT_NOUSEROVERRIDE 0x04
#define VARIANT_LOCALBOOL 0x10

#define VARCMP_LT 0
#define VARCMP_EQ 1
#define VARCMP_GT 2
#define VARCMP_NULL 3
#ifndef NORM_IGNORECASE
#define NORM_IGNORECASE 0x00000001
#endif

extern "C" {

// ---- BSTR ---------------------------------------------------------------------------------------
GX_API BSTR SysAllocString(const OLECHAR* text);
GX_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
GX_API BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length);
GX_API INT SysReAllocString(BSTR* target, const OLECHAR* text);
GX_API void SysFreeString(BSTR text);
GX_API UINT SysStringLen(BSTR text);
GX_API UINT SysStringByteLen(BSTR text);
// Compares two texts: VARCMP_LT, VARCMP_EQ or VARCMP_GT. A null BSTR is an empty text. With locale
// 0 the UTF-16 units are compared; with any other locale the en-US rules apply: letters first
// compare without case (Latin-1 letters folded), then a lower-case letter sorts before its
// upper-case form, then the units decide. NORM_IGNORECASE drops the case steps.
GX_API HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);

// ---- VARIANT ------------------------------------------------------------------------------------
GX_API void VariantInit(VARIANTARG* v);
GX_API HRESULT VariantClear(VARIANTARG* v);
GX_API HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src);
GX_API HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src);
GX_API HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags, VARTYPE vt);

// ---- SAFEARRAY ----------------------------------------------------------------------------------
GX_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
GX_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// As SafeArrayCreate; for VT_RECORD `extra` is the IRecordInfo of the elements (the array keeps a
// reference; its elements are copied and cleared through it), for other types it is ignored.
GX_API SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds, PVOID extra);
// The record description of an array of records, with a reference; E_INVALIDARG for other arrays.
GX_API HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info);
GX_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
GX_API HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** dst);
GX_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
GX_API UINT SafeArrayGetDim(SAFEARRAY* array);
GX_API UINT SafeArrayGetElemsize(SAFEARRAY* array);
GX_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
GX_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
GX_API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
GX_API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
GX_API HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element);
GX_API HRESULT SafeArrayLock(SAFEARRAY* array);
GX_API HRESULT SafeArrayUnlock(SAFEARRAY* array);
GX_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
GX_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
GX_API HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound);

} // extern "C"

#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000AL)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000DL)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000FL)

// IDispatch and the COM types that VARIANTs refer to.
#include "oaidl.h"
