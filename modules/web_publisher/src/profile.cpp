// The profile section access and the publish settings: keys, defaults, load and save order.
#include "profile.h"

#include <afxdisp.h>
#include <afxwin.h>
#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <oleauto.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace webprofile {

const char kSection[] = "PUBLISH TO WEB";
const char kFolderProperty[] = "$PUBLISHTOHTML";
const char* const kPathKeys[4] = {"Path1", "Path2", "Path3", "Path4"};

// A BSTR's text, empty for none.
CString TextOf(BSTR text) {
    return CString(gx::BstrToAnsi(text).c_str());
}

// "$PUBLISHTOHTML" of the application's Properties; null when any step fails.
Property* FolderProperty(IApplication* app) {
    if (!app) return nullptr;
    Properties* properties = nullptr;
    if (FAILED(app->get_Properties(&properties)) || !properties) return nullptr;
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(gx::AnsiToWide(kFolderProperty).c_str());
    Property* property = nullptr;
    if (FAILED(properties->get_Item(&name, &property))) property = nullptr;
    VariantClear(&name);
    properties->Release();
    return property;
}

CString FullPath(const CString& text) {
    char* full = _fullpath(nullptr, text, 0);
    if (!full) return text;
    const CString result(full);
    free(full);
    return result;
}

CString CurrentDirectory() {
    for (DWORD size = MAX_PATH;;) {
        std::vector<char> folder(size);
        const DWORD length = GetCurrentDirectoryA(size, folder.data());
        if (length == 0) return CString();
        if (length < size) return CString(folder.data(), int(length));
        size = length + 1; // the size it needs, terminator included
    }
}

} // namespace webprofile

using namespace webprofile;

const WebViewerDefault kWebViewerDefaults[6] = {
    {"JPG", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"GIF", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"PNG", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"DWF", "B2BE75F3-9197-11CF-ABF4-08000996E931", "Filename", nullptr, "viewers/dwf/viewer.cab",
     "viewers/dwf/index.html"},
    {"WRL", "90A7533D-88FE-11D0-9DBE-0000C0411FC3", "World", nullptr, nullptr, "viewers/vrml/index.html"},
    {"MTX", "03F998B2-0E00-11D3-A498-00104B6EB52E", "Source",
     "<param name=\"Component\" value=\"ISceneComponent\"><param name=\"ComponentFileName\" "
     "value=\"SceneComponent.mtc\"><param name=\"BroadcastKeyFileURL\" value=\"\">",
     "viewers/metastream/viewer.cab", "viewers/vrml/index.html"},
};

CString ExtractExtension(LPCSTR filterString) {
    if (!filterString) return CString();
    const char* start = strstr(filterString, "*.");
    if (!start) return CString();
    start += 2;
    const char* end = strchr(start, ')');
    return end ? CString(start, int(end - start)) : CString(start);
}

// ---- CProfile -------------------------------------------------------------------------------------

BOOL CProfile::Init(LPCSTR file, LPCSTR section) {
    m_strFile = file;
    m_strSection = section;
    return TRUE;
}

BOOL CProfile::HasKey(LPCSTR key) const {
    return int(dbGetPrivateProfileInt(m_strSection, key, -1, m_strFile)) != -1;
}

BOOL CProfile::GetBool(LPCSTR key, int defaultValue) const {
    return dbGetPrivateProfileInt(m_strSection, key, defaultValue, m_strFile) != 0 ? 1 : 0;
}

int CProfile::GetInt(LPCSTR key, int defaultValue) const {
    return int(dbGetPrivateProfileInt(m_strSection, key, defaultValue, m_strFile));
}

CString CProfile::GetString(LPCSTR key, LPCSTR defaultValue) const {
    const char* fallback = defaultValue ? defaultValue : "";
    // A value that fills the buffer may have been cut: read again into a buffer twice as large.
    std::vector<char> buffer(260);
    for (;;) {
        const DWORD length =
            dbGetPrivateProfileString(m_strSection, key, fallback, buffer.data(), DWORD(buffer.size()), m_strFile);
        if (length == 0) return CString(fallback);
        if (length + 1 < buffer.size()) return CString(buffer.data(), int(length));
        buffer.assign(buffer.size() * 2, '\0');
    }
}

void CProfile::WriteString(LPCSTR key, LPCSTR text) const {
    dbWritePrivateProfileString(m_strSection, key, text, m_strFile);
}

void CProfile::WriteInt(LPCSTR key, int value) const {
    CString text;
    text.Format("%d", value);
    WriteString(key, text);
}

void CProfile::WriteBool(LPCSTR key, BOOL flag) const {
    WriteString(key, flag ? "1" : "0");
}

// ---- CIniSetting ----------------------------------------------------------------------------------

CIniSetting::~CIniSetting() {
    if (m_pApp) m_pApp->Release();
}

BOOL CIniSetting::Attach(IDrawing* drawing) {
    if (!drawing) return FALSE;
    IApplication* app = nullptr;
    if (FAILED(drawing->get_Application(&app)) || !app) return FALSE;
    BSTR profile = nullptr;
    BSTR path = nullptr;
    if (FAILED(app->get_ProfileName(0, &profile)) || !profile || FAILED(app->get_Path(0, &path)) || !path) {
        SysFreeString(profile);
        SysFreeString(path);
        app->Release();
        return FALSE;
    }
    if (m_pApp) m_pApp->Release();
    m_pApp = app;
    m_strProfile = TextOf(profile);
    m_strAppPath = TextOf(path);
    SysFreeString(profile);
    SysFreeString(path);
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        m_strAppName = AfxGetAppName() ? AfxGetAppName() : "";
    }
    return Init(m_strProfile, kSection);
}

int CIniSetting::FindFormat(LPCSTR ext) const {
    for (INT_PTR i = 0; i < m_aFilters.GetSize(); ++i)
        if (m_aFilters[i].strExt == ext) return int(i);
    return -1;
}

void CIniSetting::AddFilterFormat(LPCSTR filterString) {
    const CString ext = ExtractExtension(filterString);
    if (ext == "SLW" || ext == "TMP" || ext == "ASV" || FindFormat(ext) >= 0) return;
    KVFiltrRecord record;
    record.strExt = ext;
    if (HasKey(ext)) {
        record.bEnabled = GetBool(ext, 0);
        record.strClassId = GetString(ext + "_SRV");
        record.strFileParam = GetString(ext + "_FILEPARAM");
        record.strParamString = GetString(ext + "_PARAMSTRING");
        record.strCodeBase = GetString(ext + "_CODEBASE");
        record.strPluginsPage = GetString(ext + "_PLUGPAGE");
    }
    m_aFilters.Add(record);
}

void CIniSetting::EnableDefaultFormats() {
    for (INT_PTR i = 0; i < m_aFilters.GetSize(); ++i)
        if (m_aFilters[i].bEnabled) return;
    for (const WebViewerDefault& d : kWebViewerDefaults) {
        const int index = FindFormat(d.ext);
        if (index < 0) continue;
        KVFiltrRecord& record = m_aFilters[index];
        record.bEnabled = 1;
        if (d.classId) record.strClassId = d.classId;
        if (d.fileParam) record.strFileParam = d.fileParam;
        if (d.paramString) record.strParamString = d.paramString;
        if (d.codeBase) record.strCodeBase = d.codeBase;
        if (d.pluginsPage) record.strPluginsPage = d.pluginsPage;
    }
}

BOOL CIniSetting::ReadPublishFolder(CString& folder) const {
    Property* property = FolderProperty(m_pApp);
    if (!property) return FALSE;
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = property->get_Value(0, &value);
    property->Release();
    if (FAILED(hr) || FAILED(VariantChangeType(&value, &value, 0, VT_BSTR))) {
        VariantClear(&value);
        return FALSE;
    }
    folder = TextOf(value.bstrVal);
    VariantClear(&value);
    if (folder.Left(2) == "..") folder = FullPath(folder);
    return TRUE;
}

void CIniSetting::WritePublishFolder(const CString& folder) const {
    Property* property = FolderProperty(m_pApp);
    if (!property) return;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(gx::AnsiToWide(folder.GetString()).c_str());
    property->put_Value(0, &value);
    VariantClear(&value);
    property->Release();
}

BOOL CIniSetting::Load() {
    m_bViewInBrowser = GetBool("VIEWINBROWSER", 1);
    m_bAllInOnePage = GetBool("ALLINONEPAGE", 1);
    m_bFullSized = GetBool("SUMBNAILMODE", 0);
    m_nMainX = GetInt("MAINSIZEX", 700);
    m_nMainY = GetInt("MAINSIZEY", 600);
    m_nCustX = GetInt("CUSTSIZEX", 700);
    m_nCustY = GetInt("CUSTSIZEY", 600);
    m_nMaxX = GetInt("MAXSIZEX", 16000);
    m_nMaxY = GetInt("MAXSIZEY", 16000);
    m_clrText = COLORREF(GetInt("TEXTCOLOR", 0));
    m_clrBack = COLORREF(GetInt("BACKCOLOR", 0xFFFFFF));

    if (!ReadPublishFolder(m_strPath[0])) m_strPath[0] = GetString(kPathKeys[0]);
    for (int i = 1; i < 4; ++i)
        m_strPath[i] = GetString(kPathKeys[i]);

    m_aFilters.RemoveAll();
    Filters* filters = nullptr;
    if (m_pApp && SUCCEEDED(m_pApp->get_Filters(&filters)) && filters) {
        LONG count = 0;
        filters->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            Filter* filter = nullptr;
            if (FAILED(filters->get_Item(&index, &filter)) || !filter) continue;
            BSTR text = nullptr;
            if (SUCCEEDED(filter->get_FilterString(&text))) AddFilterFormat(TextOf(text));
            SysFreeString(text);
            filter->Release();
        }
        filters->Release();
    }
    EnableDefaultFormats();
    return TRUE;
}

BOOL CIniSetting::Save() {
    WriteBool("VIEWINBROWSER", m_bViewInBrowser);
    WriteBool("ALLINONEPAGE", m_bAllInOnePage);
    WriteBool("SUMBNAILMODE", m_bFullSized);
    WriteInt("MAINSIZEX", m_nMainX);
    WriteInt("MAINSIZEY", m_nMainY);
    WriteInt("CUSTSIZEX", m_nCustX);
    WriteInt("CUSTSIZEY", m_nCustY);
    WriteInt("MAXSIZEX", m_nMaxX);
    WriteInt("MAXSIZEY", m_nMaxY);
    WriteInt("TEXTCOLOR", int(m_clrText));
    WriteInt("BACKCOLOR", int(m_clrBack));
    if (!m_strPath[0].IsEmpty()) {
        WritePublishFolder(m_strPath[0]);
        WriteString(kPathKeys[0], m_strPath[0]);
    }
    for (int i = 1; i < 4; ++i)
        if (!m_strPath[i].IsEmpty()) WriteString(kPathKeys[i], m_strPath[i]);
    for (INT_PTR i = 0; i < m_aFilters.GetSize(); ++i) {
        const KVFiltrRecord& r = m_aFilters[i];
        const struct {
            const char* suffix;
            const CString& value;
        } viewer[] = {{"_SRV", r.strClassId},
                      {"_FILEPARAM", r.strFileParam},
                      {"_CODEBASE", r.strCodeBase},
                      {"_PLUGPAGE", r.strPluginsPage},
                      {"_PARAMSTRING", r.strParamString}};
        bool any = false;
        for (const auto& v : viewer)
            any = any || !v.value.IsEmpty();
        if (!r.bEnabled && !any) continue;
        WriteBool(r.strExt, r.bEnabled);
        for (const auto& v : viewer)
            if (!v.value.IsEmpty()) WriteString(r.strExt + v.suffix, v.value);
    }
    return TRUE;
}
