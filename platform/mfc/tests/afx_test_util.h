// Helpers shared by the class-library tests.
#pragma once

#include <afx.h>

#include <string>

// Runs f and returns the run-time class name of the CException it throws ("" when it throws
// nothing), releasing the exception as a catcher must.
template <class F>
std::string ThrownClass(F&& f) {
    try {
        f();
    } catch (CException* e) {
        std::string name = e->GetRuntimeClass()->m_lpszClassName;
        e->Delete();
        return name;
    }
    return "";
}
