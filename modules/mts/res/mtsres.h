// Resource ids of the MTS translator.
#pragma once

#define IDS_MTS_SURFACE_PREFIX 101 // "Surface ": name of an exported surface without an info string
