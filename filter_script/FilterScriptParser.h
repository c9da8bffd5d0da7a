#pragma once

#include <string_view>

#include "FilterChain.h"
#include "MessageReporter.h"

// Reads a stripped filter script (see StripScriptText) and appends one newly built filter per
// accepted command to the chain, in the order of the commands. The chain is never emptied or
// reordered first. A "FILTER_COLORIZE" or "FILTER_CONTRAST" without a "," is reported through
// `owner` ("Error in FILTER_COLORIZE", "Error in FILTER_CONTRAST"), one message per faulty
// command in script order; everything else the parser cannot use is passed over silently.
// Running out of memory throws std::bad_alloc; the chain then holds the filters appended so far
// and never an empty entry.
void ParseFilterScript(MessageReporter& owner, std::u16string_view script, FilterChain& chain);
