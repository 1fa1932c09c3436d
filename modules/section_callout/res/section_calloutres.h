// String ids of the section callout.
#pragma once

#define IDS_SECTION_CAPTION 9728       // the type's caption and display name
#define IDS_SECTION_SIDE 9729
#define IDS_SECTION_TYPE 9730
#define IDS_SECTION_EXPLODE_SCALE 9731 // no text: the display text is empty
#define IDS_SECTION_HEIGHT 9732
#define IDS_SECTION_VERSION 9733
#define IDS_SECTION_OBJECT_NAME 9734   // the object's display name
#define IDS_SECTION_PAGE_TITLE 9735    // the title of its property page
