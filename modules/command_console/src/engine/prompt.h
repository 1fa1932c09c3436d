// The console's prompt line.
#pragma once

void promptShow(const char* text, int force);
void promptSetToolPrompt(void* tool, const char* text);
void promptSetExtraPrompt(const char* text, int join);
void promptNewLine();
void promptRefreshAfterCommand(int flag);
void promptShowMessage(const char* text, int kind);
