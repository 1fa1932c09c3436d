// The tools palette's settings: its templates, the current template, the display mode and the theme,
// read from and written to the host INI file's section "ToolPal_Templates" and one section
// "TP_Template-<n>" per template, or the same keys through the host's settings object.
#pragma once

#include "paneltemplate.h"

#include <hostsettings.h>

#include <string>
#include <vector>

// Values are read through a buffer of this many characters; a longer value is cut and terminated.
inline constexpr int kSettingBufferSize = 1024;

class CPaletteSettings {
public:
    int m_mode = 0;  // 0 icons only, 1 icons and tips, 2 icons and full prompts
    int m_theme = 2; // the task panel's theme
    std::vector<CPanelTemplate> m_templates;
    CString m_current;

    // Reads the settings through the object, or the host INI file without one. A count that is
    // missing leaves the templates as they are; a template without panels is dropped; with no
    // template left the defaults are made and the first is current.
    void LoadPaletteSettings(IHostSettings* settings);
    // Writes every template's section, the count, the current name, mode and theme. Sections beyond
    // the count stay as they are. False, with the reason in `why`, when a value could not be written;
    // a name that holds a line end (which no value of the file can hold) is refused before anything
    // is written, so the file keeps the settings it had.
    bool SavePaletteSettings(IHostSettings* settings, std::string* why = nullptr) const;
    // The four default templates (from the string resources of the current resource module).
    void CreateDefaultTemplates();
};

// The settings through an object: template and panel positions beyond this are not asked for (the
// object cannot list what it holds; the INI file's own sections and keys bound it otherwise).
inline constexpr int kSettingsObjectPositions = 255;
