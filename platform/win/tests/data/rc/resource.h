// Ids of the resource tests. Only the directives of a header count; declarations are ignored.
#ifndef RESOURCE_TEST_H
#define RESOURCE_TEST_H

#define IDS_HELLO 1
#define IDS_QUOTE 2
#define IDS_EMPTY_SLOT 5
#define IDS_HIGH 17 /* the second block */
#define IDS_ESCAPES 18
#define IDS_LAST 65535
#define IDC_EDIT (1000 + 99)
#define IDM_MAIN 200
#define IDD_NUMBERED 300
#define IDR_INLINE 400
#define FEATURE_LEVEL 2

int DeclarationsAreSkipped(const char* text = "not a resource");

#endif
