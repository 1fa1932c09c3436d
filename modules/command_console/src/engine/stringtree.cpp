#include "stringtree.h"

CStringTree::CStringTree() = default;
CStringTree::CStringTree(const CStringTree& other) { *this = other; }
CStringTree& CStringTree::operator=(const CStringTree& other) {
    if (this == &other) return *this;
    other.CopySeparatorsTo(*this);
    m_prefix = other.m_prefix;
    m_text = other.m_text;
    m_children.Copy(other.m_children);
    return *this;
}
CStringTree::~CStringTree() = default;
void CStringTree::InitListSeparator() {}
void CStringTree::CopySeparatorsTo(CStringTree& other) const {
    other.m_listSeparator = m_listSeparator;
    other.m_absoluteMark = m_absoluteMark;
    other.m_relativeMark = m_relativeMark;
    other.m_polarMark = m_polarMark;
    other.m_listOpen = m_listOpen;
    other.m_listClose = m_listClose;
}
int CStringTree::Parse(const char*, char*) { return 0; }
CString CStringTree::Rebuild() const { return m_text; }
int CStringTree::ParseAt(const char*, int, char*, int) { return 0; }

int CKeywordTable::Add(const char*) { return -1; }
int CKeywordTable::GetCount() const { return 0; }
const char* CKeywordTable::GetAt(int) const { return nullptr; }
int CKeywordTable::Find(const char*) const { return -1; }
void CKeywordTable::CopyFrom(const CKeywordTable&) {}
void CKeywordTable::RemoveAll() {}
