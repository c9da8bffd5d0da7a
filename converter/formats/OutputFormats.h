#pragma once

#include <string_view>

// The formats the converter writes. A new one is an enumerator, a row of kOutputFormats and
// its encoder in the converter's encoder factory; the switches, extensions, --help and the
// launcher's list follow from the row.
enum class OutputFormat {
    Bmp,
    Png,
    Jpeg,
    Tiff,
    WebP,
    Avif,
    Heic,
    Jxl,
};

// What --lossless means for a format.
enum class LosslessMode {
    Always,    // the format loses nothing anyway; --lossless changes nothing
    Optional,  // lossy by default (--quality), exact with --lossless
    Never,     // always lossy: --lossless is a usage error
};

struct OutputFormatRow {
    OutputFormat format;
    std::string_view label;      // the launcher's list entry
    std::string_view name;       // the switch without its dash, as the launcher passes it
    std::string_view alias;      // another accepted switch word ("" for none)
    std::string_view extension;  // written, without the dot
    bool quality;                // --quality drives it
    LosslessMode lossless;
    std::string_view description;  // how the files are written, for --help
};

// In the launcher's order: the original four sorted, newer formats after them.
inline constexpr OutputFormatRow kOutputFormats[] = {
    {OutputFormat::Bmp, "BMP", "bmp", "", "bmp", false, LosslessMode::Always, "BMP 24-bit"},
    {OutputFormat::Jpeg, "JPEG", "jpeg", "jpg", "jpg", true, LosslessMode::Never,
     "JPEG baseline 4:2:0"},
    {OutputFormat::Png, "PNG", "png", "", "png", false, LosslessMode::Always,
     "PNG as 8-bit RGB (RGBA when the image has alpha)"},
    {OutputFormat::Tiff, "TIFF", "tiff", "tif", "tif", false, LosslessMode::Always, "TIFF LZW"},
    {OutputFormat::WebP, "WebP", "webp", "", "webp", true, LosslessMode::Optional,
     "WebP lossy (lossless with --lossless), with alpha when the image has it"},
    {OutputFormat::Avif, "AVIF", "avif", "", "avif", true, LosslessMode::Optional,
     "AVIF lossy 4:2:0 (lossless 4:4:4 with --lossless), with alpha when the image has it"},
    {OutputFormat::Heic, "HEIC", "heic", "", "heic", true, LosslessMode::Optional,
     "HEIC lossy 4:2:0 (lossless 4:4:4 with --lossless), with alpha when the image has it"},
    {OutputFormat::Jxl, "JPEG XL", "jxl", "", "jxl", true, LosslessMode::Optional,
     "JPEG XL lossy (lossless with --lossless), with alpha when the image has it"},
};

inline constexpr const OutputFormatRow* FindOutputFormatRow(OutputFormat format) {
    for (const OutputFormatRow& row : kOutputFormats) {
        if (row.format == format) return &row;
    }
    return nullptr;
}

// The row whose launcher label is label (exact), or nullptr.
inline constexpr const OutputFormatRow* FindOutputFormatByLabel(std::string_view label) {
    for (const OutputFormatRow& row : kOutputFormats) {
        if (row.label == label) return &row;
    }
    return nullptr;
}
