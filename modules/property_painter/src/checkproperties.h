// "Select Properties To Copy": the property-selection tree of the painter's source in a modal
// dialog. Check All and Uncheck All set every box; OK writes the boxes to the property-mark service
// and the painter's marks map, Cancel writes nothing.
#pragma once

#include "propertytree.h"

#include <afxwin.h>

class CCheckProperties : public CDialog {
public:
    // Built from dialog 10000 of the module's resource instance; the tree shows the source's
    // properties that the marks map holds.
    CCheckProperties(GraphicStruct* source, PropertyMarksMap* marks, CWnd* parent);
    ~CCheckProperties() override;

    BOOL OnInitDialog() override;

    // Members, in order.
    CPropertyTree m_tree;
    PropertyMarksMap* m_marks = nullptr;
    GraphicStruct* m_source = nullptr;

protected:
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnCheckAll();
    afx_msg void OnUncheckAll();

    DECLARE_MESSAGE_MAP()
};
