// The published pages: their text (head, headings, the picture or viewer block of each space, end),
// the names of their files, the folders and page files on disk, and the browser that shows them.
#pragma once

#include "pagerecord.h"
#include "zemogx.h"

#include <afx.h>
#include <windows.h>

#include <string>

// The page-wide sizes a block falls back on: the picture shown (main) when the layout is not custom.
struct PageSizes {
    int nMainX = 700;
    int nMainY = 600;
};

// Six lower-case hexadecimal digits, red first, of a COLORREF (0x00BBGGRR).
CString ColorToHtml(COLORREF color);

// Text for HTML: "&", "<", ">" and the double quote as entities; control characters other than tab,
// line feed and carriage return (which no page may hold) as "?".
CString HtmlEscape(LPCSTR text);
// One segment of a relative link: bytes outside the printable ASCII range, the blank and
// # % ? & " ' < > \ / as %XX.
CString UrlSegment(LPCSTR text);
// The link to a picture of the picture folder, "<folder>/<picture>", each part encoded.
CString PictureLink(LPCSTR folder, LPCSTR picture);

// The name a space's files carry: \ / : * ? " > < | . and , become "_".
void MakeSafeName(CString& name);
CString SafeName(const CString& name);
// Each record's name made safe and, where an earlier record's safe name is the same (letter case
// aside: the pages may go to a file system that ignores it), followed by "_2", "_3" ... so that no
// two records share a page or a picture.
void MakeSafeNamesUnique(CWebPageArray& records);
// A folder and a name in it, joined with the platform's separator.
CString JoinPath(const CString& folder, const CString& name);

// The part of a drawing's path name after its last separator ('\' or '/') and before its last ".".
CString TitleOfPathName(LPCSTR pathName);
// The title of the drawing's Name; empty when the drawing has none.
CString GetDrawingTitle(IDrawing* drawing);
// The folder text without one trailing separator.
CString FolderWithoutSeparator(const CString& folder);

// The charset a page declares: the ANSI page its text is written in, whatever texts the language
// module gives.
inline constexpr char kPageCharset[] = "windows-1252";
// A name of the drawing's file as text of the page: the name's bytes are the file system's, UTF-8
// where they form it (else the ANSI page); escaped as HtmlEscape does, each character in the ANSI page
// as its byte and one the page lacks as a numeric character reference, so that every byte is in the
// page's charset.
CString HtmlFileNameText(LPCSTR name);
// "<HTML>" up to the BODY start tag in the given colours, with the title (the drawing's file name:
// HtmlFileNameText), declaring kPageCharset.
CString BuildPageHead(LPCSTR title, COLORREF textColor, COLORREF backColor);
// "</BODY></HTML>" and a line end.
CString BuildPageEnd();
// The space's heading; empty for an empty title.
CString BuildTitle(LPCSTR title);
// The picture of a raster record (linked to its full-sized picture when that has a name) or the
// viewer element of a viewer record. `folder` is the picture folder's name, `picture` the picture's,
// `fullSized` the full-sized picture's (empty: none).
CString BuildImageBlock(LPCSTR folder, LPCSTR picture, LPCSTR fullSized, const WebPageRecord& record,
                        const PageSizes& sizes);
// The image block alone (default layout), or the heading and a table with the text beside the
// picture (custom layout).
CString BuildSpaceBlock(LPCSTR folder, LPCSTR picture, LPCSTR fullSized, const WebPageRecord& record,
                        const PageSizes& sizes);
// Whether the record asks for the custom layout.
bool IsCustomLayout(const WebPageRecord& record);

// The result of a folder that cannot be created.
constexpr int kPublishFolderFailed = 82;
// Makes one folder level (an existing folder is fine); else, with `show`, a message with `caption`
// naming the folder and the system's reason, and 82.
int CreatePublishFolder(LPCSTR path, LPCSTR caption, BOOL show);
// Writes the page text (line ends as CR LF); 0, or the file-error cause after the standard file-error
// message.
int WritePageFile(LPCSTR path, const CString& text);
// The browser command of the registry's http open command: the page path in place of its "%1"
// (quoted) or, without one, after the command and a blank.
CString BrowserCommandLine(const CString& command, LPCSTR path);
// Opens the page in the browser: the shell's "open", else the registry's http command; 1 when a
// browser started.
BOOL OpenInBrowser(LPCSTR path, int showCommand);
