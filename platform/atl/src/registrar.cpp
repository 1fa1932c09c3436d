// The registrar: scripts of keys and values (REGISTRY resources) that register and unregister a class.
//   HKCR { NoRemove CLSID { ForceRemove {clsid} = s 'Name' { InprocServer32 = s '%MODULE%'
//          { val ThreadingModel = s 'Both' } } } }
// A script is parsed whole before anything is written: a script that does not parse writes nothing.
#include "atlbase.h"

#include <cctype>
#include <memory>

namespace gx::atl {

namespace {

// Turns registrar scripts into registry changes. ExpandRegistrarScript first replaces the %NAME%
// marks; RunRegistrarScript does not do this itself, so callers expand before running. Parser then
// builds a tree of Root, Key and Value in memory, which Register or Unregister walks from each
// root down. The flag on a key decides what happens to an existing key and what unregistering
// removes.
enum class Flag { None, NoRemove, ForceRemove, Delete };

struct Value {
    char kind = 0; // 's', 'd', 'b'; 0: none
    std::string text;
};

// `value` is the key's default value, `vals` its named values and `keys` its subkeys, each list in
// script order.
struct Key {
    Flag flag = Flag::None;
    std::string name;
    Value value;
    std::vector<std::pair<std::string, Value>> vals;
    std::vector<Key> keys;
};

struct Root {
    HKEY root;
    std::vector<Key> keys;
};

// A recursive descent parser whose methods share m_pos and move it forward. A false from a parsing
// step ends the whole parse. The text is viewed, not copied, so it must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view s) : m_s(s) {}

    bool Script(std::vector<Root>& roots) {
        for (;;) {
            Skip();
            // Success means the text ends between roots; a blank script therefore parses to no
            // roots.
            if (m_pos >= m_s.size()) return true;
            std::string name;
            if (!Token(name)) return false;
            Root r{RootOf(name), {}};
            if (!r.root || !Expect('{') || !Keys(r.keys)) return false;
            roots.push_back(std::move(r));
        }
    }

private:
    static HKEY RootOf(const std::string& n) {
        auto is = [&](const char* a, const char* b) {
            return lstrcmpiA(n.c_str(), a) == 0 || lstrcmpiA(n.c_str(), b) == 0;
        };
        if (is("HKCR", "HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (is("HKCU", "HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        if (is("HKLM", "HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        if (is("HKU", "HKEY_USERS")) return HKEY_USERS;
        return nullptr;
    }
    void Skip() {
        while (m_pos < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_pos])))
            ++m_pos;
    }
    // A brace stands alone (followed by a blank, another brace or the end); "{6F1D...}" is a name.
    bool IsBrace(size_t pos) const {
        if (pos >= m_s.size() || (m_s[pos] != '{' && m_s[pos] != '}')) return false;
        const size_t next = pos + 1;
        return next >= m_s.size() || std::isspace(static_cast<unsigned char>(m_s[next])) ||
               m_s[next] == '{' || m_s[next] == '}';
    }
    // Blanks are skipped even when the answer is false, which costs nothing because Token skips
    // them too.
    bool Peek(char c) {
        Skip();
        if (m_pos >= m_s.size() || m_s[m_pos] != c) return false;
        return c == '=' || IsBrace(m_pos);
    }
    // Moves past the character on a match only, so callers can also use it to test for an optional
    // part.
    bool Expect(char c) {
        if (!Peek(c)) return false;
        ++m_pos;
        return true;
    }
    // A word, or a quoted text with '' for a quote.
    bool Token(std::string& out) {
        Skip();
        out.clear();
        if (m_pos >= m_s.size()) return false;
        if (m_s[m_pos] == '\'') {
            for (++m_pos; m_pos < m_s.size(); ++m_pos) {
                if (m_s[m_pos] == '\'') {
                    // A doubled quote adds one quote and goes on: 'It''s' yields It's. A single
                    // one ends the text, and a text that is never closed fails.
                    if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == '\'') {
                        out += '\'';
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    return true;
                }
                out += m_s[m_pos];
            }
            return false;
        }
        // Braces are tested only where a word starts, so the '}' ending "{6F1D...}" stays in the
        // name. For the same reason a structural brace needs a blank before it when it follows an
        // unquoted word.
        if (IsBrace(m_pos)) return false;
        while (m_pos < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[m_pos])) &&
               m_s[m_pos] != '=')
            out += m_s[m_pos++];
        return !out.empty();
    }
    bool ParseValue(Value& v) {
        std::string kind;
        if (!Token(kind) || kind.size() != 1) return false;
        v.kind = char(std::tolower(static_cast<unsigned char>(kind[0])));
        if (v.kind != 's' && v.kind != 'd' && v.kind != 'b') return false;
        return Token(v.text);
    }
    // Keys up to the closing '}'.
    bool Keys(std::vector<Key>& keys) {
        for (;;) {
            if (Expect('}')) return true;
            Key k;
            if (!OneKey(k)) return false;
            keys.push_back(std::move(k));
        }
    }
    // [NoRemove|ForceRemove|Delete] name [= value] [{ val name = value ... keys ... }]
    bool OneKey(Key& k) {
        std::string word;
        if (!Token(word)) return false;
        if (lstrcmpiA(word.c_str(), "NoRemove") == 0)
            k.flag = Flag::NoRemove;
        else if (lstrcmpiA(word.c_str(), "ForceRemove") == 0)
            k.flag = Flag::ForceRemove;
        else if (lstrcmpiA(word.c_str(), "Delete") == 0)
            k.flag = Flag::Delete;
        // After a flag the next token is the name. Quotes are already gone by now, so even a
        // quoted 'Delete' counts as the flag; a key of that name needs a flag before it.
        if (k.flag != Flag::None && !Token(word)) return false;
        k.name = word;
        if (Expect('=') && !ParseValue(k.value)) return false;
        if (!Expect('{')) return true;
        for (;;) {
            if (Expect('}')) return true;
            // Reading ahead one token tells a `val` from a subkey. For a subkey the position goes
            // back, so that OneKey reads the word again as its flag or name.
            const size_t save = m_pos;
            std::string w;
            if (!Token(w)) return false;
            if (lstrcmpiA(w.c_str(), "val") == 0) {
                std::string name;
                Value v;
                if (!Token(name) || !Expect('=') || !ParseValue(v)) return false;
                k.vals.emplace_back(name, v);
                continue;
            }
            m_pos = save;
            Key sub;
            if (!OneKey(sub)) return false;
            k.keys.push_back(std::move(sub));
        }
    }

    std::string_view m_s;
    size_t m_pos = 0;
};

// A null name writes the key's default value.
LONG SetValue(HKEY key, const char* name, const Value& v) {
    if (v.kind == 's')
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                              DWORD(v.text.size() + 1));
    if (v.kind == 'd') {
        // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, while "010" gives
        // 8.
        const DWORD d = DWORD(std::strtoul(v.text.c_str(), nullptr, 0));
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4);
    }
    std::string bytes;
    // Two hex digits make one byte: "01FF" gives 01 and FF. A last digit without a partner is not
    // used.
    for (size_t i = 0; i + 1 < v.text.size(); i += 2)
        bytes += char(std::strtoul(v.text.substr(i, 2).c_str(), nullptr, 16));
    return RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                          DWORD(bytes.size()));
}

// Subkeys go first because RegDeleteKeyA refuses a key that still has some. A key that cannot be
// opened, such as a missing one, is passed over.
void DeleteTree(HKEY parent, const std::string& name) {
    HKEY k;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    char sub[512];
    while (RegEnumKeyA(k, 0, sub, sizeof sub) == ERROR_SUCCESS)
        DeleteTree(k, sub);
    RegCloseKey(k);
    RegDeleteKeyA(parent, name.c_str());
}

// Writes the key, its values, then its subkeys, and returns the first error. What was written
// before the error stays.
LONG Register(HKEY parent, const Key& k) {
    if (k.flag == Flag::Delete) {
        DeleteTree(parent, k.name);
        return ERROR_SUCCESS;
    }
    // ForceRemove starts from an empty key. Otherwise RegCreateKeyA opens an existing key and
    // values the script does not name survive.
    if (k.flag == Flag::ForceRemove) DeleteTree(parent, k.name);
    HKEY key;
    LONG e = RegCreateKeyA(parent, k.name.c_str(), &key);
    if (e != ERROR_SUCCESS) return e;
    if (k.value.kind) e = SetValue(key, nullptr, k.value);
    // After an error the loops do no more work but still run out, so that the key is closed below.
    for (const auto& [name, v] : k.vals)
        if (e == ERROR_SUCCESS) e = SetValue(key, name.c_str(), v);
    for (const Key& sub : k.keys)
        if (e == ERROR_SUCCESS) e = Register(key, sub);
    RegCloseKey(key);
    return e;
}

void Unregister(HKEY parent, const Key& k) {
    // Delete acts while registering only (the key goes so that it is made afresh): unregistering
    // leaves it.
    if (k.flag == Flag::Delete) return;
    // Without NoRemove the whole subtree goes, even subkeys the script does not name. Shared keys
    // such as CLSID therefore need NoRemove, which keeps the key and removes just what the script
    // lists beneath it.
    if (k.flag != Flag::NoRemove) {
        DeleteTree(parent, k.name);
        return;
    }
    HKEY key;
    if (RegOpenKeyExA(parent, k.name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    for (const auto& [name, v] : k.vals)
        RegDeleteValueA(key, name.c_str());
    for (const Key& sub : k.keys)
        Unregister(key, sub);
    RegCloseKey(key);
}

} // namespace

bool ExpandRegistrarScript(std::string_view script,
                           const std::vector<std::pair<std::string, std::string>>& map, std::string& out) {
    out.clear();
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '%') {
            out += script[i];
            continue;
        }
        const size_t end = script.find('%', i + 1);
        if (end == std::string_view::npos) return false;
        // For "%MODULE%" at i = 0, end is 7 and the name is the 6 characters between. For "%%" the
        // name is empty and one '%' is written.
        const std::string_view name = script.substr(i + 1, end - i - 1);
        if (name.empty()) {
            out += '%';
        } else {
            auto it = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == name; });
            if (it == map.end()) return false;
            // The inserted text is not scanned again, so a '%' inside a module path stays as it
            // is.
            out += it->second;
        }
        // Moves to the closing '%'; the loop's own step then passes it.
        i = end;
    }
    return true;
}

HRESULT RunRegistrarScript(std::string_view script, bool bRegister) {
    std::vector<Root> roots;
    if (!Parser(script).Script(roots)) return DISP_E_EXCEPTION;
    for (const Root& r : roots)
        for (const Key& k : r.keys) {
            if (bRegister) {
                const LONG e = Register(r.root, k);
                // Packs the Win32 error into an HRESULT: error 5 becomes 0x80070005. Later keys
                // are not tried.
                if (e != ERROR_SUCCESS) return HRESULT(0x80070000u | (uint32_t(e) & 0xFFFF));
            } else {
                // Unregister reports nothing, so a script that parses always ends in S_OK here.
                Unregister(r.root, k);
            }
        }
    return S_OK;
}

} // namespace gx::atl
