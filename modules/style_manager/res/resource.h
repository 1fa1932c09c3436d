// Resource ids of the style manager: the palette texts, the information panel and the preview's view
// menu.
#pragma once

// Palette texts.
#define IDS_SM_PALETTE_DESCRIPTION 1

// The preview's view menu texts, one per standard view and render mode.
#define IDS_SM_VIEW_WORLD_PLAN 5
#define IDS_SM_VIEW_LEFT 7
#define IDS_SM_VIEW_FRONT 8
#define IDS_SM_VIEW_BOTTOM 9
#define IDS_SM_VIEW_BACK 10
#define IDS_SM_VIEW_RIGHT 11
#define IDS_SM_VIEW_ISO_SW 12
#define IDS_SM_VIEW_ISO_SE 13
#define IDS_SM_VIEW_ISO_NE 14
#define IDS_SM_VIEW_ISO_NW 15
#define IDS_SM_RENDER_DRAFT 16
#define IDS_SM_RENDER_HIDDEN 17
#define IDS_SM_RENDER_QUALITY 18
#define IDS_SM_RENDER_WIREFRAME 19

// The preview window's control id in the information panel.
#define IDC_SM_PREVIEW 106
