// Run-time classes, CObject, the dump context, and the run-time classes of the collections.
#include <afx.h>

#include <cinttypes>

// ---- CDumpContext -------------------------------------------------------------------------------

CDumpContext::CDumpContext(FILE* file) : m_file(file) {}

// Writes to stderr when the context has no file, as the other operators do, and returns the
// context so that calls can be chained.
CDumpContext& CDumpContext::operator<<(LPCSTR text) {
    std::fputs(text ? text : "(null)", m_file ? m_file : stderr);
    return *this;
}

// Prints a dollar sign and unpadded upper-case hex: address 0x1a2b becomes $1A2B.
CDumpContext& CDumpContext::operator<<(const void* pointer) {
    std::fprintf(m_file ? m_file : stderr, "$%" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
    return *this;
}

CDumpContext& CDumpContext::operator<<(int value) {
    std::fprintf(m_file ? m_file : stderr, "%d", value);
    return *this;
}

CDumpContext& CDumpContext::operator<<(UINT value) {
    std::fprintf(m_file ? m_file : stderr, "%u", value);
    return *this;
}

// %g keeps six significant digits, so 0.5 prints as 0.5 and 1000000 as 1e+06.
CDumpContext& CDumpContext::operator<<(double value) {
    CString text;
    text.Format("%g", value);
    return *this << text.GetString();
}

void CDumpContext::Flush() {
    std::fflush(m_file ? m_file : stderr);
}

// ---- CRuntimeClass ------------------------------------------------------------------------------

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// Climbs the chain of base records and compares addresses, not names. A class counts as derived
// from itself, and a null pBaseClass gives FALSE because the loop ends before null is ever
// compared.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass) {
        if (c == pBaseClass) return TRUE;
    }
    return FALSE;
}

// ---- CObject ------------------------------------------------------------------------------------

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

// Derived classes override this to return their own record; IsKindOf, IsSerializable and Dump
// depend on that to see the object's real class.
CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

CObject::~CObject() = default;

// Serialization is not supported: an object writes and reads nothing unless its class says so.
void CObject::Serialize(CArchive&) {}

// A plain object has no invariant to check.
void CObject::AssertValid() const {}

// For a CMenu at 0x1a2b this writes "a CMenu at $1A2B" and a line end.
void CObject::Dump(CDumpContext& dc) const {
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

// 0xFFFF is the schema that marks a class as not serializable. CObject's own record carries it, so
// a plain object answers FALSE.
BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

// ---- the collections' run-time classes ----------------------------------------------------------

IMPLEMENT_DYNAMIC(CByteArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CMapStringToString, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
