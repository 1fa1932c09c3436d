// "New Style Name": asks for the name of a new or renamed style.
#pragma once

#include "resource.h"

#include <afxwin.h>

class CNewStyleName : public CDialog {
public:
    explicit CNewStyleName(const CString& name, CWnd* pParent = nullptr);

    // The name entered (the initial name until OK).
    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Opens the dialog with `name` in the resource module until the user ends it; IDOK leaves the entered
// name in `name`, cut to 259 bytes.
INT_PTR SmAskStyleName(CString& name);
