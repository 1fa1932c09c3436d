// The shell namespace over the file system: the desktop folder, whose children are the home folder
// and "/" (or, with gx::SetShellRoot, the entries of that folder), file-system folders below it, their
// enumerators, and identifier lists in the shell's byte layout.
//
// An identifier list is a run of items, each led by its 16-bit size (the size counts those two bytes),
// ended by a 2-byte zero. An item of this shell holds a tag byte and a zero-terminated name: 'P' for a
// child of the desktop (the name is the item's full path), 'F' for an entry of a file-system folder
// (the name is the entry's own). File names are bytes, shown as ANSI text.
#pragma once

#include "objbase.h"
#include "objidl.h"
#include "windows.h"

#pragma pack(push, 1)
typedef struct _SHITEMID {
    USHORT cb;
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef ITEMIDLIST* PITEMID_CHILD;
typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const ITEMIDLIST* PCUIDLIST_RELATIVE;
typedef const ITEMIDLIST* const* PCUITEMID_CHILD_ARRAY;

// A display name as a folder answers it: wide text from the task allocator (the receiver frees it),
// an offset into the item's identifier list, or ANSI text in place.
#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002
typedef struct _STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr;
        UINT uOffset;
        char cStr[MAX_PATH];
    };
} STRRET, *LPSTRRET;

// What EnumObjects lists. Names that begin with "." are listed as well (ghosted).
#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080

// Item attributes. GetAttributesOf answers every attribute an item has, beyond those asked, as the
// system's own folders do: a regular file is FILESYSTEM | STREAM and the CAN* bits, a folder
// FOLDER | FILESYSTEM | FILESYSANCESTOR | STORAGE with HASSUBFOLDER when it holds a folder, a symbolic
// link adds LINK, a name that begins with "." adds GHOSTED and HIDDEN. Anything else the file system
// holds (a device, a pipe, a socket, an entry that is gone) is FILESYSTEM alone.
#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANMOVE 0x00000002L
#define SFGAO_CANLINK 0x00000004L
#define SFGAO_STORAGE 0x00000008L
#define SFGAO_CANRENAME 0x00000010L
#define SFGAO_CANDELETE 0x00000020L
#define SFGAO_HASPROPSHEET 0x00000040L
#define SFGAO_DROPTARGET 0x00000100L
#define SFGAO_GHOSTED 0x00008000L
#define SFGAO_LINK 0x00010000L
#define SFGAO_SHARE 0x00020000L
#define SFGAO_READONLY 0x00040000L
#define SFGAO_HIDDEN 0x00080000L
#define SFGAO_STREAM 0x00400000L
#define SFGAO_STORAGEANCESTOR 0x00800000L
#define SFGAO_VALIDATE 0x01000000L
#define SFGAO_REMOVABLE 0x02000000L
#define SFGAO_COMPRESSED 0x04000000L
#define SFGAO_BROWSABLE 0x08000000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L
typedef ULONG SFGAOF;

// Display-name flags: the name in its folder (NORMAL, INFOLDER) or, with FORPARSING, the full path
// (the name alone when INFOLDER is set too).
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000
typedef DWORD SHGDNF;
typedef DWORD SHCONTF;

#ifndef FILE_ATTRIBUTE_HIDDEN
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#endif

// SHGetDataFromIDListA formats.
#define SHGDFIL_FINDDATA 1

struct IBindCtx;
typedef IBindCtx* LPBC;

// An enumerator of a folder's children: each item a one-item identifier list from the task
// allocator. Next answers S_FALSE when it gave fewer than asked.
DEFINE_GUID(IID_IEnumIDList, 0x000214F2, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IEnumIDList : public IUnknown {
    STDMETHOD(Next)(ULONG celt, PITEMID_CHILD* rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumIDList** ppenum) PURE;
};
typedef IEnumIDList* LPENUMIDLIST;

// A folder of the namespace. Identifier lists given to it are relative to it. CompareIDs answers in
// the low 16 bits of a success code a negative, zero or positive number: folders before other items,
// then names compared without case (bytes, where they differ only in case), item by item.
// ParseDisplayName, BindToStorage, CreateViewObject, GetUIObjectOf and SetNameOf answer E_NOTIMPL.
DEFINE_GUID(IID_IShellFolder, 0x000214E6, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
struct IShellFolder : public IUnknown {
    STDMETHOD(ParseDisplayName)
    (HWND hwnd, LPBC pbc, LPWSTR pszDisplayName, ULONG* pchEaten, PIDLIST_ABSOLUTE* ppidl,
     ULONG* pdwAttributes) PURE;
    STDMETHOD(EnumObjects)(HWND hwnd, SHCONTF grfFlags, IEnumIDList** ppenumIDList) PURE;
    STDMETHOD(BindToObject)(PCUIDLIST_RELATIVE pidl, LPBC pbc, REFIID riid, void** ppv) PURE;
    STDMETHOD(BindToStorage)(PCUIDLIST_RELATIVE pidl, LPBC pbc, REFIID riid, void** ppv) PURE;
    STDMETHOD(CompareIDs)(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2) PURE;
    STDMETHOD(CreateViewObject)(HWND hwndOwner, REFIID riid, void** ppv) PURE;
    STDMETHOD(GetAttributesOf)(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut) PURE;
    STDMETHOD(GetUIObjectOf)
    (HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, REFIID riid, UINT* rgfReserved, void** ppv) PURE;
    STDMETHOD(GetDisplayNameOf)(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName) PURE;
    STDMETHOD(SetNameOf)
    (HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, SHGDNF uFlags, PITEMID_CHILD* ppidlOut) PURE;
};
typedef IShellFolder* LPSHELLFOLDER;

extern "C" {
// The shell's allocator: the task allocator behind IMalloc (one object, never freed).
GX_API HRESULT SHGetMalloc(IMalloc** ppMalloc);
// The root of the namespace; the caller releases it.
GX_API HRESULT SHGetDesktopFolder(IShellFolder** ppshf);
// The find data of an item of the folder (SHGDFIL_FINDDATA into a WIN32_FIND_DATAA): its name,
// attributes, size and times. E_INVALIDARG for another format or a short buffer, E_FAIL for an item
// without find data ("/") or one that is gone.
GX_API HRESULT SHGetDataFromIDListA(IShellFolder* psf, PCUITEMID_CHILD pidl, int nFormat, void* pv, int cb);
// The path of an absolute identifier list into MAX_PATH characters; FALSE (and an empty text) for the
// desktop itself, a list that names no file-system item, or a path too long.
GX_API BOOL SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
}

// ---- the folder browser -------------------------------------------------------------------------------
// SHBrowseForFolderA is modal: the folder responder of gxwin.h answers it in place of a user. The
// browser is a hidden window owned by hwndOwner; the callback (when given) gets BFFM_INITIALIZED first,
// and BFFM_SELCHANGED (lParam the absolute identifier list of the selected folder) each time the
// selection changes: when the callback selects a folder with BFFM_SETSELECTIONA (wParam TRUE: lParam a
// path; FALSE: an identifier list) and when the user's answer differs from the selection. The
// callback may send the browser BFFM_SETSTATUSTEXTA (lParam the text, shown with BIF_STATUSTEXT) and
// BFFM_ENABLEOK; the texts are logged. The answer: a new absolute identifier list of the chosen folder
// from the task allocator (the caller frees it), its name written into pszDisplayName (MAX_PATH
// bytes) when given; null when cancelled. With BIF_RETURNONLYFSDIRS or BIF_RETURNFSANCESTORS an answer
// that is no existing folder is refused as the browser's OK button would be: the browser is cancelled.
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
typedef struct _browseinfoA {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot; // not read: the desktop
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *PBROWSEINFOA, *LPBROWSEINFOA;
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)
extern "C" {
GX_API PIDLIST_ABSOLUTE SHBrowseForFolderA(LPBROWSEINFOA lpbi);
}
