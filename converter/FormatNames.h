#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterOptions.h"

// The output format named by a command-line word such as "png" or "JPEG" (any case; the
// aliases of kOutputFormats, "jpg" and "tif", are accepted too).
std::optional<OutputFormat> OutputFormatFromName(std::string_view name);

// The file extension written for a format, without the dot: bmp, png, jpg, tif, webp.
const char* OutputExtension(OutputFormat format);

// The output switches for messages and --help: "-bmp, -jpeg, ... or -webp".
std::string OutputSwitchList();

// The extensions (lower case, without the dot) of the input format a user names, with its
// usual synonyms: "jpg" gives jpg, jpeg, jpe, jfif, jif. "raw" gives every camera RAW
// extension, and each of those (such as "nef") gives only itself. A leading "*." or "." is ignored.
// Empty when the name is no image format we read.
std::vector<std::string> InputExtensionsFor(std::string_view name);

// True when the file name's last extension is one of extensions, in any letter case.
bool HasExtensionIn(std::string_view fileName, const std::vector<std::string>& extensions);

// The names the input format may be given by, for messages and --help.
const char* KnownInputFormatNames();
