// CUniqStringByString: gives each name a unique short name: the name itself when it is short
// enough and not yet handed out, else the next name of a numbered pattern.
#pragma once

#include <afxcoll.h>

class CUniqStringByString : public CMapStringToString {
public:
    // `limit`: the longest name kept as it is; `pattern`: a printf pattern with one integer.
    CUniqStringByString(int limit, const char* pattern);
    virtual ~CUniqStringByString();

    // The unique name of `name` (the same for the same name while the generator lives).
    const CString& GetUniqueName(const char* name);
    // The same, for a name the caller knows the file cannot hold however short it is: such a name is
    // given a generated one (the same one each time it is asked for).
    const CString& GetUniqueName(const char* name, bool fits);
    // True when some name already maps to exactly this unique name.
    BOOL ContainsName(const char* unique) const;
    // The pattern formatted with the counter; the counter then goes up by one.
    CString NextName();
    void SetName(const char* name, const char* unique);
    // Forgets a name and the unique name it had, which a later name may then take.
    void RemoveName(const char* name);

private:
    int m_limit;
    CString m_pattern;
    int m_counter = 0;
    // The unique names handed out, for ContainsName.
    CMapStringToPtr m_used;
};
