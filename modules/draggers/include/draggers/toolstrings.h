// The draggers' library's resources: the resource instance, the text-line extraction every string
// loader uses, the loaders of the tool records' texts and the command-name table.
#pragma once

#include <tooldefs.h>
#include <windows.h>

#include <map>
#include <string>

// Line `line` of `source` into `destination` (at most size - 1 characters, always terminated when
// size > 0), counting lines from the start or, with fromEnd, from the end (line 0 the text after the
// last newline). Answers 1 when the line exists, else 0 (the destination is then left alone).
int ExtractTextLine(char* destination, const char* source, int size, int line, int fromEnd);

// The module handle every string, bitmap, image list and accelerator table is loaded from.
HINSTANCE DraggersResourceInstance();
// Replaces it (null keeps it); answers the previous one.
HINSTANCE DraggersSetResourceInstance(HINSTANCE module);
// The library's own module (the tool module it is linked into).
HINSTANCE DraggersOwnInstance();
// The language resource module of `module` from the host's language library, or `module` itself.
HINSTANCE LoadToolResourceModule(HINSTANCE module, int argument);
// What the module does when it is loaded and freed.
void DraggersAttach(HINSTANCE instance);
void DraggersDetach();

// String `id` of the resource instance into a 255-byte buffer; false when it is missing.
bool LoadToolString(int id, char (&buffer)[256]);

// Line `line` (from the start) of string `id` into the destination (size clamped to 255): 1 when the
// string and the line exist, else 0 with the destination emptied.
int LoadResourceLine(int id, int line, char* destination, int size);

// The tool records' texts (tool index, destination, size): always terminated when size > 0.
void LoadToolName(int index, char* destination, int size);
void LoadToolCommandName(int index, char* destination, int size);
void LoadToolMenuText(int index, char* destination, int size);
void LoadToolPrompt(int index, char* destination, int size);
void LoadToolTip(int index, char* destination, int size);

// The command-name table: name-string id (3000 + tool index) -> "#CMD_..." text; filled on first use.
const std::map<int, std::string>& ToolCommandTable();

// The glyph-DC access callback of the module (the last dragger to receive one wins).
GlyphDCAccessProc DraggersGlyphDC();
void DraggersSetGlyphDC(GlyphDCAccessProc callback);

inline constexpr int kToolNameBase = 3000;
inline constexpr int kToolMenuBase = 5000;
inline constexpr int kLocalMenuShift = 99;
inline constexpr int kLocalMenuBitmap = 44;
