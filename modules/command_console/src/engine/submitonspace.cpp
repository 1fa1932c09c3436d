// A trailing space does not submit the console's input yet.
#include "submitonspace.h"

int appShouldSubmitOnSpace(const char*, int, int) {
    return 0;
}
