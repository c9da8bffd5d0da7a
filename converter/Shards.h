#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "NamePattern.h"
#include "OutputSpec.h"
#include "SourceScan.h"

// Splitting one run into N shares (--shard K/N) that separate processes convert: each share
// takes the files whose share key hashes to it, so files that could reach the same output name
// share a share and get the renames one run gives them, and a file's share depends on its own
// name only.

// The key: with the folders kept, the file's folder below SOURCE, "/", and its name without
// the last extension; with -nopres that name alone. Every trailing "-N" that a rename could
// have added (N a number from 2 without leading zero) is cut off, since "a-2" may be the
// output of "a" as well as a name of its own; and ASCII letters are lowered, since a
// case-insensitive destination takes "A.png" and "a.png" as one file.
std::string ShareKey(const SourceFile& file, bool preserveStructure);

// 64-bit FNV-1a: offset basis 14695981039346656037, prime 1099511628211, over the bytes.
uint64_t Fnv1a64(std::string_view bytes);

// The share, 1 to count, of a file: Fnv1a64(ShareKey(...)) % count + 1.
int ShareOf(const SourceFile& file, bool preserveStructure, int count);

// With name patterns (--name) or several outputs the same idea holds for every output a file
// gets: the output's key is its path below DEST without the extension, as far as it is known
// before any file is read (ShareKey's form: the output's folder below DEST, with the file's
// folder when kept, "/", then the pattern's expansion), rename suffixes cut from its last part
// and ASCII lowered. A path part that holds an image token ({date}, {w}, {h}) stands as "*",
// which is sound for the files of one pattern: their parts line up, and two names can only meet
// when every known part agrees. Outputs of different extensions never meet, so each extension's
// keys are kept apart. Where two outputs of one extension have different patterns with image
// tokens, parts no longer line up: their keys are the last part only, or, when a last part holds
// an image token, the extension alone (all such files in one share; a limitation, not a fault).
// With one output whose pattern is "{name}" in DEST itself this is ShareKey exactly.
std::vector<std::string> OutputShareKeys(const SourceFile& file, bool preserveStructure,
                                         const std::vector<OutputSpec>& outputs,
                                         const std::vector<NamePattern>& patterns,
                                         const NameFacts& known);

// Splits files into count shares by their keys: files that have a key in common, directly or
// through other files, share a share, numbered Fnv1a64(the group's smallest key) % count + 1.
// For files with one key each this is the share of that key. Every share of a run lists the
// same files, so every share groups them alike; a file's share depends on the names of the
// files it is grouped with, and nothing else.
std::vector<int> SharesByKeys(const std::vector<std::vector<std::string>>& keys, int count);
