#include "PLJPEGEncoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLTextException.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}  // warnings and traces are dropped, never printed

// The destination buffers compressed data and hands it to the sink, which records write
// failures itself, so no error has to cross the library's frames here.
struct Destination {
    jpeg_destination_mgr pub;
    PLFileSink* sink;
    std::vector<JOCTET> buffer;
};

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer.data();
    dest->pub.free_in_buffer = dest->buffer.size();
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->sink->Write(dest->buffer.data(), dest->buffer.size());
    dest->pub.next_output_byte = dest->buffer.data();
    dest->pub.free_in_buffer = dest->buffer.size();
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->sink->Write(dest->buffer.data(), dest->buffer.size() - dest->pub.free_in_buffer);
}

// The most data one marker segment holds (its length field counts itself).
constexpr size_t kMaxMarkerData = 65533;

// A marker to write after the frame header: its number and payload.
struct Segment {
    int marker;
    std::vector<JOCTET> data;
};

// Everything after setjmp lives outside this function's frame, so nothing with a destructor is
// skipped when the library jumps back.
bool Compress(jpeg_compress_struct& cinfo, ErrorManager& err, Destination& dest,
              const PLBmpBase& bmp, int step, bool grey, int quality,
              const std::vector<uint8_t>* icc, const std::vector<Segment>& segments) {
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.pub;
    cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
    cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
    cinfo.input_components = step;
    cinfo.in_color_space = step == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);  // YCbCr with 2 x 2 luminance sampling: 4:2:0
    // A grey image needs no colour components: the library's RGB-to-grey weights add up to
    // exactly one, so the grey values pass unchanged.
    if (grey) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    const PLPoint dpi = bmp.Resolution();
    if (dpi.x > 0 && dpi.y > 0 && dpi.x <= 65535 && dpi.y <= 65535) {
        cinfo.density_unit = 1;  // dots per inch
        cinfo.X_density = static_cast<UINT16>(dpi.x);
        cinfo.Y_density = static_cast<UINT16>(dpi.y);
    }
    jpeg_start_compress(&cinfo, TRUE);
    for (const Segment& segment : segments) {
        jpeg_write_marker(&cinfo, segment.marker, segment.data.data(),
                          static_cast<unsigned int>(segment.data.size()));
    }
    // The library splits a large profile over as many APP2 markers as it needs.
    if (icc) jpeg_write_icc_profile(&cinfo, icc->data(), static_cast<unsigned int>(icc->size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = bmp.Rows()[cinfo.next_scanline];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Adds an application segment of prefix and data, or says why it was left out.
void AddSegment(std::vector<Segment>& segments, int marker, std::string_view prefix,
                const std::vector<uint8_t>& data, const char* name, std::string& dropped) {
    if (data.empty()) return;
    if (prefix.size() + data.size() > kMaxMarkerData) {
        PLJoinWarning(dropped, std::string(name) + " too large for a JPEG marker, left out");
        return;
    }
    Segment segment{marker, std::vector<JOCTET>(prefix.begin(), prefix.end())};
    segment.data.insert(segment.data.end(), data.begin(), data.end());
    segments.push_back(std::move(segment));
}

}  // namespace

PLJPEGEncoder::PLJPEGEncoder(int quality) : m_Quality(quality) {
    if (quality < 1 || quality > 100) throw std::invalid_argument("JPEG quality must be 1 to 100");
}

void PLJPEGEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    if (bmp.Width() > JPEG_MAX_DIMENSION || bmp.Height() > JPEG_MAX_DIMENSION) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED,
                              "JPEG encoder: the image is larger than 65500 pixels on a side.");
    }
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    Destination dest{};
    dest.sink = &sink;
    dest.buffer.resize(64 * 1024);
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;

    const ColourPlan colour = PlanColour(bmp, step);
    const PLImageMetadata& metadata = Metadata();
    std::vector<Segment> segments;
    std::string dropped;
    using namespace std::string_view_literals;
    AddSegment(segments, JPEG_APP0 + 1, "Exif\0\0"sv, metadata.exif, "Exif data", dropped);
    AddSegment(segments, JPEG_APP0 + 1, "http://ns.adobe.com/xap/1.0/\0"sv, metadata.xmp,
               "XMP packet", dropped);
    if (!metadata.iptc.empty()) {
        AddSegment(segments, JPEG_APP0 + 13, "Photoshop 3.0\0"sv,
                   PLResourcesFromIptc(metadata.iptc), "IPTC data", dropped);
    }
    Warn(dropped);

    const bool ok = Compress(cinfo, err, dest, bmp, step, colour.grey, m_Quality, colour.icc,
                             segments);
    jpeg_destroy_compress(&cinfo);
    if (!ok) throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED, std::string("JPEG encoder: ") + err.message);
    sink.Finish();
}
