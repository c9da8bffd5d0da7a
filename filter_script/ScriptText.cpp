/*
 * Strips ignored characters in place, moving the kept ones forward before cutting the tail.
 */
#include "ScriptText.h"

#include <algorithm>

void StripScriptText(std::u16string& script) {
    const auto doesNotCount = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\r'; };
    script.erase(std::remove_if(script.begin(), script.end(), doesNotCount), script.end());
}
