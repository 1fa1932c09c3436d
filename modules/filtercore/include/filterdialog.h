// The option dialogs of the translators: the dialog base (template from the language resource module,
// help routed to the host), the module-wide INI file and section every entry control reads and
// writes, and the entry controls bound to INI keys.
#pragma once

#include "dbutil/filterutil.h"

#include <afxwin.h>

#include <vector>

class CEntryButton;

// An entry control of an options dialog: its control id, the member it binds, its INI key and the
// default when the key is missing.
struct FilterEntryBinding {
    int controlId;
    CEntryButton* control;
    const char* key;
    int defaultValue;
};

// The help contexts of the translator's import and export dialogs: the one value in which the
// translators' builds of the framework differ. Each translator module that uses CFilterDialog
// defines both.
extern const DWORD g_filterImportHelpContext;
extern const DWORD g_filterExportHelpContext;

// The INI file and section of the module's entry controls. The texts are copied: the dialog's creator
// need not keep them alive. The last options dialog constructed sets them.
void SetEntryIniFile(const char* file);
void SetEntryIniSection(const char* section);
const char* GetEntryIniFile();
const char* GetEntryIniSection();

class CFilterDialog : public CDialog {
    DECLARE_DYNAMIC(CFilterDialog)
public:
    // Keeps the template name and sets the module's entry INI file and section.
    CFilterDialog(const char* templateName, const char* iniFile, const char* iniSection);
    ~CFilterDialog() override;

    // A modeless dialog from the template of that id in the language resource module.
    BOOL Create(UINT templateId, CWnd* parent);
    // The template of the stored name from the language resource module, run without a parent; the
    // dialog's result, -1 when the template is missing.
    INT_PTR DoModal() override;
    // 1 for an import dialog, 0 for an export dialog: picks the help context.
    virtual int IsImport() = 0;
    // The base's initialisation, then OnInitEntries, then each entry control loaded from its key.
    BOOL OnInitDialog() override;

    // Sends WM_COMMANDHELP with the help context up the chain of windows from the dialog (owners of
    // the class library's windows, parents of child windows, owners of the rest) until one answers
    // non-zero; answers that answer, 0 when none did.
    int OnHelp();
    // The same walk for F1; always handled.
    BOOL OnHelpInfo(HELPINFO* info);

    const CString& GetTemplateName() const { return m_templateName; }

protected:
    // The dialog's entry controls: bound to their ids in DoDataExchange, loaded when the dialog
    // initialises, saved to their keys on OK before the dialog closes. None by default.
    virtual std::vector<FilterEntryBinding> GetEntries() { return {}; }
    // Called while the dialog initialises, before the entries load.
    virtual void OnInitEntries() {}
    // Called on OK after the entries saved, before the dialog closes: where a dialog saves what it
    // keeps beyond its entry table.
    virtual void OnSaveEntries() {}
    void DoDataExchange(CDataExchange* pDX) override;
    // Saves the entries, then OnSaveEntries, then the base's OK.
    void OnOK() override;

    CString m_templateName;

    DECLARE_MESSAGE_MAP()
};

// The entry-control interface: load with a default, save, back to the default.
class CEntryCommon {
public:
    CEntryCommon() = default;
    virtual ~CEntryCommon() = default;

    virtual void Load(const char* key, int defaultValue) {}
    virtual void Save(const char* key) {}
    virtual void SetDefault(int unused) {}
    // Called for every entry control while an options dialog initialises: with a value of the dialog
    // and with the language resource module.
    virtual void InitEntry(LPARAM value) {}
    virtual void InitResources(HINSTANCE module) {}

protected:
    int m_default = 0;
};

// A check box or radio button whose check is one INI integer of the module's entry section.
class CEntryButton : public CButton, public CEntryCommon {
    DECLARE_DYNAMIC(CEntryButton)
public:
    CEntryButton();
    ~CEntryButton() override;

    // Keeps the default and checks the box by the INI value (the default when the key is missing).
    virtual void Load(const char* key, int defaultValue) override;
    // Writes the check state as "0" or "1".
    void Save(const char* key) override;
    // Checks the box exactly when the kept default is non-zero.
    void SetDefault(int unused) override;
};
