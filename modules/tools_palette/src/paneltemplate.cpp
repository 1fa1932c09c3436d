// Templates, group infos and the texts of commands.
#include "paneltemplate.h"

#include <cstring>
#include <string>

// Looks up panels and templates by name and turns raw command and toolbar texts into what the
// palette shows. Both searches compare exactly and return the first match, so later duplicates
// cannot be reached by name. SplitCommandText cuts at the first line feed and passes the parts
// through CleanCommandPart.
int CPanelTemplate::FindPanel(const CString& name) const {
    for (size_t i = 0; i < m_panels.size(); ++i)
        if (m_panels[i] == name) return int(i);
    return -1;
}

int FindTemplate(const std::vector<CPanelTemplate>& templates, const CString& name) {
    for (size_t i = 0; i < templates.size(); ++i)
        if (templates[i].m_name == name) return int(i);
    return -1;
}

namespace taskdeck {

CString CleanCommandPart(const char* begin, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char c = begin[i];
        if (c == '\n' || c == '&') continue;
        out += c == '\t' ? ' ' : c;
    }
    return CString(out.c_str());
}

} // namespace taskdeck

void SplitCommandText(const char* text, CString& prompt, CString& shortText) {
    // Null counts as an empty text and gives two empty strings.
    if (!text) text = "";
    const size_t length = std::strlen(text);
    const char* feed = std::strchr(text, '\n');
    if (!feed) {
        prompt = shortText = taskdeck::CleanCommandPart(text, length);
        return;
    }
    prompt = taskdeck::CleanCommandPart(text, size_t(feed - text));
    // The feed itself belongs to neither part: "Open\nOpen file" has length 14 and its feed at 4,
    // leaving 14 - 4 - 1 = 9 characters.
    shortText = taskdeck::CleanCommandPart(feed + 1, length - size_t(feed - text) - 1);
}

CString CleanItemText(const CString& text) {
    std::string out;
    for (const char* p = text; *p && *p != '\t'; ++p)
        if (*p != '&') out += *p;
    return CString(out.c_str());
}
