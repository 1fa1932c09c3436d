// The prompt line: shown through the bridge's PrintLine, once per change of its text.
#include "prompt.h"

#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"
#include "kvlbridge.h"

#include <afxdisp.h>

namespace {

// Set by promptRefreshAfterCommand(0) and used up by the next call with 1.
bool g_refreshPending = false;

// The host application's string of a message kind: 1 to 7, then 8 and 9; empty for the others.
CString MessageKindText(int kind) {
    UINT id = 0;
    // The ids run on from 40072, so kind 3 loads string 40074 and kind 7 loads 40078; 8 and 9 lie
    // apart.
    if (kind >= 1 && kind <= 7) id = 40072 + UINT(kind - 1);
    if (kind == 8) id = 40090;
    if (kind == 9) id = 40091;
    CString text;
    if (id) {
        // LoadString searches the current module state's resources, so the state is switched to
        // the application's until this block ends.
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        if (!text.LoadString(id)) text.Empty();
    }
    return text;
}

} // namespace

CCommandPrompt& commandPrompt() {
    static CCommandPrompt prompt;
    return prompt;
}

// Values come before options. With prompt "Pick", values "X,Y", no options and a two-space indent,
// the result is "Pick", a line break and "  or specify [X,Y]".
CString promptCompose(const CString& prompt, const CString& valueNames, const CString& optionNames, const char* indent) {
    CString composed = prompt;
    if (!valueNames.IsEmpty()) composed += CString("\r\n") + indent + "or specify [" + valueNames + "]";
    if (!optionNames.IsEmpty()) composed += CString("\r\n") + indent + "or choose [" + optionNames + "]";
    return composed;
}

void promptShow(const char* text, int force) {
    CCommandPrompt& p = commandPrompt();
    const CString line = text ? text : "";
    if (!force && line == p.m_shownLine) return;
    // Remembered even when empty and not printed, so the same prompt prints again after an empty
    // one.
    p.m_shownLine = line;
    if (!line.IsEmpty()) bridgePrintLine(line);
}

void promptSetToolPrompt(void* tool, const char* text) {
    // While the inspector bar is active the new text is dropped, not stored for later.
    if (commandInspectorBarIsActive()) return;
    CCommandPrompt& p = commandPrompt();
    p.m_composedPrompt.Empty();
    p.m_toolPrompt = text ? text : "";
    CString s = p.m_toolPrompt;
    // m_join and m_extraPrompt are left from the last promptSetExtraPrompt call and still apply to
    // a new tool prompt.
    if (p.m_join) s += "," + p.m_extraPrompt;
    CString options, values;
    const UINT toolId = UINT(reinterpret_cast<uintptr_t>(tool));
    commandLocalMenuGetNames(toolId, &options);
    commandInspectorBarGetNames(toolId, &values);
    p.m_composedPrompt = promptCompose(s, values, options, "  ");
    promptShow(p.m_composedPrompt, 0);
}

void promptSetExtraPrompt(const char* text, int join) {
    if (commandInspectorBarIsActive()) return;
    CCommandPrompt& p = commandPrompt();
    p.m_composedPrompt.Empty();
    p.m_extraPrompt = text ? text : "";
    p.m_join = join;
    // An empty extra prompt falls back to the tool prompt alone, so no trailing comma appears even
    // with join set.
    CString s = p.m_extraPrompt.IsEmpty() ? p.m_toolPrompt
                : join                    ? p.m_toolPrompt + "," + p.m_extraPrompt
                                          : p.m_extraPrompt;
    CString options, values;
    commandLocalMenuGetNames(0, &options);
    commandInspectorBarGetNames(0, &values);
    // With nothing to add, the shown line stays as it is, and m_composedPrompt stays empty from
    // the step above.
    if (p.m_extraPrompt.IsEmpty() && options.IsEmpty() && values.IsEmpty()) return;
    p.m_composedPrompt = promptCompose(s, values, options, "");
    promptShow(p.m_composedPrompt, 0);
}

void promptNewLine() {
    CCommandPrompt& p = commandPrompt();
    // With the bar active the last line is printed again by force; otherwise the composed prompt
    // prints only if it differs from the line shown, for instance after a message.
    if (commandInspectorBarIsActive())
        promptShow(p.m_shownLine, 1);
    else
        promptShow(p.m_composedPrompt, 0);
}

void promptRefreshAfterCommand(int flag) {
    if (flag == 0) {
        g_refreshPending = true;
    } else if (flag == 1 && g_refreshPending) {
        // Cleared before printing, so a second call with 1 prints nothing until another 0 arrives.
        g_refreshPending = false;
        promptNewLine();
    }
}

void promptShowMessage(const char* text, int kind) {
    CString message;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Dropping each CR and writing CR LF for each LF gives one line ending for both "a\nb" and
        // "a\r\nb".
        if (*p == '\r') continue;
        if (*p == '\n')
            message += "\r\n";
        else
            message += *p;
    }
    CString line;
    line.Format("%s (%s)", message.GetString(), MessageKindText(kind).GetString());
    promptShow(line, 0);
}
