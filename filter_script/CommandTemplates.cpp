/*
 * Finds a row of the command table by exact name or exact listed text, scanning from the front.
 * The pointer returned leads into the constant table, so it stays valid throughout and must not be
 * freed.
 */
#include "CommandTemplates.h"

#include <algorithm>

const CommandTemplate* FindCommandByName(std::u16string_view name) {
    const auto it = std::find_if(kCommandTemplates.begin(), kCommandTemplates.end(),
                                 [name](const CommandTemplate& t) { return t.name == name; });
    return it == kCommandTemplates.end() ? nullptr : &*it;
}

const CommandTemplate* FindCommandByListedText(std::u16string_view listed) {
    const auto it = std::find_if(kCommandTemplates.begin(), kCommandTemplates.end(),
                                 [listed](const CommandTemplate& t) { return t.listed == listed; });
    return it == kCommandTemplates.end() ? nullptr : &*it;
}
