// The console's prompt line: the running tool's prompt with its inspector-bar values and local-menu
// options, a second prompt from the host, and the host's messages.
#pragma once

#include <afx.h>

class CCommandPrompt {
public:
    CString m_toolPrompt;     // the running tool's prompt
    CString m_extraPrompt;    // a second prompt text from the host
    CString m_shownLine;      // the text last printed as a prompt
    CString m_composedPrompt; // the prompt with its value and option lists
    int m_join = 0;           // non-zero: tool prompt and extra prompt shown together, joined by ','
};

// The module's one object.
CCommandPrompt& commandPrompt();

void promptShow(const char* text, int force);
// `tool` is the running tool as the host's notification names it; its local-menu options and
// inspector-bar values are asked by its 32-bit value.
void promptSetToolPrompt(void* tool, const char* text);
void promptSetExtraPrompt(const char* text, int join);
void promptNewLine();
void promptRefreshAfterCommand(int flag);
void promptShowMessage(const char* text, int kind);

// The prompt text followed by the lists: `indent` + "or specify [" values "]" and `indent` + "or
// choose [" options "]", each on a line of its own and only when its list is not empty.
CString promptCompose(const CString& prompt, const CString& valueNames, const CString& optionNames, const char* indent);
