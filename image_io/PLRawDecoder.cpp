#include "PLRawDecoder.h"

#include <libraw.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <new>
#include <string>
#include <thread>

#include "PLBitmapLimits.h"
#include "PLErrorCodes.h"
#include "PLPicType.h"

namespace {

// LibRaw's own ceiling on the raw data it unpacks, kept at the bitmaps' one.
constexpr unsigned kMaxRawMemoryMb = static_cast<unsigned>(kMaxBitmapBlockBytes >> 20);

std::string Text(const char* field, size_t capacity) {
    return std::string(field, strnlen(field, capacity));
}

std::string Rational(double value) {
    if (!std::isfinite(value) || value <= 0 || value > 1e6) return {};
    // Exposure times below a second read as 1/n, as cameras write them.
    if (value < 1.0) return "1/" + std::to_string(std::lround(1.0 / value));
    return std::to_string(std::lround(value * 10)) + "/10";
}

// The camera fields LibRaw read, for files whose Exif is not a plain TIFF structure.
std::vector<uint8_t> ExifFromFields(const libraw_data_t& d) {
    PLPrepareExiv2();
    try {
        Exiv2::ExifData exif;
        const auto setText = [&](const char* key, const std::string& value) {
            if (!value.empty()) exif[key] = value;
        };
        setText("Exif.Image.Make", Text(d.idata.make, sizeof d.idata.make));
        setText("Exif.Image.Model", Text(d.idata.model, sizeof d.idata.model));
        setText("Exif.Image.Artist", Text(d.other.artist, sizeof d.other.artist));
        setText("Exif.Image.ImageDescription", Text(d.other.desc, sizeof d.other.desc));
        setText("Exif.Photo.LensModel", Text(d.lens.Lens, sizeof d.lens.Lens));
        if (d.other.timestamp > 0) {
            std::tm local{};
            char stamp[32];
            if (localtime_r(&d.other.timestamp, &local) &&
                std::strftime(stamp, sizeof stamp, "%Y:%m:%d %H:%M:%S", &local) == 19) {
                exif["Exif.Photo.DateTimeOriginal"] = std::string(stamp);
            }
        }
        const auto setRational = [&](const char* key, double value) {
            const std::string r = Rational(value);
            if (r.empty()) return;
            Exiv2::URationalValue v;
            if (v.read(r) == 0) exif[key] = v;
        };
        setRational("Exif.Photo.ExposureTime", d.other.shutter);
        setRational("Exif.Photo.FNumber", d.other.aperture);
        setRational("Exif.Photo.FocalLength", d.other.focal_len);
        if (d.other.iso_speed >= 1 && d.other.iso_speed <= 65535) {
            exif["Exif.Photo.ISOSpeedRatings"] = static_cast<uint16_t>(d.other.iso_speed);
        }
        if (exif.empty()) return {};
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        if (blob.size() > kMaxExifBlockBytes) return {};
        return blob;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

// The mapped bytes as LibRaw's input. LibRaw reads zeros where a file points past its end;
// such a seek while unpacking is remembered, so that the file fails instead of giving a
// picture of nothing.
class BoundedStream : public LibRaw_buffer_datastream {
public:
    BoundedStream(const uint8_t* data, size_t size)
        : LibRaw_buffer_datastream(const_cast<uint8_t*>(data), size) {}  // read only

    int seek(INT64 offset, int whence) override {
        if (watching) {
            const INT64 base = whence == SEEK_CUR ? tell() : whence == SEEK_END ? size() : 0;
            if (offset > size() - base) pastEnd = true;
        }
        return LibRaw_buffer_datastream::seek(offset, whence);
    }

    bool watching = false;
    bool pastEnd = false;
};

// The develops running in this process now, each with its own OpenMP team.
std::atomic<int> s_Developing{0};

// Sets the calling thread's OpenMP team for one develop, and restores it afterwards.
class DevelopTeam {
public:
    explicit DevelopTeam(uint64_t rawPixels) : m_Previous(omp_get_max_threads()) {
        const int developing = ++s_Developing;
        omp_set_num_threads(PLRawDecoder::DevelopThreads(std::thread::hardware_concurrency(),
                                                         developing, rawPixels));
    }
    ~DevelopTeam() {
        omp_set_num_threads(m_Previous);
        --s_Developing;
    }
    DevelopTeam(const DevelopTeam&) = delete;
    DevelopTeam& operator=(const DevelopTeam&) = delete;

private:
    int m_Previous;
};

}  // namespace

int PLRawDecoder::DevelopThreads(unsigned cores, int developing, uint64_t rawPixels) {
    const uint64_t share =
        std::max<uint64_t>(1, cores / static_cast<unsigned>(std::max(1, developing)));
    const uint64_t bySize = std::max<uint64_t>(1, rawPixels / kPixelsPerDevelopThread);
    return static_cast<int>(std::min({share, bySize, uint64_t{kMaxDevelopThreads}}));
}

struct PLRawDecoder::State {
    State(const uint8_t* data, size_t size)
        : stream(data, size),
          raw(LIBRAW_OPIONS_NO_MEMERR_CALLBACK | LIBRAW_OPIONS_NO_DATAERR_CALLBACK) {}

    BoundedStream stream;  // outlives the LibRaw that reads it
    LibRaw raw;            // its default callbacks would print to stderr
};

PLRawDecoder::PLRawDecoder() = default;
PLRawDecoder::~PLRawDecoder() = default;

void PLRawDecoder::Close() noexcept {
    m_State.reset();
}

void PLRawDecoder::RaiseLibRawError(int code) {
    int pl = PL_ERR_FORMAT_UNKNOWN;
    switch (code) {
        case LIBRAW_FILE_UNSUPPORTED:
        case LIBRAW_NOT_IMPLEMENTED:
            pl = PL_ERR_FORMAT_NOT_SUPPORTED;
            break;
        case LIBRAW_IO_ERROR:  // the only input is the mapped file: reads fail at its end
            pl = PL_ERR_END_OF_FILE;
            break;
        case LIBRAW_UNSUFFICIENT_MEMORY:
        case LIBRAW_TOO_BIG:
        case LIBRAW_MEMPOOL_OVERFLOW:
            pl = PL_ERR_NO_MEMORY;
            break;
        default:
            break;
    }
    raiseError(pl, std::string("RAW decoder: ") + libraw_strerror(code) + ".");
}

void PLRawDecoder::CheckRawSize(size_t fileSize) const {
    const libraw_data_t& d = m_State->raw.imgdata;
    const int rawWidth = d.sizes.raw_width, rawHeight = d.sizes.raw_height;
    const int width = d.sizes.width, height = d.sizes.height;
    if (rawWidth <= 0 || rawHeight <= 0 || width <= 0 || height <= 0) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "RAW decoder: the image has no pixels.");
    }
    // The raw samples (one per pixel behind a colour filter, up to four otherwise, 16 bits
    // each) and the developed bitmap must each pass the ceiling.
    const int samples = d.idata.filters != 0 || d.idata.colors == 1 ? 1 : 4;
    PLCheckedPixelBlockBytes(rawWidth, rawHeight, PLUnpaddedRowBytes(rawWidth, 16 * samples));
    CheckBitmapSize(width, height, PLPixelFormat::R8G8B8);
    const uint64_t rawBytes =
        uint64_t{2} * samples * static_cast<uint64_t>(rawWidth) * static_cast<uint64_t>(rawHeight);
    if (rawBytes / kMaxRawExpansion > fileSize) {
        raiseError(PL_ERR_FORMAT_UNKNOWN,
                   "RAW decoder: the raw image of " + std::to_string(rawWidth) + " x " +
                       std::to_string(rawHeight) + " pixels is larger than the file can hold.");
    }
}

PLBmpInfo PLRawDecoder::ReadHeader(PLDataSource& source) {
    m_Orientation = {};
    m_Metadata.Clear();
    const uint8_t* data = source.GetBufferPtr();
    const size_t size = source.GetRemaining();

    m_State = std::make_unique<State>(data, size);
    LibRaw& raw = m_State->raw;
    libraw_output_params_t& params = raw.imgdata.params;
    params.use_camera_wb = 1;
    params.output_color = 1;  // sRGB
    params.output_bps = 8;
    params.user_flip = -1;  // the camera's orientation
    params.max_raw_memory_mb = kMaxRawMemoryMb;

    if (const int rc = raw.open_datastream(&m_State->stream); rc != LIBRAW_SUCCESS) {
        RaiseLibRawError(rc);
    }
    CheckRawSize(size);
    {
        const DevelopTeam team(uint64_t{raw.imgdata.sizes.raw_width} *
                               raw.imgdata.sizes.raw_height);
        m_State->stream.watching = true;
        if (const int rc = raw.unpack(); rc != LIBRAW_SUCCESS) RaiseLibRawError(rc);
        m_State->stream.watching = false;
        if (m_State->stream.pastEnd) {
            raiseError(PL_ERR_END_OF_FILE,
                       "RAW decoder: the raw data lies past the end of the file.");
        }
        if (const int rc = raw.dcraw_process(); rc != LIBRAW_SUCCESS) RaiseLibRawError(rc);
    }

    int width = 0, height = 0, colours = 0, bits = 0;
    raw.get_mem_image_format(&width, &height, &colours, &bits);
    if (bits != 8 || (colours != 1 && colours != 3)) {
        raiseError(PL_ERR_FORMAT_NOT_SUPPORTED,
                   "RAW decoder: this colour layout is not supported.");
    }
    if (width <= 0 || height <= 0) {
        raiseError(PL_ERR_FORMAT_UNKNOWN, "RAW decoder: the image has no pixels.");
    }
    const PLPixelFormat& format = colours == 1 ? PLPixelFormat::L8 : PLPixelFormat::R8G8B8;
    CheckBitmapSize(width, height, format);
    ReadMetadata(data, size, width, height);
    return PLBmpInfo({width, height}, {}, format);
}

void PLRawDecoder::ReadMetadata(const uint8_t* file, size_t size, int width, int height) {
    const libraw_data_t& d = m_State->raw.imgdata;
    if (d.idata.xmpdata && d.idata.xmplen > 0) {
        PLKeepBlock(m_Metadata.xmp, reinterpret_cast<const uint8_t*>(d.idata.xmpdata),
                    d.idata.xmplen, kMaxXmpPacketBytes, "XMP packet", m_Metadata.warning);
    }
    // A TIFF-structured file carries its camera's fields as they are; others get what LibRaw
    // read of them.
    if (PLIsTiffCameraRaw(file, size)) m_Metadata.exif = PLExifFromTiff(file, size);
    if (m_Metadata.exif.empty()) m_Metadata.exif = ExifFromFields(d);
    // The pixels are upright already: the Exif says so, or the output would turn them again.
    PLPictureChange upright;
    upright.turned = upright.changed = true;
    upright.width = width;
    upright.height = height;
    PLJoinWarning(m_Metadata.warning, PLFitMetadataToPicture(m_Metadata, upright));
}

void PLRawDecoder::GetImage(PLBmp& bmp) {
    uint8_t* const* rows = bmp.Rows();
    const int height = bmp.Height();
    // A bitmap held in one block is filled in place; the channels land blue first.
    const ptrdiff_t stride = height > 1 ? rows[1] - rows[0] : bmp.RowBytes();
    bool oneBlock = stride >= bmp.RowBytes();
    for (int y = 1; oneBlock && y < height; ++y) oneBlock = rows[y] - rows[y - 1] == stride;
    if (oneBlock) {
        if (const int rc = m_State->raw.copy_mem_image(rows[0], static_cast<int>(stride), 1);
            rc != LIBRAW_SUCCESS) {
            RaiseLibRawError(rc);
        }
        return;
    }
    int rc = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(
        m_State->raw.dcraw_make_mem_image(&rc), LibRaw::dcraw_clear_mem);
    if (!image) RaiseLibRawError(rc == LIBRAW_SUCCESS ? LIBRAW_UNSUFFICIENT_MEMORY : rc);
    const size_t channels = image->colors;
    const size_t rowBytes = static_cast<size_t>(image->width) * channels;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = image->data + rowBytes * static_cast<size_t>(y);
        uint8_t* dst = rows[y];
        if (channels == 1) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        for (size_t x = 0; x < image->width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}
