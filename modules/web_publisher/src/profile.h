// The publisher's settings: a profile section of the host's profile file (CProfile), the publish
// options and recent folders kept there and in the application property "$PUBLISHTOHTML"
// (CIniSetting), and the export formats the host offers with their browser viewers (KVFiltrRecord).
#pragma once

#include "zemogx.h"

#include <afx.h>
#include <afxtempl.h>
#include <windows.h>

// One export format: offered for publishing or not, and the viewer that shows its files in a browser.
struct KVFiltrRecord {
    int bEnabled = 0;
    CString strExt;         // the extension itself ("JPG")
    CString strClassId;     // key E_SRV
    CString strCodeBase;    // key E_CODEBASE
    CString strFileParam;   // key E_FILEPARAM
    CString strParamString; // key E_PARAMSTRING
    CString strPluginsPage; // key E_PLUGPAGE
};

// The characters after the first "*." up to the next ")" (or the end); empty without "*.".
CString ExtractExtension(LPCSTR filterString);

// A section of a profile file, read and written through the host's profile functions.
class CProfile {
public:
    CProfile() = default;
    virtual ~CProfile() = default;
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    virtual BOOL Prepare() { return TRUE; }
    virtual BOOL Load() { return TRUE; }
    virtual BOOL Save() { return TRUE; }
    virtual BOOL Init(LPCSTR file, LPCSTR section);

    // A key holding -1 counts as absent: the read's default is -1.
    BOOL HasKey(LPCSTR key) const;
    // 1 for any non-zero number.
    BOOL GetBool(LPCSTR key, int defaultValue) const;
    int GetInt(LPCSTR key, int defaultValue) const;
    // The value read, whatever its length; the default (empty without one) when it reads empty.
    CString GetString(LPCSTR key, LPCSTR defaultValue = nullptr) const;
    void WriteString(LPCSTR key, LPCSTR text) const;
    void WriteInt(LPCSTR key, int value) const;
    void WriteBool(LPCSTR key, BOOL flag) const;

    CString m_strSection;
    CString m_strFile;
    CString m_strReserved;
};

// The publish options of the section "PUBLISH TO WEB" of the host profile.
class CIniSetting : public CProfile {
public:
    CIniSetting() = default;
    ~CIniSetting() override;

    BOOL Load() override;
    BOOL Save() override;
    // Keeps the drawing's application, its profile file, its path and the module's application name;
    // 0 when any of them cannot be had.
    virtual BOOL Attach(IDrawing* drawing);

    // Index of the first format whose extension equals `ext` exactly (case included), else -1.
    int FindFormat(LPCSTR ext) const;
    // Adds the format of one host filter string: nothing for SLW, TMP and ASV or one already listed;
    // otherwise a record, read from the section when it has the extension's key.
    void AddFilterFormat(LPCSTR filterString);
    // When no format is enabled: the defaults for those the host offers.
    void EnableDefaultFormats();

    IApplication* m_pApp = nullptr;
    CString m_strProfile;
    CString m_strAppPath;
    CString m_strAppName;
    CString m_strPath[4];
    CArray<KVFiltrRecord, const KVFiltrRecord&> m_aFilters;
    BOOL m_bViewInBrowser = 1;
    BOOL m_bAllInOnePage = 1;
    BOOL m_bFullSized = 0;
    int m_nMainX = 700, m_nMainY = 600;
    int m_nCustX = 700, m_nCustY = 600;
    int m_nMaxX = 16000, m_nMaxY = 16000;
    COLORREF m_clrText = 0;
    COLORREF m_clrBack = 0xFFFFFF;

private:
    // The first folder from "$PUBLISHTOHTML"; FALSE when the property cannot be read.
    BOOL ReadPublishFolder(CString& folder) const;
    void WritePublishFolder(const CString& folder) const;
};

// The viewer defaults for formats without settings: class identifier, file parameter, parameter
// string, code base and plug-in page (null: the value read stays).
struct WebViewerDefault {
    LPCSTR ext;
    LPCSTR classId;
    LPCSTR fileParam;
    LPCSTR paramString;
    LPCSTR codeBase;
    LPCSTR pluginsPage;
};
extern const WebViewerDefault kWebViewerDefaults[6];

namespace webprofile {
// `text` made full against the current directory, whatever its length; the text itself when that fails.
CString FullPath(const CString& text);
// The process's current directory, whatever its length; empty when it cannot be read.
CString CurrentDirectory();
} // namespace webprofile
