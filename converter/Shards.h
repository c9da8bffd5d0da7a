#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
