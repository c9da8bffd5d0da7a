#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OutputSpec.h"

// A recipe file that cannot be used. what() is the whole message, "FILE:LINE:COLUMN: problem"
// (or "cannot read recipe 'FILE': ..." when the file itself cannot be read), for a usage error.
class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A recipe is a few lines; anything larger is no recipe, and is refused before it is parsed.
inline constexpr size_t kRecipeByteCeiling = size_t{1} << 20;

// Reads a TOML recipe: one [[output]] table per output, in file order, with the keys
//   format    required; an output format word of kOutputFormats (name or alias, any case)
//   script    a filter script file, relative to the recipe's folder
//   name      a name pattern (default "{name}")
//   folder    a folder below DEST, relative, without ".." ("" or "." for DEST itself)
//   quality   1 to 100, for formats with a quality setting
//   lossless  true or false; true is refused for formats that are always lossy
// Each OutputSpec comes back with its script resolved against the recipe's folder, its folder
// normalised ("a//./b/" gives "a/b") and its label "output N (format)". Throws RecipeError for
// anything else: a syntax error, an unknown key, a value of the wrong type or out of range, an
// unreadable script, no output at all, or two outputs that would write the same names.
std::vector<OutputSpec> ReadRecipe(const std::string& path);

// What is wrong with a name pattern, or "" when it can be used: the name-pattern parser's
// verdict, and no control character (TOML strings may hold them).
std::string CheckNamePattern(std::string_view pattern);
