// Whether a trailing space typed in the console's input submits it.
#pragma once

int appShouldSubmitOnSpace(const char* text, int busy, int numbersRule);
