// Reading and writing the tools palette's settings. Through the INI file, only the template sections
// and panel keys the file holds are read (in position order), so a count of any size costs what the
// file holds; through the settings object positions are asked for one by one, up to a bound.
#include "palettesettings.h"

#include "resource.h"

#include <coredb.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace taskdeck {

constexpr char kSection[] = "ToolPal_Templates";
constexpr char kTemplateSection[] = "TP_Template";

std::string IniFile() {
    char path[4096] = "";
    AppGetINIFileName(AppGetCurrentApp(), path, sizeof path);
    return path;
}

// A value through the object or the INI file into the buffer, always terminated; the length read.
size_t ReadValue(IHostSettings* settings, const std::string& ini, const char* section, const char* key,
                 const char* defaultValue, char (&buffer)[kSettingBufferSize]) {
    if (settings) {
        const char* text = settings->ReadString(section, key, defaultValue);
        if (!text) text = "";
        const size_t n = strnlen(text, kSettingBufferSize - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        return n;
    }
    buffer[0] = '\0';
    dbGetPrivateProfileString(section, key, defaultValue, buffer, kSettingBufferSize, ini.c_str());
    buffer[kSettingBufferSize - 1] = '\0';
    // The text's length: a value holding a NUL byte ends there.
    return std::strlen(buffer);
}

// A decimal number as the C library reads one (blanks, sign, digits), held within int's range.
long long Decimal(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<long long>(v * 10 + (*text - '0'), 1LL << 40);
    v = negative ? -v : v;
    return std::clamp<long long>(v, INT_MIN, INT_MAX);
}

// The position a name gives after the prefix (compared without case), when the rest is the decimal
// form "%d" writes and lies below the limit; -1 otherwise.
int PositionOf(const char* name, const char* prefix, int limit) {
    const size_t p = std::strlen(prefix);
    for (size_t i = 0; i < p; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return -1;
    const char* digits = name + p;
    const size_t n = std::strlen(digits);
    if (n == 0 || n > 10 || (n > 1 && digits[0] == '0')) return -1;
    long long v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return -1;
        v = v * 10 + (digits[i] - '0');
    }
    return v < limit ? int(v) : -1;
}

// The names the INI file lists (sections for a null section, else the section's keys).
std::vector<std::string> ListNames(const std::string& ini, const char* section) {
    std::vector<char> buffer(4096);
    DWORD n = 0;
    for (;;) {
        n = dbGetPrivateProfileString(section, nullptr, "", buffer.data(), DWORD(buffer.size()), ini.c_str());
        if (n + 2 < buffer.size() || buffer.size() >= (size_t(1) << 30)) break;
        buffer.resize(buffer.size() * 4);
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < n && buffer[i];) {
        const size_t len = strnlen(buffer.data() + i, n - i);
        names.emplace_back(buffer.data() + i, len);
        i += len + 1;
    }
    return names;
}

// Positions below the limit: those the file's names give, in order; through the object every one up
// to the bound.
std::vector<int> Positions(IHostSettings* settings, const std::string& ini, const char* section, const char* prefix,
                           int limit) {
    std::vector<int> out;
    if (limit <= 0) return out;
    if (settings) {
        for (int i = 0; i < std::min(limit, kSettingsObjectPositions); ++i) out.push_back(i);
        return out;
    }
    for (const std::string& name : ListNames(ini, section)) {
        const int p = PositionOf(name.c_str(), prefix, limit);
        if (p >= 0) out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Writes a value; false when the INI file did not take it (the object answers nothing).
bool WriteValue(IHostSettings* settings, const std::string& ini, const char* section, const char* key,
                const char* value) {
    if (settings) {
        settings->WriteString(section, key, value);
        return true;
    }
    // A value the file would read back otherwise (blanks at an end, quotes around it) goes in quotes.
    const size_t n = std::strlen(value);
    const bool blankEnd = n && (value[0] == ' ' || value[0] == '\t' || value[n - 1] == ' ' || value[n - 1] == '\t');
    const bool quoted = n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0];
    if (blankEnd || quoted) {
        const std::string q = "\"" + std::string(value) + "\"";
        return dbWritePrivateProfileString(section, key, q.c_str(), ini.c_str()) != FALSE;
    }
    return dbWritePrivateProfileString(section, key, value, ini.c_str()) != FALSE;
}

bool WriteNumber(IHostSettings* settings, const std::string& ini, const char* section, const char* key, long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", value);
    return WriteValue(settings, ini, section, key, text);
}

bool HoldsLineEnd(const CString& text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

struct DefaultPanel {
    int string;
    LONG state;
};

} // namespace taskdeck

void CPaletteSettings::LoadPaletteSettings(IHostSettings* settings) {
    using namespace taskdeck;
    const std::string ini = settings ? std::string() : IniFile();
    char value[kSettingBufferSize];
    if (ReadValue(settings, ini, kSection, "TemplatesCount", "0", value) > 0) {
        m_templates.clear();
        const int count = int(std::max<long long>(Decimal(value), 0));
        for (const int i : Positions(settings, ini, nullptr, "TP_Template-", count)) {
            char section[64];
            std::snprintf(section, sizeof section, "%s-%d", kTemplateSection, i);
            CPanelTemplate t;
            ReadValue(settings, ini, section, "Name", "", value);
            t.m_name = value;
            ReadValue(settings, ini, section, "Count", "0", value);
            const int panels = int(std::max<long long>(Decimal(value), 0));
            for (const int j : Positions(settings, ini, section, "", panels)) {
                char key[32];
                std::snprintf(key, sizeof key, "%d", j);
                if (ReadValue(settings, ini, section, key, "", value) == 0) continue;
                const CString name = value;
                std::snprintf(key, sizeof key, "State%d", j);
                ReadValue(settings, ini, section, key, "-1", value);
                LONG state = LONG(Decimal(value));
                if (state < 0) state = j == 0 ? 1 : 0;
                t.AddPanel(name, state);
            }
            if (!t.m_panels.empty()) m_templates.push_back(std::move(t));
        }
    }
    ReadValue(settings, ini, kSection, "Current", "", value);
    m_current = value;
    if (m_current.IsEmpty() && !m_templates.empty()) m_current = m_templates.front().m_name;
    ReadValue(settings, ini, kSection, "Mode", "0", value);
    const long long mode = Decimal(value);
    m_mode = mode >= 0 && mode <= 2 ? int(mode) : 0;
    ReadValue(settings, ini, kSection, "Thene", "2", value);
    const long long theme = Decimal(value);
    m_theme = theme >= 0 && theme <= 12 ? int(theme) : 2;
    if (m_templates.empty()) {
        CreateDefaultTemplates();
        if (!m_templates.empty()) m_current = m_templates.front().m_name;
    }
}

bool CPaletteSettings::SavePaletteSettings(IHostSettings* settings, std::string* why) const {
    using namespace taskdeck;
    auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // A line end would end the value in the file: such a name is refused before anything is written.
    for (const CPanelTemplate& t : m_templates) {
        if (HoldsLineEnd(t.m_name))
            return refuse("the template name \"" + std::string(t.m_name) + "\" holds a line end");
        for (const CString& panel : t.m_panels)
            if (HoldsLineEnd(panel)) return refuse("the panel \"" + std::string(panel) + "\" holds a line end");
    }
    if (HoldsLineEnd(m_current))
        return refuse("the template name \"" + std::string(m_current) + "\" holds a line end");
    const std::string ini = settings ? std::string() : IniFile();
    bool written = WriteNumber(settings, ini, kSection, "TemplatesCount", long(m_templates.size()));
    for (size_t i = 0; i < m_templates.size() && written; ++i) {
        const CPanelTemplate& t = m_templates[i];
        char section[64];
        std::snprintf(section, sizeof section, "%s-%d", kTemplateSection, int(i));
        written = WriteValue(settings, ini, section, "Name", t.m_name) &&
                  WriteNumber(settings, ini, section, "Count", long(t.m_panels.size()));
        for (size_t j = 0; j < t.m_panels.size() && written; ++j) {
            char key[32];
            std::snprintf(key, sizeof key, "%d", int(j));
            written = WriteValue(settings, ini, section, key, t.m_panels[j]);
            std::snprintf(key, sizeof key, "State%d", int(j));
            written = written && WriteNumber(settings, ini, section, key, long(t.m_states[j]));
        }
    }
    written = written && WriteValue(settings, ini, kSection, "Current", m_current) &&
              WriteNumber(settings, ini, kSection, "Mode", m_mode) && WriteNumber(settings, ini, kSection, "Thene", m_theme);
    if (!written) return refuse("the settings file " + ini + " cannot be written");
    return true;
}

void CPaletteSettings::CreateDefaultTemplates() {
    using taskdeck::DefaultPanel;
    // Each template's name string, followed by its panels' strings and states.
    static const std::vector<std::pair<int, std::vector<DefaultPanel>>> kDefaults = {
        {32912, {{32913, 1}, {32914, 1}, {32915, 1}, {32916, 0}, {32917, 0}, {32918, 0}, {32919, 0}, {32920, 1},
                 {32921, 0}, {32922, 0}}},
        {32923, {{32924, 1}, {32925, 1}, {32926, 1}, {32927, 0}, {32928, 0}}},
        {32929, {{32930, 1}, {32931, 1}, {32932, 1}, {32933, 0}, {32934, 0}}},
        {32935, {{32936, 1}, {32937, 1}, {32938, 0}, {32939, 0}, {32940, 0}}},
    };
    m_templates.clear();
    for (const auto& [nameId, panels] : kDefaults) {
        CPanelTemplate t;
        t.m_name.LoadString(UINT(nameId));
        for (const DefaultPanel& p : panels) {
            CString name;
            name.LoadString(UINT(p.string));
            t.AddPanel(name, p.state);
        }
        m_templates.push_back(std::move(t));
    }
}
