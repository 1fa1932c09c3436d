// Resource ids of PaletteBuilder.
#pragma once

#define IDS_DESCRIPTION 1 // the add-in tool's Description
#define IDS_MENU_PREFIX 4 // the menu path in front of every palette name
