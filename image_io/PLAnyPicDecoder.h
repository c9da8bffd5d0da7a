#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "PLBmp.h"
#include "PLDataSource.h"
#include "PLExifOrientation.h"
#include "PLImageMetadata.h"
#include "PLObject.h"
#include "PLPicDecoder.h"
#include "PLPicType.h"
#include "PLPixelFormat.h"
#include "PLProgressNotification.h"

// Reads an image file of any known type into a bitmap: detects the type, hands the file to the
// reader of that type and re-creates the target bitmap at the image's size and format. Owns one
// reader per type for its whole life.
class PLAnyPicDecoder : public PLObject {
public:
    PLAnyPicDecoder();
    ~PLAnyPicDecoder() override;
    PLAnyPicDecoder(const PLAnyPicDecoder&) = delete;
    PLAnyPicDecoder& operator=(const PLAnyPicDecoder&) = delete;

    // Reads the file at path (UTF-8) into bmp. format Unspecified keeps the reader's pixel
    // format; another (32-bit) format converts the image after reading. Progress, when given,
    // hears 0.0 before and 1.0 after the read. Throws PLTextException on every failure; the
    // file is closed and unmapped on every path out. bmp is untouched by failures before the
    // image's header has been read, and may be re-created and partly filled after.
    void DecodeFileInto(const std::string& path, PLBmp& bmp,
                        const PLPixelFormat& format = PLPixelFormat::Unspecified,
                        PLIProgressNotification* progress = nullptr);

    // The same read on bytes already in memory; fileName takes part in the metafile test only.
    void DecodeSourceInto(PLDataSource& source, std::string_view fileName, PLBmp& bmp,
                          const PLPixelFormat& format = PLPixelFormat::Unspecified);

    // How DecodeUprightInto prepares the picture.
    struct Preparation {
        bool autoOrient = true;  // turn the picture upright by the file's orientation
        bool toSrgb = false;     // convert the colours from the file's profile to sRGB
    };

    // The picture a filter script sees, shared by the converter and the editor's preview so
    // that they never disagree: DecodeFileInto, then turned upright by the file's orientation
    // (Exif or TIFF) unless told not to, then PrepareColour. Returns the file's warnings, empty
    // if none ("; " between them): an unusable orientation is reported and the picture is kept
    // as stored; an unreadable Exif block, or a block too large to carry, is reported (even
    // without autoOrient, as it is not carried); so is a colour profile that cannot be used.
    std::string DecodeUprightInto(const std::string& path, PLBmp& bmp, const Preparation& how,
                                  const PLPixelFormat& format = PLPixelFormat::Unspecified);

    // The orientation the last read found in the file (as stored when it has none).
    const PLExifOrientation& Orientation() const { return m_Orientation; }
    // True when the last DecodeUprightInto turned the stored pixels.
    bool Turned() const { return m_Turned; }
    // What the last read found in the file beside the pixels; the caller may take it.
    PLImageMetadata& Metadata() { return m_Metadata; }

    // The colour step of the shared picture: runs on the upright picture before any filter
    // script, with the file's metadata. A file without a colour profile is sRGB already. A
    // profile that cannot describe the pixels is reported (the returned warning) and dropped:
    // the pixels stay as decoded and nothing claims what they mean. With toSrgb a usable
    // profile is applied (the pixels become sRGB) and dropped; without, the pixels are left
    // alone and the profile travels to the output. Pixel formats the conversion does not take
    // are widened to 32 bits first, only when there is a profile.
    static std::string PrepareColour(PLBmp& bmp, PLImageMetadata& metadata, bool toSrgb);

private:
    static constexpr size_t kTypeCount = static_cast<size_t>(PLPicType::Emf) + 1;

    PLPicDecoder& ReaderFor(PLPicType type);

    // One reader per type, indexed by PLPicType; Wmf and Emf share the metafile reader.
    std::array<std::unique_ptr<PLPicDecoder>, kTypeCount> m_Readers;
    PLExifOrientation m_Orientation;
    PLImageMetadata m_Metadata;
    bool m_Turned = false;
};
