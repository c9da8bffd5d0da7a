#pragma once

#include <string>

// Removes the characters that do not count in a filter script: every space, LF and CR. Every
// other character, a tab included, stays where it is.
void StripScriptText(std::u16string& script);
