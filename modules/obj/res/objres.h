// Resource ids of the OBJ translator.
#pragma once

#define IDC_OBJ_POLYGON_MESH 1004
#define IDC_OBJ_POLYLINE 1005
