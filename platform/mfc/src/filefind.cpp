// CFileFind: the files of one folder whose names match a pattern with '?' and '*'.
#include <afx.h>
#include <gxwin.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

// Reads a whole folder at once and then walks the result. FindFile gathers and sorts the matching
// names, FindNextFile moves m_current along them, and the getters describe the match it stands on.
// Until the first FindNextFile, m_current is -1 and the getters answer empty or FALSE. Files added
// to the folder after FindFile are not seen.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

namespace {

char Fold(char c) {
    // The cast comes first because tolower takes no negative char values.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Whether the name matches the pattern, letters of either case alike. Linear in the common case: a
// '*' remembers where it stood, and a mismatch after it retries one character further on.
bool Matches(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // "*.c" against "a.b.c": the first '.' fits but 'b' is no 'c', so the '*' takes one
            // more character and matching restarts at 'b'.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

CFileFind::CFileFind() = default;

CFileFind::~CFileFind() {
    Close();
}

void CFileFind::Close() {
    m_matches.clear();
    m_folder.Empty();
    m_next = 0;
    m_current = -1;
}

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD) {
    Close();
    const std::string text = pstrName ? pstrName : "*.*";
    const size_t sep = gx::LastSeparator(text);
    // The separator stays on the folder, so GetFilePath can simply join it and the name.
    const std::string folder = sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
    std::string pattern = sep == std::string::npos ? text : text.substr(sep + 1);
    // "*.*" is every name, with or without a dot.
    if (pattern == "*.*") pattern = "*";
    m_folder = folder.c_str();
    std::error_code ec;
    const std::string native = folder.empty() ? std::string(".") : gx::ToNativePath(folder);
    // An unreadable folder sets the error code instead of throwing: the loop ends, and matches
    // found until then are kept.
    for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!Matches(pattern, name)) continue;
        // A separate code, so that an entry whose kind can't be read counts as a file and doesn't
        // end the loop.
        std::error_code kind;
        m_matches.emplace_back(CString(name.c_str()), it->is_directory(kind) ? TRUE : FALSE);
    }
    // The iterator's order is unspecified, so names are sorted by character value: "B" comes
    // before "a".
    std::sort(m_matches.begin(), m_matches.end(), [](const auto& a, const auto& b) {
        return std::string_view(a.first) < std::string_view(b.first);
    });
    if (m_matches.empty()) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    if (m_next >= static_cast<INT_PTR>(m_matches.size())) return FALSE;
    m_current = m_next++;
    // FALSE already comes with the last match, which is then current and still to be used: of two
    // matches, the first call gives TRUE and the second FALSE.
    return m_next < static_cast<INT_PTR>(m_matches.size()) ? TRUE : FALSE;
}

CString CFileFind::GetFileName() const {
    return m_current >= 0 ? m_matches[static_cast<size_t>(m_current)].first : CString();
}

CString CFileFind::GetFilePath() const {
    return m_current >= 0 ? m_folder + GetFileName() : CString();
}

CString CFileFind::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

BOOL CFileFind::IsDirectory() const {
    return m_current >= 0 ? m_matches[static_cast<size_t>(m_current)].second : FALSE;
}

BOOL CFileFind::IsDots() const {
    const CString name = GetFileName();
    return IsDirectory() && (name == "." || name == "..");
}
