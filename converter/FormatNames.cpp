#include "FormatNames.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Groups of extensions that name one format; a user may name the format by any member.
const std::array<std::vector<std::string>, 14> kInputGroups = {{
    {"jpg", "jpeg", "jpe", "jfif", "jif"},
    {"png"},
    {"tif", "tiff"},
    {"gif"},
    {"bmp", "dib", "rle"},
    {"pgm", "ppm", "pnm"},
    {"tga", "targa", "icb", "vda", "vst"},
    {"pcx"},
    {"psd"},
    {"sgi", "rgb", "rgba", "bw"},
    {"iff", "lbm", "ilbm"},
    {"pct", "pict"},
    {"eps", "epsf", "epsi"},
    {"wmf", "emf"},
}};

// Camera RAW files: "raw" names them all, each extension only itself.
const std::vector<std::string> kRawExtensions = {"dng", "cr2", "cr3", "nef", "nrw", "arw",
                                                 "orf", "rw2", "raf", "pef", "srw"};

}  // namespace

std::optional<OutputFormat> OutputFormatFromName(std::string_view name) {
    const std::string n = Lower(name);
    if (n == "bmp") return OutputFormat::Bmp;
    if (n == "png") return OutputFormat::Png;
    if (n == "jpeg" || n == "jpg") return OutputFormat::Jpeg;
    if (n == "tiff" || n == "tif") return OutputFormat::Tiff;
    return std::nullopt;
}

const char* OutputExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Bmp: return "bmp";
        case OutputFormat::Png: return "png";
        case OutputFormat::Jpeg: return "jpg";
        case OutputFormat::Tiff: return "tif";
    }
    return "png";
}

std::vector<std::string> InputExtensionsFor(std::string_view name) {
    if (name.starts_with("*")) name.remove_prefix(1);
    if (name.starts_with(".")) name.remove_prefix(1);
    const std::string n = Lower(name);
    if (n == "raw") return kRawExtensions;
    if (std::find(kRawExtensions.begin(), kRawExtensions.end(), n) != kRawExtensions.end()) {
        return {n};
    }
    for (const auto& group : kInputGroups) {
        if (std::find(group.begin(), group.end(), n) != group.end()) return group;
    }
    return {};
}

bool HasExtensionIn(std::string_view fileName, const std::vector<std::string>& extensions) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ext = Lower(fileName.substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

const char* KnownInputFormatNames() {
    return "jpg (jpeg, jpe, jfif), png, tif (tiff), gif, bmp (dib), pgm (ppm, pnm), "
           "tga, pcx, psd, sgi (rgb), iff (lbm), pict (pct), eps, wmf (emf), "
           "raw (dng, cr2, cr3, nef, nrw, arw, orf, rw2, raf, pef, srw; each alone too)";
}
