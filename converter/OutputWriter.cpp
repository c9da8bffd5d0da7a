/*
 * Carries out a planned output. MakeEncoder picks the codec, and WriteOutput makes the folder,
 * encodes into a temporary file there and publishes it under the planned path once it is complete.
 * Failures it handles come back as a Failed result with a message, and writeError is filled in as
 * well when a system call was the cause.
 */
#include "OutputWriter.h"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "FileSystem.h"
#include "PLAnyBmp.h"
#include "PLBmpEncoder.h"
#include "PLFileSink.h"
#include "PLHEIFEncoder.h"
#include "PLJPEGEncoder.h"
#include "PLJXLEncoder.h"
#include "PLPNGEncoder.h"
#include "PLTIFFEncoder.h"
#include "PLTextException.h"
#include "PLWEBPEncoder.h"

std::unique_ptr<PLPicEncoder> MakeEncoder(const OutputSpec& output, bool withAlpha) {
    const int quality = output.quality;
    switch (output.format) {
        case OutputFormat::Bmp: return std::make_unique<PLBmpEncoder>();
        case OutputFormat::Png: return std::make_unique<PLPNGEncoder>(withAlpha);
        case OutputFormat::Jpeg: return std::make_unique<PLJPEGEncoder>(quality);
        case OutputFormat::Tiff: return std::make_unique<PLTIFFEncoder>(withAlpha);
        case OutputFormat::WebP:
            return std::make_unique<PLWEBPEncoder>(quality, output.lossless, withAlpha);
        case OutputFormat::Avif:
            return std::make_unique<PLHEIFEncoder>(PLHEIFEncoder::Codec::Av1, quality,
                                                   output.lossless, withAlpha);
        case OutputFormat::Heic:
            return std::make_unique<PLHEIFEncoder>(PLHEIFEncoder::Codec::Hevc, quality,
                                                   output.lossless, withAlpha);
        case OutputFormat::Jxl:
            return std::make_unique<PLJXLEncoder>(quality, output.lossless, withAlpha);
    }
    // A format added to the enum without a case above ends up here, with no encoder.
    return nullptr;
}

bool IsEncodableLayout(const PLPixelFormat& f) {
    // On a little-endian machine the mask 0xFF is the first byte in memory, so these masks mean B,
    // G, R in that order. The fourth byte of a 32-bit pixel is not looked at.
    return (f.BitsPerPixel() == 32 || f.BitsPerPixel() == 24) &&
           f.ChannelMask(PLPixelFormat::B) == 0xFF && f.ChannelMask(PLPixelFormat::G) == 0xFF00 &&
           f.ChannelMask(PLPixelFormat::R) == 0xFF0000;
}

OutputResult WriteOutput(const PlannedOutput& planned, const PLBmpBase& image,
                         const PLPicEncoder& encoder, bool skipExisting,
                         TemporaryFiles& temporaries, int& writeError) {
    using Kind = OutputResult::Kind;
    const std::string& target = planned.path;
    if (const int err = MakeFolders(ParentOf(target)); err != 0) {
        writeError = err;
        return {Kind::Failed,
                "cannot create folder " + ParentOf(target) + ": " + SystemErrorText(err)};
    }
    std::string temporary;
    const int fd = temporaries.Create(ParentOf(target), temporary);
    if (fd < 0) {
        // errno is copied before the message is built, as the string work may change it.
        writeError = errno;
        return {Kind::Failed,
                "cannot write in " + ParentOf(target) + ": " + SystemErrorText(writeError)};
    }
    std::string error;
    try {
        PLFileSink sink(fd);
        try {
            encoder.Encode(image, sink);
        } catch (...) {
            // The sink is destroyed before the outer handlers run, so its error must be fetched
            // here; the rethrow leaves the message to them.
            writeError = sink.Error();
            throw;
        }
    } catch (const PLTextException& e) {
        error = e.Text();
    } catch (const std::bad_alloc&) {
        error = "out of memory while writing";
    }
    // close can report a write error that was delayed until now. It stands first in the condition
    // so that the descriptor is closed after a failed encoding too, whose message is then kept.
    if (::close(fd) != 0 && error.empty()) {
        writeError = errno;
        error = "Writing failed: " + SystemErrorText(writeError);
    }
    if (!error.empty()) {
        temporaries.Discard(temporary);
        return {Kind::Failed, error};
    }
    const int err = temporaries.Publish(temporary, target, !skipExisting);
    // With skipExisting a file at the target is an expected outcome, not a refusal by the
    // destination, so writeError stays as it is.
    if (err == EEXIST && skipExisting) return {Kind::Existing, target};
    if (err != 0) {
        writeError = err;
        return {Kind::Failed, "cannot create " + target + ": " + SystemErrorText(err)};
    }
    return {Kind::Written, target, planned.renamed};
}
