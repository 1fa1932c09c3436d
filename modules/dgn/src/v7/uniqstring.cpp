#include "v7/uniqstring.h"

#include <cstdio>

CUniqStringByString::CUniqStringByString(int limit, const char* pattern) : m_limit(limit), m_pattern(pattern) {}

CUniqStringByString::~CUniqStringByString() = default;

const CString& CUniqStringByString::GetUniqueName(const char* name) {
    return GetUniqueName(name, true);
}

const CString& CUniqStringByString::GetUniqueName(const char* name, bool fits) {
    if (CPair* pair = PLookup(name)) return pair->value;
    CString candidate = fits && CString(name).GetLength() <= m_limit ? CString(name) : NextName();
    while (ContainsName(candidate))
        candidate = NextName();
    SetName(name, candidate);
    return PLookup(name)->value;
}

BOOL CUniqStringByString::ContainsName(const char* unique) const {
    void* unused = nullptr;
    return m_used.Lookup(unique, unused);
}

CString CUniqStringByString::NextName() {
    char text[64];
    std::snprintf(text, sizeof text, m_pattern.GetString(), m_counter++);
    return CString(text);
}

void CUniqStringByString::SetName(const char* name, const char* unique) {
    SetAt(name, unique);
    m_used.SetAt(unique, nullptr);
}

void CUniqStringByString::RemoveName(const char* name) {
    CString unique;
    if (!Lookup(name, unique)) return;
    RemoveKey(name);
    m_used.RemoveKey(unique);
}
