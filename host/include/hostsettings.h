// The host's settings object: what the main window hands a palette for "WM_GET_PPM" (the address of a
// pointer in wParam, lParam 1). It keeps sections of keys and text values in a settings file of the
// host's home ("hostsettings.ini"), apart from the host INI file. The object belongs to the host and
// lives as long as its main window; the caller neither frees nor keeps it.
#pragma once

#include <windows.h>

class IHostSettings {
public:
    virtual HRESULT _slot0() = 0;
    virtual HRESULT _slot1() = 0;
    // Third operation: writes the value of a key of a section.
    virtual HRESULT WriteString(const char* section, const char* key, const char* value) = 0;
    virtual HRESULT _slot3() = 0;
    virtual HRESULT _slot4() = 0;
    // Sixth operation: the value of a key of a section, else the default (null reads as ""). The text
    // belongs to the object and stays valid until its next call.
    virtual const char* ReadString(const char* section, const char* key, const char* defaultValue) = 0;

protected:
    ~IHostSettings() = default;
};

// The settings file of the main window's object.
inline constexpr char kHostSettingsFileName[] = "hostsettings.ini";
