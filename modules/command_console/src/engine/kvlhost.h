// The host's private application interface as the engine reaches it: asked for at each use and
// released after it.
#pragma once

#include <hostcom.h>

// IHostApplication of the current application (with a reference), null when there is none.
IHostApplication* kvlGetHostApplication();
