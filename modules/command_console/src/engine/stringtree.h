// The command line's item tree and the table of option words with their abbreviations.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

// One item of a parsed line: its coordinate mark, its text and the items of a parenthesised list
// that follows the text. A line is parsed as "CmdLine(<line>)": the line's items are the root's
// children.
class CStringTree {
public:
    CStringTree();
    CStringTree(const CStringTree& other);
    CStringTree& operator=(const CStringTree& other);
    virtual ~CStringTree();

    // Takes the first character of the locale's list separator (LOCALE_SLIST) when it can be read.
    void InitListSeparator();
    void CopySeparatorsTo(CStringTree& other) const;
    // Parses one item from the start of `text`; answers the characters consumed up to the
    // terminating character (0 when nothing could be parsed). `mark`, when given, receives a
    // coordinate mark that terminated the item.
    int Parse(const char* text, char* mark = nullptr);
    // The item's text followed by its children's rebuilt texts in parentheses, joined by the list
    // separator; prefix marks are left out.
    CString Rebuild() const;

    char m_prefix = 0;
    CString m_text;
    CArray<CStringTree, const CStringTree&> m_children;
    char m_listSeparator = ',';
    char m_absoluteMark = '#';
    char m_relativeMark = '@';
    char m_polarMark = '<';
    char m_listOpen = '(';
    char m_listClose = ')';

private:
    // `stop` is set when a group nests too deep: the whole parse ends there.
    int ParseAt(const char* text, int length, char* mark, int depth, bool* stop);
};

// Option words with unique abbreviations: each word is found by its abbreviation, its cleaned
// upper-case form or the word as added.
class CKeywordTable {
public:
    int Add(const char* word);
    int GetCount() const;
    const char* GetAt(int index) const;
    int Find(const char* text) const;
    void CopyFrom(const CKeywordTable& other);
    void RemoveAll();

private:
    CStringArray m_words;
    CMapStringToOb m_keys;
};
