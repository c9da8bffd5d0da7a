#pragma once

#include <string>
#include <string_view>

namespace platform {

// Listings show names in the order users know from file managers: letter case is ignored
// (Unicode simple case folding, so "Écran" sits beside "écran"), and names that differ only in
// case keep a fixed order by their bytes. Bytes that are not valid UTF-8 still sort, each as a
// value after every character.
//
// NameSortKey(name) gives the case-folded key; comparing keys and then names orders a listing.
std::u32string NameSortKey(std::string_view name);

bool NameLessIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
