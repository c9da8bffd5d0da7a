/*
 * Decodes a picture file by detecting its type and handing the data to one of the readers that the
 * constructor creates and later reads reuse. DecodeFileInto opens the file and passes it to
 * DecodeSourceInto, which picks the reader, fills the bitmap and moves orientation and metadata
 * into the members. DecodeUprightInto builds on that: it turns the pixels if asked, then deals
 * with the colour profile. The members describe the latest read only.
 */
#include "PLAnyPicDecoder.h"

#include "PLAnyBmp.h"
#include "PLBmpDecoder.h"
#include "PLByteOrder.h"
#include "PLColourProfile.h"
#include "PLErrorCodes.h"
#include "PLFileSource.h"
#include "PLGIFDecoder.h"
#include "PLHEIFDecoder.h"
#include "PLIFF85Decoder.h"
#include "PLJXLDecoder.h"
#include "PLJPEGDecoder.h"
#include "PLPCXDecoder.h"
#include "PLPGMDecoder.h"
#include "PLPNGDecoder.h"
#include "PLPPMDecoder.h"
#include "PLPSDDecoder.h"
#include "PLPictDecoder.h"
#include "PLRawDecoder.h"
#include "PLSGIDecoder.h"
#include "PLTGADecoder.h"
#include "PLTIFFDecoder.h"
#include "PLWEBPDecoder.h"
#include "PLWEMFDecoder.h"

namespace {

// The longest path (its terminating zero included) that an open-failure message quotes.
constexpr size_t kMaxQuotedPathBytes = 899;

// Runs Close on the reader whichever way the read ends.
class ReaderCloser {
public:
    explicit ReaderCloser(PLPicDecoder& reader) : m_Reader(reader) {}
    ~ReaderCloser() { m_Reader.Close(); }
    ReaderCloser(const ReaderCloser&) = delete;
    ReaderCloser& operator=(const ReaderCloser&) = delete;

private:
    PLPicDecoder& m_Reader;
};

size_t Index(PLPicType type) { return static_cast<size_t>(type); }

}  // namespace

PLAnyPicDecoder::PLAnyPicDecoder() {
    m_Readers[Index(PLPicType::Bmp)] = std::make_unique<PLBmpDecoder>();
    m_Readers[Index(PLPicType::Tga)] = std::make_unique<PLTGADecoder>();
    m_Readers[Index(PLPicType::Gif)] = std::make_unique<PLGIFDecoder>();
    m_Readers[Index(PLPicType::Tiff)] = std::make_unique<PLTIFFDecoder>();
    auto jpeg = std::make_unique<PLJPEGDecoder>();
    // Dereferences jpeg, so this line must come before the move below, which leaves jpeg null.
    m_Readers[Index(PLPicType::Pict)] = std::make_unique<PLPictDecoder>(*jpeg);  // JPEG inside
    m_Readers[Index(PLPicType::Jpeg)] = std::move(jpeg);
    m_Readers[Index(PLPicType::Png)] = std::make_unique<PLPNGDecoder>();
    m_Readers[Index(PLPicType::Pcx)] = std::make_unique<PLPCXDecoder>();
    m_Readers[Index(PLPicType::Pgm)] = std::make_unique<PLPGMDecoder>();
    m_Readers[Index(PLPicType::Ppm)] = std::make_unique<PLPPMDecoder>();
    m_Readers[Index(PLPicType::Psd)] = std::make_unique<PLPSDDecoder>();
    m_Readers[Index(PLPicType::Sgi)] = std::make_unique<PLSGIDecoder>();
    m_Readers[Index(PLPicType::Iff85)] = std::make_unique<PLIFF85Decoder>();
    m_Readers[Index(PLPicType::Raw)] = std::make_unique<PLRawDecoder>();
    m_Readers[Index(PLPicType::WebP)] = std::make_unique<PLWEBPDecoder>();
    m_Readers[Index(PLPicType::Heif)] = std::make_unique<PLHEIFDecoder>();
    m_Readers[Index(PLPicType::Jxl)] = std::make_unique<PLJXLDecoder>();
    m_Readers[Index(PLPicType::Wmf)] = std::make_unique<PLWEMFDecoder>();
}

PLAnyPicDecoder::~PLAnyPicDecoder() = default;

// EpsTiff and Emf have no reader of their own. A new type needs one in the constructor or a case
// here, because default dereferences its slot unchecked. The Unknown case relies on raiseError not
// returning.
PLPicDecoder& PLAnyPicDecoder::ReaderFor(PLPicType type) {
    switch (type) {
    case PLPicType::Unknown:
        PLPicDecoder::raiseError(PL_ERR_UNKNOWN_FILE_TYPE, "Unknown file type.");
    case PLPicType::EpsTiff:
        return *m_Readers[Index(PLPicType::Tiff)];
    case PLPicType::Emf:
        return *m_Readers[Index(PLPicType::Wmf)];
    default:
        return *m_Readers[Index(type)];
    }
}

void PLAnyPicDecoder::DecodeFileInto(const std::string& path, PLBmp& bmp,
                                     const PLPixelFormat& format,
                                     PLIProgressNotification* progress) {
    if (progress) progress->OnProgress(0.0);
    PLFileSource source;
    if (const int error = source.Open(path); error != 0) {
        // The added 1 is the terminating zero: a path of 898 bytes is still quoted, one of 899 is
        // not.
        const bool tooLong = path.size() + 1 > kMaxQuotedPathBytes;
        PLPicDecoder::raiseError(
            error, "Opening " + (tooLong ? std::string("{{Filename too long}}") : path) + " failed");
    }
    DecodeSourceInto(source, path, bmp, format);
    source.Close();
    if (progress) progress->OnProgress(1.0);
}

void PLAnyPicDecoder::DecodeSourceInto(PLDataSource& source, std::string_view fileName,
                                       PLBmp& bmp, const PLPixelFormat& format) {
    // Cleared before anything can fail, so that a failed read does not leave the previous
    // picture's values.
    m_Orientation = {};
    m_Metadata.Clear();
    m_Turned = false;
    PLPicType type = DetectFileType(fileName, source.GetBufferPtr(), source.GetRemaining());
    // Detection saw the first bytes only; a RAW file's first directory may lie further on.
    if (type == PLPicType::Tiff &&
        PLIsTiffCameraRaw(source.GetBufferPtr(), source.GetRemaining())) {
        type = PLPicType::Raw;
    }
    PLPicDecoder& reader = ReaderFor(type);
    if (type == PLPicType::EpsTiff) {
        // The DOS EPS header gives the TIFF section's start and length (detection checked
        // that both are there and non-zero).
        const uint8_t* header = source.GetBufferPtr();
        const uint32_t offset = PLReadLE32(header + 20);
        const uint32_t length = PLReadLE32(header + 24);
        // The skip comes before the limit, so that length counts from the section's start: offset
        // 32 and length 5000 give the reader bytes 32 to 5031.
        source.ReadNBytes(offset);
        source.LimitRemaining(length);
    }

    // Stands before ReadHeader so that the reader is closed even when the header cannot be parsed.
    ReaderCloser closer(reader);
    const PLBmpInfo info = reader.ReadHeader(source);
    if (info.Width() <= 0 || info.Height() <= 0) {
        PLPicDecoder::raiseError(PL_ERR_FORMAT_UNKNOWN, "The image has no pixels.");
    }
    // A matching format decodes straight into bmp, which may be left half filled if GetImage
    // fails. Otherwise a second bitmap is held for the conversion, and bmp stays untouched until
    // decoding has succeeded.
    if (format == PLPixelFormat::Unspecified || format == info.Format()) {
        bmp.AllocateLike(info);
        reader.GetImage(bmp);
    } else {
        PLAnyBmp decoded;
        decoded.AllocateLike(info);
        reader.GetImage(decoded);
        bmp.CopyFrom(decoded, format);
    }
    m_Orientation = reader.Orientation();
    // A moved-from object's content is unspecified, so the reader's own metadata is cleared lest
    // it show up with the next picture.
    m_Metadata = std::move(reader.Metadata());
    reader.Metadata().Clear();
}

std::string PLAnyPicDecoder::DecodeUprightInto(const std::string& path, PLBmp& bmp,
                                               const Preparation& how,
                                               const PLPixelFormat& format) {
    DecodeFileInto(path, bmp, format);
    std::string warnings;
    // Orientation 1 is upright: a value of 6 turns the pixels and sets m_Turned, 1 leaves it
    // false. Without autoOrient the pixels stay as stored, and only an unreadable orientation is
    // worth a warning.
    if (how.autoOrient) {
        PLApplyOrientation(bmp, m_Orientation.value);
        m_Turned = m_Orientation.value != 1;
        PLJoinWarning(warnings, m_Orientation.warning);
    } else if (m_Orientation.unreadable) {
        PLJoinWarning(warnings, m_Orientation.warning);
    }
    PLJoinWarning(warnings, m_Metadata.warning);
    PLJoinWarning(warnings, PrepareColour(bmp, m_Metadata, how.toSrgb));
    return warnings;
}

// Returns a warning, or empty text. Afterwards a non-empty metadata.icc has passed the check
// against bmp's pixels as they stand; an empty one means there was none, it was rejected, or the
// pixels were converted to sRGB.
std::string PLAnyPicDecoder::PrepareColour(PLBmp& bmp, PLImageMetadata& metadata, bool toSrgb) {
    std::vector<uint8_t>& icc = metadata.icc;
    if (icc.empty()) return {};
    if (!PLTakesColourProfile(bmp)) {
        // No reader that keeps a profile gives such pixels today; widened, they can be checked.
        PLAnyBmp wide;
        const bool alpha = bmp.Format().ChannelMask(PLPixelFormat::A) != 0;
        wide.CopyFrom(bmp, alpha ? PLPixelFormat::A8R8G8B8 : PLPixelFormat::X8R8G8B8);
        bmp.CopyFrom(wide);
    }
    // The check's transform is cached per thread, so carrying a profile costs a batch little;
    // only toSrgb touches the pixels.
    const std::string why = PLCheckColourProfile(icc, bmp);
    if (!why.empty()) {
        icc.clear();
        return "colour profile ignored (" + why + ")";
    }
    if (toSrgb) {
        PLConvertToSRGB(icc, bmp);
        // The pixels no longer match the profile; if it stayed, a later user would apply it a
        // second time.
        icc.clear();
    }
    return {};
}
