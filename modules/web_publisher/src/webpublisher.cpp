// The publisher's automation object: the publication from the dialogs to the pages, and the export of
// each space's picture through the drawing's SaveCopyAs.
#include "webpublisher.h"

#include "layoutdlg.h"
#include "publishdlg.h"
#include "resource.h"
#include "webpubutil.h"

#include <coredb.h>
#include <gxfilenames.h>
#include <gxole.h>
#include <oleauto.h>

#include <vector>

namespace webpublisher {

// The raster filter section of a format; null for any other format.
LPCSTR FilterSection(LPCSTR format) {
    // Matches upper-case names exactly. A null result makes ExportSpaceImage leave the profile
    // alone, so the picture sizes apply to these three formats only.
    if (!strcmp(format, "JPG")) return "JPG_Export";
    if (!strcmp(format, "GIF")) return "GIF_Export";
    if (!strcmp(format, "PNG")) return "PNG_Export";
    return nullptr;
}

// A key's text, none when the section does not hold it (an empty key is held).
std::optional<CString> KeyText(const CProfile& profile, LPCSTR key) {
    // A default no profile value can be: a line end.
    static const char kAbsent[] = "\n";
    std::vector<char> buffer(64);
    for (;;) {
        const DWORD length = dbGetPrivateProfileString(profile.m_strSection, key, kAbsent, buffer.data(),
                                                       DWORD(buffer.size()), profile.m_strFile);
        // A read that fills the buffer may have been cut: 63 characters in 64 bytes doubles the
        // buffer and reads again, while 62 is taken as complete.
        if (length + 1 < buffer.size()) {
            // The line end coming back means the default was used, so the key is absent; a length
            // of 0 is a key held with empty text.
            if (length == 1 && buffer[0] == '\n') return std::nullopt;
            return CString(buffer.data(), int(length));
        }
        buffer.assign(buffer.size() * 2, '\0');
    }
}

// Puts a key back as it was: its text, or no key at all.
void RestoreKey(const CProfile& profile, LPCSTR key, const std::optional<CString>& text) {
    if (text)
        profile.WriteString(key, *text);
    else
        profile.WriteString(key, nullptr);
}

} // namespace webpublisher

using namespace webpublisher;

// {26BC4B34-CCEB-11D3-9FE9-00A0C9B7A19A}
const IID IID_IWebPublisher = {0x26BC4B34, 0xCCEB, 0x11D3, {0x9F, 0xE9, 0x00, 0xA0, 0xC9, 0xB7, 0xA1, 0x9A}};

IMPLEMENT_DYNCREATE(CWebPublisher, CCmdTarget)

// clang-format off
BEGIN_DISPATCH_MAP(CWebPublisher, CCmdTarget)
    DISP_FUNCTION_ID(CWebPublisher, "DoPublish", DISPID_WEBPUBLISHER_DOPUBLISH, &CWebPublisher::DoPublish, VT_ERROR,
                     VTS_DISPATCH VTS_BOOL VTS_I4)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CWebPublisher, CCmdTarget)
    {&IID_IWebPublisher, [](CCmdTarget* t) -> void* { return t->GetIDispatch(FALSE); }},
END_INTERFACE_MAP()
// clang-format on

CWebPublisher::CWebPublisher() {
    EnableAutomation();
    AfxOleLockApp(); // the module stays loaded while an object exists
}

CWebPublisher::~CWebPublisher() {
    AfxOleUnlockApp();
}

SCODE CWebPublisher::DoPublish(IDispatch* drawingDispatch, BOOL, LONG pickerWindow) {
    IDrawing* drawing = nullptr;
    // A successful query adds a reference, so every way out of this method has to release
    // `drawing`. A null dispatch or a failed query leaves it null.
    if (drawingDispatch) drawingDispatch->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing));

    CDefaultDlg dialog;
    dialog.m_pDrawing = drawing;
    dialog.m_hPicker = reinterpret_cast<HWND>(static_cast<INT_PTR>(pickerWindow));
    // A declined viewer warning ends the dialog with OK and no page: nothing is published then.
    if (dialog.DoModal() != IDOK || dialog.m_aPages.IsEmpty()) {
        if (drawing) drawing->Release();
        return 0;
    }

    // The page and export methods read these members rather than the dialog, so they are filled
    // before any of them runs.
    m_bViewInBrowser = dialog.m_bViewInBrowser;
    m_bAllInOnePage = dialog.m_bAllInOnePage;
    m_bFullSized = dialog.m_bFullSized;
    m_strCaption = dialog.m_settings.m_strAppName;
    m_nMainX = dialog.m_nMainX;
    m_nMainY = dialog.m_nMainY;
    m_nCustX = dialog.m_nCustX;
    m_nCustY = dialog.m_nCustY;
    m_nMaxX = dialog.m_nMaxX;
    m_nMaxY = dialog.m_nMaxY;
    m_clrText = dialog.m_clrText;
    m_clrBack = dialog.m_clrBack;

    // The target folder is settled before any layout questions; a non-zero result ends the
    // publication and goes back to the caller.
    SCODE result = CreatePublishFolder(dialog.m_strFolder, m_strCaption, TRUE);
    if (result != 0) {
        if (drawing) drawing->Release();
        return result;
    }

    CWebPageArray& records = dialog.m_aPages;
    const CString custom = WebPublisherString(IDS_WP_CUSTOM);
    // All custom layouts are asked for before the first picture is exported, so cancelling one
    // leaves no half-made publication behind. The layout dialog gets a pointer to the record
    // itself and edits it in place.
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        if (records[i].strLayout != custom) continue;
        CLayoutDlg layout;
        layout.m_pApp = dialog.m_settings.m_pApp;
        layout.m_pRecord = &records[i];
        if (layout.DoModal() != IDOK) {
            if (drawing) drawing->Release();
            return 0;
        }
    }

    // Spaces whose names become one safe name would share their files.
    MakeSafeNamesUnique(records);
    m_strPage.Empty();
    // A single record gets a page of its own even when one common page was chosen.
    if (m_bAllInOnePage && records.GetSize() != 1) {
        result = PublishAllInOnePage(drawing, records, dialog.m_strFolder);
    } else {
        // The loop stops at the first failure; pages already written stay on disk.
        for (INT_PTR i = 0; i < records.GetSize() && result == 0; ++i)
            result = PublishSpacePage(drawing, records[i], dialog.m_strFolder);
    }
    if (drawing) drawing->Release();
    return result;
}

// For the title "Plan", the space "Layout1" and JPG this writes Plan_Layout1.htm beside the folder
// Plan_Layout1_files, which holds Plan.JPG and, if wanted, Plan_Layout1_FullSized.JPG.
int CWebPublisher::PublishSpacePage(IDrawing* drawing, WebPageRecord& record, CString folder) {
    const CString title = GetDrawingTitle(drawing);
    folder = FolderWithoutSeparator(folder);
    MakeSafeName(record.strName);
    const CString& safe = record.strName;

    const CString pictureFolder = title + "_" + safe + "_files";
    const CString page = JoinPath(folder, title + "_" + safe + ".htm");
    const CString pictureFolderPath = JoinPath(folder, pictureFolder);
    if (CreatePublishFolder(pictureFolderPath, m_strCaption, TRUE) != 0) return kPublishFolderFailed;

    // The space's name can be left out here because each space has its own picture folder.
    const CString picture = title + "." + record.strFormat;
    const CString fullSized = FullSizedName(title, safe, record);
    // Pictures come before the page, so a failed export writes no page that refers to them.
    const HRESULT hr = ExportPictures(drawing, record, pictureFolderPath, picture, fullSized);
    if (hr != 0) return hr;

    m_strPage = BuildPageHead(title, m_clrText, m_clrBack);
    // The block gets the folder's bare name, not its full path.
    m_strPage += BuildSpaceBlock(pictureFolder, picture, fullSized, record, Sizes());
    m_strPage += BuildPageEnd();
    const int written = WritePageFile(page, m_strPage);
    if (written != 0) return written;
    if (m_bViewInBrowser) OpenInBrowser(page, SW_SHOWDEFAULT);
    return 0;
}

// For the title "Plan" this writes one Plan.htm and puts the pictures of all spaces into
// Plan_files, for example Plan_Layout1.JPG. The shared folder is why each picture's name carries
// the space's name.
int CWebPublisher::PublishAllInOnePage(IDrawing* drawing, const CWebPageArray& records, CString folder) {
    const CString title = GetDrawingTitle(drawing);
    folder = FolderWithoutSeparator(folder);
    const CString pictureFolder = title + "_files";
    const CString page = JoinPath(folder, title + ".htm");
    const CString pictureFolderPath = JoinPath(folder, pictureFolder);
    if (CreatePublishFolder(pictureFolderPath, m_strCaption, TRUE) != 0) return kPublishFolderFailed;

    m_strPage = BuildPageHead(title, m_clrText, m_clrBack);
    CString fullSized; // kept from the last raster record that had one; viewer blocks ignore it
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
        // Works on a copy, because the records are const here and the safe name must be set.
        WebPageRecord record = records[i];
        MakeSafeName(record.strName);
        const CString& safe = record.strName;
        const CString picture = title + "_" + safe + "." + record.strFormat;
        const CString full = FullSizedName(title, safe, record);
        if (!full.IsEmpty()) fullSized = full;
        const HRESULT hr = ExportPictures(drawing, record, pictureFolderPath, picture, full);
        // The page is written only after the loop, so a failure leaves the pictures exported so
        // far but no new page.
        if (hr != 0) return hr;
        m_strPage += BuildSpaceBlock(pictureFolder, picture, fullSized, record, Sizes());
        m_strPage += "<BR><BR>\n";
    }
    m_strPage += BuildPageEnd();
    const int written = WritePageFile(page, m_strPage);
    if (written != 0) return written;
    if (m_bViewInBrowser) OpenInBrowser(page, SW_SHOWDEFAULT);
    return 0;
}

CString CWebPublisher::FullSizedName(const CString& title, const CString& safe, const WebPageRecord& record) const {
    // An empty name is the signal for "no full-sized picture": ExportPictures then skips its
    // second export.
    if (!m_bFullSized || !record.IsRaster()) return CString();
    return title + "_" + safe + "_FullSized." + record.strFormat;
}

HRESULT CWebPublisher::ExportPictures(IDrawing* drawing, const WebPageRecord& record, const CString& folderPath,
                                      const CString& picture, const CString& fullSized) {
    // A custom layout brings its own size, the others use the main size. With a main size of 700
    // by 600 and a custom record of 1024 by 768, only that record's picture is exported at 1024 by
    // 768.
    const bool custom = IsCustomLayout(record);
    const CString path = JoinPath(folderPath, picture);
    HRESULT hr = ExportSpaceImage(drawing, path, record.strFormat, record.strSpaceName, folderPath,
                                  custom ? record.nWidth : m_nMainX, custom ? record.nHeight : m_nMainY);
    if (hr != 0) return ReportExportFailure(record, path, hr);
    if (fullSized.IsEmpty()) return hr;
    const CString full = JoinPath(folderPath, fullSized);
    // The full-sized picture is a second export of the same space at the maximum size.
    hr = ExportSpaceImage(drawing, full, record.strFormat, record.strSpaceName, folderPath, m_nMaxX, m_nMaxY);
    return hr != 0 ? ReportExportFailure(record, full, hr) : hr;
}

HRESULT CWebPublisher::ReportExportFailure(const WebPageRecord& record, LPCSTR path, HRESULT hr) {
    // The export's own words when it left them, else its code.
    CString reason;
    IErrorInfo* info = nullptr;
    // The value 1 is SetFilterImageSize's own "no profile" result and not an error of the object
    // model, so an error object would not belong to it. GetErrorInfo hands over a reference,
    // released below.
    if (hr != 1 && GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description)) && description && *description)
            reason = gx::BstrToAnsi(description).c_str();
        SysFreeString(description);
        info->Release();
    }
    if (hr == 1) {
        reason = WebPublisherString(IDS_WP_NO_PROFILE);
    } else if (reason.IsEmpty()) {
        // For example, E_POINTER becomes "error 0x80004003".
        reason.Format("error 0x%08X", unsigned(hr));
    }
    CString message;
    // The resource text must take three strings in this order: space name, picture path, reason.
    message.Format(WebPublisherString(IDS_WP_EXPORT_FAILED), record.strSpaceName.GetString(), path,
                   reason.GetString());
    ::MessageBoxA(nullptr, message, m_strCaption, MB_OK | MB_ICONEXCLAMATION);
    return hr;
}

HRESULT CWebPublisher::ExportSpaceImage(IDrawing* drawing, LPCSTR picturePath, LPCSTR format,
                                        LPCSTR spaceName, CString pictureFolder, int width, int height) {
    CDrawingWorkSpaces spaces(drawing);
    const LONG previous = spaces.GetActiveSpace();
    const LONG target = spaces.GetSpaceId(spaceName);
    // The space is switched only when needed, and the same flag decides whether it is switched
    // back on each way out.
    const bool switched = previous != target;
    if (switched) spaces.SetActiveSpace(target);

    const LPCSTR section = FilterSection(format);
    CProfile profile;
    FilterSizeKeys keys;
    // The size reaches the raster filter through the host profile, so the keys must be written
    // before SaveCopyAs and put back after it.
    if (section) {
        int previousWidth = -1, previousHeight = -1;
        if (SetFilterImageSize(drawing, section, profile, width, height, previousWidth, previousHeight,
                               &keys) == 1) {
            // The early return has to undo the switch itself, since the code that does so at the
            // end is not reached.
            if (switched) spaces.SetActiveSpace(previous);
            return 1;
        }
    }

    // This stays the result when there is no drawing to export from.
    HRESULT hr = E_POINTER;
    {
        // The enclosing block limits the switched module state; it ends with the closing brace,
        // before the keys and the space are restored.
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        // The current directory whatever its length, so that it is always put back.
        const CString current = webprofile::CurrentDirectory();
        // A folder typed relative to the current directory still names the same picture once the
        // picture folder is current.
        const CString fullPicture = webprofile::FullPath(picturePath);
        // The current directory belongs to the whole process, so it is changed only around the
        // export and put back whether or not that succeeds.
        SetCurrentDirectoryA(pictureFolder);
        if (drawing) {
            // A file name goes to the object model as the file system's name.
            BSTR path = SysAllocString(gx::FileNameWide(fullPicture.GetString()).c_str());
            VARIANT filter;
            VariantInit(&filter);
            filter.vt = VT_BSTR;
            filter.bstrVal = SysAllocString(gx::AnsiToWide(format).c_str());
            SetErrorInfo(0, nullptr); // what a failure reports is its own
            hr = drawing->SaveCopyAs(path, &filter);
            // Clearing the variant also frees the format string inside it; the path is a separate
            // string and is freed on its own.
            VariantClear(&filter);
            SysFreeString(path);
        }
        if (!current.IsEmpty()) SetCurrentDirectoryA(current);
    }

    // The filter's keys as they were, absent ones removed.
    if (section) {
        // Reached after a failed export as well, so the user's own filter size outlives the
        // publication either way.
        RestoreKey(profile, "Width", keys.width);
        RestoreKey(profile, "Height", keys.height);
    }
    if (switched) spaces.SetActiveSpace(previous);
    return hr;
}

int CWebPublisher::SetFilterImageSize(IDrawing* drawing, LPCSTR section, CProfile& profile, int width,
                                      int height, int& previousWidth, int& previousHeight,
                                      FilterSizeKeys* previousKeys) {
    // A temporary settings object is attached only to learn the path of the host's profile file;
    // its options are not loaded.
    CIniSetting settings;
    if (!settings.Attach(drawing)) return 1;
    // Init must come before the reads, as it points the profile at the filter's section. The
    // caller keeps this object to restore the keys.
    profile.Init(settings.m_strProfile, section);
    previousWidth = profile.GetInt("Width", -1);
    previousHeight = profile.GetInt("Height", -1);
    // The old texts have to be read before the writes below. Text is kept besides the numbers
    // because a number cannot tell an absent key from one holding -1, nor bring back an empty one.
    if (previousKeys) {
        previousKeys->width = KeyText(profile, "Width");
        previousKeys->height = KeyText(profile, "Height");
    }
    profile.WriteInt("Width", width);
    profile.WriteInt("Height", height);
    // The result is 0 once both keys are written and 1 when the drawing yields no profile, in
    // which case nothing was changed.
    return 0;
}
