// The publisher's automation object: DoPublish shows the publish dialog for a drawing, lets the user
// lay out the custom pages, exports a picture of each chosen space through the host's filters and
// writes the pages that show them, one per space or all on one page.
#pragma once

#include "pagerecord.h"
#include "pagewriter.h"
#include "profile.h"
#include "zemogx.h"

#include <afxdisp.h>
#include <afxwin.h>

#include <optional>

// The dispatch interface the object's IDispatch answers to, and the one member's id.
extern const IID IID_IWebPublisher; // {26BC4B34-CCEB-11D3-9FE9-00A0C9B7A19A}
constexpr DISPID DISPID_WEBPUBLISHER_DOPUBLISH = 1;

// A raster filter's size keys as they were before an export: the texts of "Width" and "Height",
// none for a key the section did not hold.
struct FilterSizeKeys {
    std::optional<CString> width;
    std::optional<CString> height;
};

class CWebPublisher : public CCmdTarget {
    DECLARE_DYNCREATE(CWebPublisher)
public:
    CWebPublisher();
    ~CWebPublisher() override;

    // The automation member (DISPID 1): the drawing's Drawing object, a flag nobody reads and the
    // window of the caller's colour picker (0: none). 0 when cancelled or written, else the first
    // failure: 82 for a folder, 1 for an unreachable profile, the HRESULT of a failed export, the
    // file-error cause of a page file.
    SCODE DoPublish(IDispatch* drawing, BOOL unused, LONG pickerWindow);

    // One page with one space: T_S.htm and the pictures in T_S_files. Makes the record's name safe.
    int PublishSpacePage(IDrawing* drawing, WebPageRecord& record, CString folder);
    // One page with every space: T.htm and the pictures T_S.E in T_files.
    int PublishAllInOnePage(IDrawing* drawing, const CWebPageArray& records, CString folder);
    // A picture of a space through the drawing's SaveCopyAs in the format, at the size for the raster
    // filters; the space, the current directory and the filter's size keys are restored afterwards.
    // 0, 1 (profile out of reach) or the export's HRESULT.
    HRESULT ExportSpaceImage(IDrawing* drawing, LPCSTR picturePath, LPCSTR format, LPCSTR spaceName,
                             CString pictureFolder, int width, int height);
    // Writes the size under "Width" and "Height" of the filter's section of the application's profile
    // file, with `profile` set to that section; the previous values (-1: none) and key texts come back.
    // 0, or 1 when the drawing's application or profile cannot be reached.
    int SetFilterImageSize(IDrawing* drawing, LPCSTR section, CProfile& profile, int width, int height,
                           int& previousWidth, int& previousHeight, FilterSizeKeys* previousKeys = nullptr);

    // The full-sized picture's name T_S_FullSized.E of a raster record when full-sized pictures are
    // asked for; else empty.
    CString FullSizedName(const CString& title, const CString& safe, const WebPageRecord& record) const;
    // The record's picture into the picture folder at its size (the record's for the custom layout,
    // else the main size), then the full-sized picture at the maximum size when it has a name; the
    // first failure.
    HRESULT ExportPictures(IDrawing* drawing, const WebPageRecord& record, const CString& folderPath,
                           const CString& picture, const CString& fullSized);

    // Tells why a picture could not be written (the export's error description, else its code) in a
    // message box with the publisher's caption; answers `hr`.
    HRESULT ReportExportFailure(const WebPageRecord& record, LPCSTR path, HRESULT hr);

    // The page's sizes for the blocks.
    PageSizes Sizes() const { return PageSizes{m_nMainX, m_nMainY}; }

    BOOL m_bViewInBrowser = 1;
    BOOL m_bAllInOnePage = 0;
    BOOL m_bFullSized = 0;
    CString m_strCaption;
    int m_nMainX = 700, m_nMainY = 600;
    int m_nCustX = 700, m_nCustY = 600;
    int m_nMaxX = 16000, m_nMaxY = 16000;
    COLORREF m_clrText = 0;
    COLORREF m_clrBack = 0xFFFFFF;
    CString m_strPage;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};
