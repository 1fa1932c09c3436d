// A template of the tools palette (a named, ordered list of host toolbars, each with its expanded
// state) and what the palette learns of one shown toolbar (its commands' ids and texts).
#pragma once

#include <afx.h>

#include <vector>

class CPanelTemplate {
public:
    CString m_name;
    std::vector<CString> m_panels; // host toolbar names in group order
    std::vector<LONG> m_states;    // parallel to the names: bit 0 set, the group is expanded

    void AddPanel(const CString& name, LONG state) {
        m_panels.push_back(name);
        m_states.push_back(state);
    }
    void RemoveAllPanels() {
        m_panels.clear();
        m_states.clear();
    }
    // The first panel of exactly that name; -1 when none.
    int FindPanel(const CString& name) const;
};

class CTaskPanelGroupInfo {
public:
    CString m_name;   // the toolbar name
    LONG m_state = -1; // bit 0 expanded; -1 not yet decided
    std::vector<LONG> m_ids;
    std::vector<CString> m_shortTexts; // after the command text's first line feed (or all of it)
    std::vector<CString> m_prompts;    // before it (or all of it)
};

// The first template of exactly that name (case-sensitive); -1 when none.
int FindTemplate(const std::vector<CPanelTemplate>& templates, const CString& name);

// A command's text split at its first line feed into prompt (before) and short text (after); without
// a line feed both are the whole text. In both, line feeds and "&" go and tabs become blanks.
void SplitCommandText(const char* text, CString& prompt, CString& shortText);
// An item's text as shown: "&" removed and cut at the first tab.
CString CleanItemText(const CString& text);
