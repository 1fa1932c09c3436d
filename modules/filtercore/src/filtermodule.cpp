/*
 * Keeps the handles of the filter module and of its language resources from attach to detach, with
 * the filter module standing in when there are no separate resources.
 */
#include "filtermodule.h"

#include <gxwin.h>
#include <langpack.h>

namespace {

HINSTANCE g_filterInstance = nullptr;
HINSTANCE g_resourceInstance = nullptr;

} // namespace

HINSTANCE GetFilterInstance() {
    // Finds the module from this function's own address if no attach has set it.
    if (!g_filterInstance)
        g_filterInstance = gx::ModuleFromAddress(reinterpret_cast<const void*>(&GetFilterInstance));
    return g_filterInstance;
}

HINSTANCE GetResourceInstance() {
    return g_resourceInstance ? g_resourceInstance : GetFilterInstance();
}

HINSTANCE LoadResourceModule(HINSTANCE instance, int argument) {
    return LanguageResourceModule(instance, argument);
}

void FilterModuleAttach(HINSTANCE instance) {
    g_filterInstance = instance;
    g_resourceInstance = LoadResourceModule(instance, 1);
}

void FilterModuleDetach() {
    // The filter's own handle must not be freed here.
    if (g_resourceInstance && g_resourceInstance != g_filterInstance) FreeLibrary(g_resourceInstance);
    g_resourceInstance = nullptr;
    g_filterInstance = nullptr;
}
