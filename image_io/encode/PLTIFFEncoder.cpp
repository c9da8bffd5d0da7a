/*
 * Writes a bitmap as an LZW-compressed TIFF through libtiff, whose file access is routed onto the
 * sink by callbacks. The Exif block is decoded with Exiv2, its fields are sorted by target
 * directory, and each is converted to the form libtiff expects for its tag. The order is fixed:
 * image tags, rows, image directory, then the Exif and GPS directories, and last the image
 * directory again with their offsets. The callbacks and the error handler share one Client, which
 * has to live until the TIFF handle is closed.
 */
#include "PLTIFFEncoder.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <string>
#include <vector>

#include "PLBmpBase.h"
#include "PLExifOrientation.h"
#include "PLFileSink.h"
#include "PLTextException.h"

namespace {

// libtiff talks to the sink through these procedures; its messages land in the error text of
// this handle instead of on standard error.
struct Client {
    PLFileSink* sink;
    // The first error libtiff reported. Encode checks it after closing, so an error noted at any
    // earlier point still fails the file.
    std::string error;
};

// pread bypasses the sink's buffer, so pending bytes are flushed first. It does not move the
// descriptor's offset either, so the sink's position is advanced by hand. Reading matters in a
// file being written because Encode loads the image directory back.
tmsize_t ReadProc(thandle_t h, void* data, tmsize_t size) {
    auto* client = static_cast<Client*>(h);
    if (!client->sink->Flush()) return -1;
    const ssize_t n = ::pread(client->sink->Fd(), data, static_cast<size_t>(size),
                              static_cast<off_t>(client->sink->Tell()));
    if (n > 0) client->sink->Seek(client->sink->Tell() + static_cast<uint64_t>(n));
    return n;
}

tmsize_t WriteProc(thandle_t h, void* data, tmsize_t size) {
    auto* client = static_cast<Client*>(h);
    client->sink->Write(data, static_cast<size_t>(size));
    // The outcome is taken from the sink's failure state; -1 is how libtiff learns of it.
    return client->sink->Failed() ? -1 : size;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* client = static_cast<Client*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = client->sink->Tell();
    if (whence == SEEK_END) base = client->sink->Size();
    // offset is unsigned, so a step backwards arrives as a huge number and the sum wraps round to
    // the right place: base 100 and offset 2^64 - 8 give 92. SEEK_SET keeps base at 0.
    const uint64_t target = base + offset;
    return client->sink->Seek(target) ? target : static_cast<toff_t>(-1);
}

int CloseProc(thandle_t) { return 0; }  // the caller owns the file
toff_t SizeProc(thandle_t h) { return static_cast<Client*>(h)->sink->Size(); }
// 0 tells libtiff that no mapping is available, so it goes through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* client = static_cast<Client*>(user);
    // Later messages are often only consequences of the first, so they do not replace it. Text
    // beyond 511 characters is cut.
    if (client->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        client->error = module ? std::string(module) + ": " + text : text;
    }
    return 1;  // handled: the global handlers stay silent
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The Exif block's fields sorted by the directory they go to.
struct ExifFields {
    Exiv2::ExifData ifd0, exif, gps;
    // Kept apart from ifd0 because Encode sets it with the image's own tags.
    int orientation = ORIENTATION_TOPLEFT;
};

ExifFields SortExif(const std::vector<uint8_t>& block) {
    ExifFields fields;
    // A TIFF header alone takes 8 bytes, so a shorter block can hold no field. The picture is then
    // written without Exif, with top-left orientation.
    if (block.size() < 8 || block.size() > kMaxExifBlockBytes) return fields;
    PLPrepareExiv2();
    try {
        Exiv2::ExifData all;
        Exiv2::ExifParser::decode(all, block.data(), static_cast<uint32_t>(block.size()));
        for (const Exiv2::Exifdatum& d : all) {
            const std::string group = d.groupName();
            // Fields of groups not named here, such as those of a thumbnail, are dropped.
            if (group == "Image") {
                if (d.tag() == TIFFTAG_ORIENTATION) {
                    // A value such as 0 or 9, or a count other than 1, leaves the top-left default
                    // in place.
                    if (d.count() == 1 && d.toLong(0) >= 1 && d.toLong(0) <= 8) {
                        fields.orientation = static_cast<int>(d.toLong(0));
                    }
                } else if (PLIsDescriptiveTiffTag(d.tag())) {  // the rest describe the old image
                    fields.ifd0.add(d);
                }
            } else if (group == "Photo") {
                fields.exif.add(d);
            } else if (group == "GPSInfo") {
                fields.gps.add(d);
            }
        }
    } catch (const std::bad_alloc&) {
        // Lack of memory has to reach the caller; only an unreadable block is forgiven.
        throw;
    } catch (const std::exception&) {
        // Fields sorted before the failure are dropped too, and the orientation falls back to
        // top-left: a damaged block gives nothing rather than a part.
        return {};
    }
    return fields;
}

// Sets one field in the current directory in the form libtiff's definition of the tag asks
// for. Fields libtiff does not know, or whose count does not match its definition, are left out.
void SetField(TIFF* t, const Exiv2::Exifdatum& d) {
    // Directory pointers are libtiff's to write; maker notes hold offsets into another file.
    const uint16_t tag = d.tag();
    if (tag == TIFFTAG_EXIFIFD || tag == TIFFTAG_GPSIFD || tag == 0xa005 || tag == 0x927c) return;
    const TIFFField* f = TIFFFindField(t, tag, TIFF_ANY);
    // libtiff makes up anonymous fields for tags it does not know, so they carry no definition to
    // convert to.
    if (!f || TIFFFieldIsAnonymous(f)) return;
    const TIFFDataType type = TIFFFieldDataType(f);
    if (type == TIFF_ASCII) {
        const std::string text = d.toString();
        TIFFSetField(t, tag, text.c_str());
        return;
    }
    if (type == TIFF_IFD || type == TIFF_IFD8) return;
    const long count = d.count();
    // Bytes per value in memory, not in the file: a rational takes 8 bytes in the file but is
    // handed over as a float or a double.
    const int size = TIFFFieldSetGetSize(f);
    const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT ||
                      type == TIFF_DOUBLE;
    if (count <= 0 || count > 65535 || (size != 1 && size != 2 && size != 4 && size != 8)) return;
    const bool passCount = TIFFFieldPassCount(f) != 0;
    const int fixed = TIFFFieldWriteCount(f);
    // A tag defined with 3 values is skipped when the field holds 2, since libtiff would read past
    // the end of the buffer.
    if (!passCount && fixed > 0 && fixed != count) return;

    // The values in libtiff's own storage type for the tag.
    std::vector<uint8_t> values(static_cast<size_t>(count) * size);
    for (long i = 0; i < count; ++i) {
        uint8_t* p = values.data() + i * size;
        if (real && size == 4) {
            const float v = d.toFloat(i);
            std::memcpy(p, &v, 4);
        } else if (real) {
            const Exiv2::Rational r = d.toRational(i);  // exact where a float is not
            // 1/8 becomes 0.125; a zero denominator cannot be divided by, so that case goes to
            // toFloat.
            const double v = r.second != 0 ? static_cast<double>(r.first) / r.second : d.toFloat(i);
            std::memcpy(p, &v, 8);
        } else if (size == 1) {
            p[0] = static_cast<uint8_t>(d.toLong(i));
        } else if (size == 2) {
            const uint16_t v = static_cast<uint16_t>(d.toLong(i));
            std::memcpy(p, &v, 2);
        } else if (size == 4) {
            const uint32_t v = static_cast<uint32_t>(d.toLong(i));
            std::memcpy(p, &v, 4);
        } else {
            const uint64_t v = static_cast<uint64_t>(d.toLong(i));
            std::memcpy(p, &v, 8);
        }
    }
    if (passCount) {
        // The count is a variadic argument, so its type has to match what libtiff reads: a 16-bit
        // count travels as int, a wider one as uint32_t.
        if (TIFFFieldSetGetCountSize(f) == 2) {
            TIFFSetField(t, tag, static_cast<int>(count), values.data());
        } else {
            TIFFSetField(t, tag, static_cast<uint32_t>(count), values.data());
        }
    } else if (fixed > 1 || fixed < 0) {
        // Several values, or a number of them that the definition leaves open (negative), go by
        // pointer. libtiff copies them, so the local buffer may end with this call.
        TIFFSetField(t, tag, values.data());
    } else if (real) {  // one value, passed as variadic arguments are
        // A variadic float is promoted to double, so libtiff reads a double for either storage
        // size.
        double v = 0;
        if (size == 4) {
            float f4;
            std::memcpy(&f4, values.data(), 4);
            v = f4;
        } else {
            std::memcpy(&v, values.data(), 8);
        }
        TIFFSetField(t, tag, v);
    } else if (size == 8) {
        uint64_t v;
        std::memcpy(&v, values.data(), 8);
        TIFFSetField(t, tag, v);
    } else if (size == 4) {
        uint32_t v;
        std::memcpy(&v, values.data(), 4);
        TIFFSetField(t, tag, v);
    } else {
        // Values of 8 and 16 bits both travel as int. A single byte is taken as it is; for two,
        // the copy replaces it.
        uint16_t v = values[0];
        if (size == 2) std::memcpy(&v, values.data(), 2);
        TIFFSetField(t, tag, static_cast<int>(v));
    }
}

// Writes fields as a custom directory (Exif or GPS, already created) and gives its offset.
bool WriteFieldDirectory(TIFF* t, const Exiv2::ExifData& fields, uint64_t& offset) {
    // The fields land in whatever directory is current, so the caller has to create the custom one
    // just before.
    for (const Exiv2::Exifdatum& d : fields) SetField(t, d);
    const bool written = TIFFWriteCustomDirectory(t, &offset) != 0;
    // Nothing that comes next (another custom directory, reading the image's back) frees this
    // one's values.
    TIFFFreeDirectory(t);
    return written;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

void PLTIFFEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    // Declared before tif, so it is destroyed after it: closing the handle still runs callbacks
    // that use this address.
    Client client{&sink, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &client);

    // This throws in every case, so the code after a check may rely on success. The given text is
    // used only when libtiff left no message.
    auto fail = [&](const char* what) {
        sink.Finish();  // a write failure explains more than libtiff's echo of it
        throw PLTextException(PL_ERR_INTERNAL, "TIFF encoder: " +
                                                   (client.error.empty() ? what : client.error));
    };
    // "m": never map the file; a new little-endian classic TIFF.
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt(
        "output", "wm", &client, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
        UnmapProc, options.get()));
    if (!tif) fail("cannot start the file");

    // A 24-bit bitmap has no fourth byte, so a wish for alpha is dropped there.
    const bool alpha = m_WithAlpha && step == 4;
    const ColourPlan colour = PlanColour(bmp, step);
    const bool grey = colour.grey;
    const PLImageMetadata& metadata = Metadata();
    const ExifFields exif = SortExif(metadata.exif);
    const int colours = grey ? 1 : 3;
    const int samples = colours + (alpha ? 1 : 0);
    const uint32_t width = static_cast<uint32_t>(bmp.Width());
    const uint32_t height = static_cast<uint32_t>(bmp.Height());
    const size_t rowBytes = static_cast<size_t>(width) * samples;
    // Strips hold about 64 KiB before compression: 1000 RGB pixels make 3000 bytes a row and 65536
    // / 3000 = 21 rows. A row longer than 64 KiB would give 0, hence the minimum of 1.
    const uint32_t rowsPerStrip =
        static_cast<uint32_t>(std::max<size_t>(1, (64 * 1024) / rowBytes));
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, exif.orientation);
    // Has to come before the predictor, a tag libtiff knows only once the LZW codec is chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        // Unassociated: the colours are not multiplied by alpha. The extra sample is already
        // counted in samples.
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const PLPoint dpi = bmp.Resolution();
    // Without a positive resolution on both axes the tags are left out.
    if (dpi.x > 0 && dpi.y > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi.x));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi.y));
    }

    if (colour.icc) {
        // The count has to be passed as uint32_t before the pointer, as for the XMP and IPTC
        // blocks below.
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(colour.icc->size()),
                     colour.icc->data());
    }
    if (!metadata.xmp.empty()) {
        TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<uint32_t>(metadata.xmp.size()),
                     metadata.xmp.data());
    }
    if (!metadata.iptc.empty()) {
        TIFFSetField(t, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(metadata.iptc.size()),
                     metadata.iptc.data());
    }
    for (const Exiv2::Exifdatum& d : exif.ifd0) SetField(t, d);
    // The Exif and GPS directories are written after the image's; its pointers to them are
    // filled in then.
    if (!exif.exif.empty()) TIFFSetField(t, TIFFTAG_EXIFIFD, uint64_t{0});
    if (!exif.gps.empty()) TIFFSetField(t, TIFFTAG_GPSIFD, uint64_t{0});

    // One row is rebuilt here each time because libtiff's horizontal predictor works in place on
    // the buffer it is given; the bitmap itself stays untouched.
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = bmp.Rows()[y];
        uint8_t* out = row.data();
        if (grey) {
            for (uint32_t x = 0; x < width; ++x, in += step, out += samples) {
                // PlanColour found blue, green and red equal, so any one of them serves as the
                // grey value.
                out[0] = in[0];
                if (alpha) out[1] = in[3];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, in += step, out += samples) {
                // B, G, R, A bytes 10, 20, 30, 40 go out as 30, 20, 10, 40. Without alpha the
                // fourth byte is skipped, as in advances by step and out by samples.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (alpha) out[3] = in[3];
            }
        }
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) fail("writing a row failed");
    }
    // This also flushes the last strip, so the pixel data is complete before the other directories
    // follow.
    if (!TIFFWriteDirectory(t)) fail("writing the directory failed");
    if (!exif.exif.empty() || !exif.gps.empty()) {
        uint64_t exifOffset = 0, gpsOffset = 0;
        // The create calls return 0 on success, the reverse of the write calls. An offset left at
        // 0 means there is no such directory.
        if (!exif.exif.empty() &&
            (TIFFCreateEXIFDirectory(t) != 0 || !WriteFieldDirectory(t, exif.exif, exifOffset))) {
            fail("writing the Exif directory failed");
        }
        if (!exif.gps.empty() &&
            (TIFFCreateGPSDirectory(t) != 0 || !WriteFieldDirectory(t, exif.gps, gpsOffset))) {
            fail("writing the GPS directory failed");
        }
        // The custom directories replaced the image's as the current one, so it is loaded again
        // before the real offsets take the place of the zeros.
        if (!TIFFSetDirectory(t, 0)) fail("reading the directory back failed");
        if (exifOffset) TIFFSetField(t, TIFFTAG_EXIFIFD, exifOffset);
        if (gpsOffset) TIFFSetField(t, TIFFTAG_GPSIFD, gpsOffset);
        if (!TIFFWriteDirectory(t)) fail("writing the directory failed");
    }
    // Closed explicitly, since closing can still write and has to be over before the sink is
    // finished.
    tif.reset();
    // TIFFClose returns nothing, so a failure in it shows only in the recorded text.
    if (!client.error.empty()) fail("closing failed");
    sink.Finish();
}
