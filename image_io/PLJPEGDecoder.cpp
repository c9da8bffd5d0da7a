#include "PLJPEGDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "PLBitmapLimits.h"
#include "PLByteOrder.h"
#include "PLErrorCodes.h"

namespace {

// More scans than any sane progressive file has; beyond this a file only burns time.
constexpr int kMaxScans = 1000;
// libjpeg's own working memory (a progressive file keeps every coefficient) is capped too.
constexpr long kMaxLibraryMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool dataMissing;  // the entropy decoder needed bits past the end of the data
};

struct SourceManager {
    jpeg_source_mgr pub;
    bool ranDry;  // the data ended and a fake end-of-image marker was inserted
};

}  // namespace

// Everything here is plain C data: it is only ever left by longjmp or normal return.
struct PLJPEGDecoder::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};
    SourceManager source{};
    jpeg_progress_mgr progress{};
    bool cmyk = false;
    bool adobeInverted = false;
    JOCTET* icc = nullptr;  // the profile the library assembled from its APP2 markers (malloc)
    unsigned int iccBytes = 0;

    ~State() {
        std::free(icc);
        jpeg_destroy_decompress(&cinfo);
    }
};

namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void SilentOutput(j_common_ptr) {}

// Warnings are dropped, but a scan that ran out of data means the image is incomplete.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) {
        reinterpret_cast<ErrorManager*>(cinfo->err)->dataMissing = true;
    }
}

void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(error->message, sizeof error->message, "Too many scans in the file.");
        std::longjmp(error->jump, 1);
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    src->ranDry = true;
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (static_cast<unsigned long>(count) > src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        FillInputBuffer(cinfo);
        return;
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

// The libjpeg calls live in these two frames, which hold nothing with a destructor: an error
// longjmps back to their setjmp and they return false; the caller then throws.
bool StartRead(PLJPEGDecoder::State* s, const uint8_t* data, size_t size) {
    if (setjmp(s->error.jump)) return false;
    jpeg_create_decompress(&s->cinfo);
    s->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    s->source.pub.init_source = InitSource;
    s->source.pub.fill_input_buffer = FillInputBuffer;
    s->source.pub.skip_input_data = SkipInputData;
    s->source.pub.resync_to_restart = jpeg_resync_to_restart;
    s->source.pub.term_source = TermSource;
    s->source.pub.next_input_byte = data;
    s->source.pub.bytes_in_buffer = size;
    s->cinfo.src = &s->source.pub;
    s->progress.progress_monitor = LimitScans;
    s->cinfo.progress = &s->progress;
    // APP1 holds the Exif block and XMP, APP2 the colour profile, APP13 IPTC; libjpeg bounds
    // each kept marker to its segment.
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(&s->cinfo, JPEG_APP0 + 13, 0xFFFF);

    jpeg_read_header(&s->cinfo, TRUE);
    // A profile whose markers do not fit together is left out by the library.
    if (!jpeg_read_icc_profile(&s->cinfo, &s->icc, &s->iccBytes)) {
        std::free(s->icc);
        s->icc = nullptr;
        s->iccBytes = 0;
    }
    switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s->cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s->cinfo.out_color_space = JCS_CMYK;
        s->cmyk = true;
        s->adobeInverted = s->cinfo.saw_Adobe_marker;
        break;
    default:
        // Writes B, G, R: exactly the bytes of an "R8G8B8" pixel.
        s->cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    jpeg_calc_output_dimensions(&s->cinfo);
    return true;
}

// Converts one CMYK row to B, G, R. Adobe files store the inks inverted (255 = no ink).
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
        bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

bool ReadRows(PLJPEGDecoder::State* s, uint8_t* const* rows, uint8_t* cmykRow) {
    if (setjmp(s->error.jump)) return false;
    jpeg_start_decompress(&s->cinfo);
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        const JDIMENSION y = s->cinfo.output_scanline;
        JSAMPROW row = s->cmyk ? cmykRow : rows[y];
        if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) return true;  // data suspended
        if (s->cmyk) CmykToBgr(cmykRow, rows[y], s->cinfo.output_width, s->adobeInverted);
    }
    return true;
}

}  // namespace

PLJPEGDecoder::PLJPEGDecoder() = default;
PLJPEGDecoder::~PLJPEGDecoder() = default;

void PLJPEGDecoder::Close() noexcept { m_State.reset(); }

PLBmpInfo PLJPEGDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    m_State = std::make_unique<State>();
    State* s = m_State.get();
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = ErrorExit;
    s->error.pub.output_message = SilentOutput;
    s->error.pub.emit_message = OnMessage;
    if (!StartRead(s, source.GetBufferPtr(), source.GetRemaining())) {
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, std::string("JPEG decoder: ") + s->error.message);
    }

    const jpeg_decompress_struct& c = s->cinfo;
    ReadMetadata(c.marker_list);
    if (s->icc) {
        PLKeepBlock(m_Metadata.icc, s->icc, s->iccBytes, kMaxIccProfileBytes, "colour profile",
                    m_Metadata.warning);
    }
    const int expectedComponents = c.out_color_space == JCS_GRAYSCALE ? 1 : s->cmyk ? 4 : 3;
    if (c.output_components != expectedComponents || c.output_width > INT32_MAX ||
        c.output_height > INT32_MAX) {
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, "JPEG decoder: unsupported colour layout.");
    }
    PLPoint resolution;
    if (c.density_unit == 1 || c.density_unit == 2) {
        const double perInch = c.density_unit == 1 ? 1.0 : kCentimetresPerInch;
        resolution = {PLDotsPerInch(c.X_density, perInch), PLDotsPerInch(c.Y_density, perInch)};
    }
    const PLPixelFormat& format =
        c.out_color_space == JCS_GRAYSCALE ? PLPixelFormat::L8 : PLPixelFormat::R8G8B8;
    // A bitmap beyond the ceiling is refused as such, before the data is weighed.
    PLCheckedPixelBlockBytes(static_cast<int>(c.output_width), static_cast<int>(c.output_height),
                             PLUnpaddedRowBytes(c.output_width, format.BitsPerPixel()));
    if (!c.arith_code) {
        // Every Huffman-coded block costs at least one bit, so a file shorter than its blocks
        // is cut short for certain. Saying so now spares decoding (and, for a progressive
        // file, holding the coefficients of) an image the data cannot describe.
        uint64_t blocks = 0;
        for (int i = 0; i < c.num_components; ++i) {
            blocks += uint64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks;
        }
        if (blocks > uint64_t{source.GetRemaining()} * 8) raiseEndOfFile();
    }
    return PLBmpInfo({static_cast<int>(c.output_width), static_cast<int>(c.output_height)},
                     resolution, format);
}

void PLJPEGDecoder::ReadMetadata(const jpeg_marker_struct* markers) {
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    static constexpr char kXmp[] = "http://ns.adobe.com/xap/1.0/";  // with its zero
    static constexpr char kPhotoshop[] = "Photoshop 3.0";
    const auto startsWith = [](const jpeg_marker_struct* m, const void* prefix, size_t bytes) {
        return m->data_length >= bytes && std::memcmp(m->data, prefix, bytes) == 0;
    };
    bool exifSeen = false, xmpSeen = false;
    std::vector<uint8_t> resources;  // Photoshop splits a large block over several APP13s
    for (const jpeg_marker_struct* m = markers; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && !exifSeen && startsWith(m, kExif, sizeof kExif)) {
            // The first Exif segment counts, as in viewers.
            exifSeen = true;
            m_Orientation = PLReadExifOrientation(m->data, m->data_length);
            // An unreadable block is reported once, by the orientation, and not carried.
            if (!m_Orientation.unreadable) {
                m_Metadata.exif.assign(m->data + sizeof kExif, m->data + m->data_length);
            }
        } else if (m->marker == JPEG_APP0 + 1 && !xmpSeen && startsWith(m, kXmp, sizeof kXmp)) {
            xmpSeen = true;
            m_Metadata.xmp.assign(m->data + sizeof kXmp, m->data + m->data_length);
        } else if (m->marker == JPEG_APP0 + 13 && startsWith(m, kPhotoshop, sizeof kPhotoshop)) {
            resources.insert(resources.end(), m->data + sizeof kPhotoshop, m->data + m->data_length);
        }
    }
    if (!resources.empty()) m_Metadata.iptc = PLIptcFromResources(resources.data(), resources.size());
}

void PLJPEGDecoder::GetImage(PLBmp& bmp) {
    State* s = m_State.get();
    std::vector<uint8_t> cmykRow(s->cmyk ? size_t{s->cinfo.output_width} * 4 : 0);
    if (!ReadRows(s, bmp.Rows(), cmykRow.data())) {
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED, std::string("JPEG decoder: ") + s->error.message);
    }
    // A sequential file that lacks only its end marker is complete; a progressive one that ran
    // out of data may be missing whole scans.
    const bool incomplete = s->error.dataMissing || s->cinfo.output_scanline < s->cinfo.output_height ||
                            (s->source.ranDry && s->cinfo.progressive_mode);
    if (incomplete) raiseEndOfFile();
}
