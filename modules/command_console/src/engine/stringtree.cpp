// The item tree of a typed line and the option-word table.
#include "stringtree.h"

#include <mbstring.h>
#include <windows.h>

#include <cstring>

namespace {

// A group nested deeper than this ends the parse there, as a malformed item does: a pasted line of
// many '(' cannot exhaust the stack.
constexpr int kMaxTreeDepth = 256;

// The cast keeps bytes from 0x80 up from turning into negative values where char is signed.
bool TreeIsSpace(char c) {
    return _ismbcspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

CStringTree::CStringTree() = default;

CStringTree::CStringTree(const CStringTree& other) {
    *this = other;
}

CStringTree& CStringTree::operator=(const CStringTree& other) {
    // Copying an array onto itself is not allowed by CArray::Copy, so self-assignment must leave
    // here.
    if (this == &other) return *this;
    other.CopySeparatorsTo(*this);
    m_prefix = other.m_prefix;
    m_text = other.m_text;
    // Copies element by element through this same operator, so the whole subtree is duplicated and
    // shares no items with the source.
    m_children.Copy(other.m_children);
    return *this;
}

CStringTree::~CStringTree() = default;

void CStringTree::InitListSeparator() {
    // Four bytes hold the longest list separator Windows allows, three characters and the
    // terminator. On failure the separator stays as it was.
    char buffer[4] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, buffer, 4) > 0) m_listSeparator = buffer[0];
}

void CStringTree::CopySeparatorsTo(CStringTree& other) const {
    other.m_listSeparator = m_listSeparator;
    other.m_absoluteMark = m_absoluteMark;
    other.m_relativeMark = m_relativeMark;
    other.m_polarMark = m_polarMark;
    other.m_listOpen = m_listOpen;
    other.m_listClose = m_listClose;
}

int CStringTree::Parse(const char* text, char* mark) {
    if (!text) {
        m_prefix = 0;
        m_text.Empty();
        m_children.RemoveAll();
        return 0;
    }
    bool stop = false;
    return ParseAt(text, static_cast<int>(std::strlen(text)), mark, 0, &stop);
}

// Reads the text up to a separator, mark or parenthesis, then parses each list item as a child.
// For "CmdLine(10,20)" the text ends at 7; the children "10" and "20" take 2 characters and a
// terminator each, so the result is 7 + 6 = 13, the index of the closing parenthesis.
int CStringTree::ParseAt(const char* t, int n, char* mark, int depth, bool* stop) {
    m_prefix = 0;
    m_text.Empty();
    m_children.RemoveAll();
    if (*stop) return 0;
    if (depth > kMaxTreeDepth) {
        *stop = true;
        return 0;
    }

    auto isMark = [&](char c) { return c == m_absoluteMark || c == m_relativeMark || c == m_polarMark; };
    int i = 0;
    while (i < n && TreeIsSpace(t[i])) ++i;
    if (i < n && t[i] == '"') {
        // Separators inside the quotes do not end the item; the quotes stay in its text.
        ++i;
        while (i < n && t[i] != '"') ++i;
    } else if (i < n && isMark(t[i])) {
        // The mark also stays in the slice taken below, and the trims there remove it from the
        // text.
        m_prefix = t[i];
        ++i;
    }
    while (i < n && t[i] != m_listOpen && t[i] != m_listSeparator && !isMark(t[i]) && t[i] != m_listClose) ++i;
    // An item needs at least one character and something that ends it: plain "10" gives 0, while
    // "10)" gives 2. This is why a line is parsed inside parentheses.
    if (i < 1 || i >= n) return 0;

    m_text = CString(t, i);
    m_text.Trim();
    // Outer spaces go first so that a leading mark is really at the front, and the last trim
    // removes spaces behind it: " @ 10" becomes "10".
    m_text.TrimLeft(m_absoluteMark);
    m_text.TrimLeft(m_relativeMark);
    m_text.TrimLeft(m_polarMark);
    m_text.TrimLeft();

    int consumed = 0;
    if (t[i] == m_listOpen) {
        // One object serves for every item of the list: ParseAt clears it at the start and Add
        // stores a copy.
        CStringTree child;
        CopySeparatorsTo(child);
        int position = i + 1;
        char previous = 0;
        for (;;) {
            char received = 0;
            const int b = position < n ? child.ParseAt(t + position, n - position, &received, depth + 1, stop) : 0;
            if (b <= 0) break;
            // A mark that ends one item belongs to the next. In "(10<45)" the first item stops at
            // '<', which is skipped, and "45" then receives it as its prefix.
            if (!child.m_prefix) child.m_prefix = previous;
            m_children.Add(child);
            // Tested after the Add, so the outer levels keep what was parsed before the nesting
            // limit was reached.
            if (*stop) break;
            position += b + 1;
            consumed += b + 1;
            previous = received;
            if (position >= n || t[position] == m_listClose) break;
        }
    } else if (mark && isMark(t[i])) {
        *mark = t[i];
    }
    return i + consumed;
}

// Items are joined by the list separator even where a mark parted them: "CmdLine(10<45)" comes
// back as "CmdLine(10,45)".
CString CStringTree::Rebuild() const {
    CString out = m_text;
    if (m_children.GetSize() > 0) {
        out += m_listOpen;
        for (INT_PTR k = 0; k < m_children.GetSize(); ++k) {
            if (k) out += m_listSeparator;
            out += m_children[k].Rebuild();
        }
        out += m_listClose;
    }
    return out;
}

// ---- CKeywordTable ------------------------------------------------------------------------------
namespace {

// The index of a word, kept in the map as the object pointer's value.
CObject* KeywordIndexObject(int index) {
    return reinterpret_cast<CObject*>(static_cast<INT_PTR>(index));
}

int KeywordIndexOf(CObject* object) {
    return static_cast<int>(reinterpret_cast<INT_PTR>(object));
}

} // namespace

// The capitals and digits of the cleaned word form its abbreviation. "Exit" takes E; "Extend" then
// finds E taken, tries its prefixes and gets EX. If every prefix is taken, the word is still found
// by its full forms.
int CKeywordTable::Add(const char* word) {
    const CString w = word ? word : "";
    CString c;
    for (int k = 0; k < w.GetLength(); ++k) {
        const char ch = w[k];
        if (ch != ' ' && ch != '.' && ch != ',' && ch != '/') c += ch;
    }
    // Stored before the abbreviation is settled, so GetAt returns the cleaned word in the case it
    // was added with.
    const int index = static_cast<int>(m_words.Add(c));

    CString abbreviation;
    for (int k = 0; k < c.GetLength(); ++k) {
        const unsigned char ch = static_cast<unsigned char>(c[k]);
        if (_ismbcupper(ch) || _ismbcdigit(ch)) abbreviation += c[k];
    }
    CObject* found = nullptr;
    if (!m_keys.Lookup(abbreviation, found)) {
        m_keys.SetAt(abbreviation, KeywordIndexObject(index));
    } else {
        // Taken: the shortest prefix of the word that is no key yet becomes the abbreviation, and
        // the word keeps it in upper case before its lower-cased rest.
        CString lower = c;
        lower.MakeLower();
        for (int length = 1; length <= lower.GetLength(); ++length) {
            CString prefix = lower.Left(length);
            prefix.MakeUpper();
            if (!m_keys.Lookup(prefix, found)) {
                m_keys.SetAt(prefix, KeywordIndexObject(index));
                c = prefix + lower.Mid(length);
                break;
            }
        }
    }
    CString upper = c;
    upper.MakeUpper();
    // SetAt replaces an existing key, so a later word with the same full form takes it over.
    m_keys.SetAt(upper, KeywordIndexObject(index));
    m_keys.SetAt(w, KeywordIndexObject(index));
    return index;
}

int CKeywordTable::GetCount() const {
    return static_cast<int>(m_words.GetSize());
}

// The returned pointer belongs to the table and must not be used after the table is changed.
const char* CKeywordTable::GetAt(int index) const {
    if (index < 0 || index >= m_words.GetSize()) return nullptr;
    return m_words[index];
}

// The exact text is tried before its upper-case form, so a word is found as it was added,
// punctuation included. Null counts as empty text, and -1 means no match.
int CKeywordTable::Find(const char* text) const {
    const CString key = text ? text : "";
    CObject* found = nullptr;
    if (m_keys.Lookup(key, found)) return KeywordIndexOf(found);
    CString upper = key;
    upper.MakeUpper();
    if (m_keys.Lookup(upper, found)) return KeywordIndexOf(found);
    return -1;
}

void CKeywordTable::CopyFrom(const CKeywordTable& other) {
    // The source must be a different table, as this would empty it. Starting from no words also
    // keeps the copied indexes valid.
    RemoveAll();
    m_words.Append(other.m_words);
    POSITION position = other.m_keys.GetStartPosition();
    while (position) {
        CString key;
        CObject* value = nullptr;
        other.m_keys.GetNextAssoc(position, key, value);
        m_keys.SetAt(key, value);
    }
}

void CKeywordTable::RemoveAll() {
    m_words.RemoveAll();
    m_keys.RemoveAll();
}
