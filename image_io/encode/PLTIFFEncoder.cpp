#include "PLTIFFEncoder.h"

#include <tiffio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLTextException.h"

namespace {

// libtiff talks to the sink through these procedures; its messages land in the error text of
// this handle instead of on standard error.
struct Client {
    PLFileSink* sink;
    std::string error;
};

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
    return client->sink->Failed() ? -1 : size;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* client = static_cast<Client*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = client->sink->Tell();
    if (whence == SEEK_END) base = client->sink->Size();
    const uint64_t target = base + offset;
    return client->sink->Seek(target) ? target : static_cast<toff_t>(-1);
}

int CloseProc(thandle_t) { return 0; }  // the caller owns the file
toff_t SizeProc(thandle_t h) { return static_cast<Client*>(h)->sink->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* client = static_cast<Client*>(user);
    if (client->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        client->error = module ? std::string(module) + ": " + text : text;
    }
    return 1;  // handled: the global handlers stay silent
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

void PLTIFFEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    Client client{&sink, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &client);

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

    const bool alpha = m_WithAlpha && step == 4;
    const bool grey = IsGrey(bmp, step);
    const int colours = grey ? 1 : 3;
    const int samples = colours + (alpha ? 1 : 0);
    const uint32_t width = static_cast<uint32_t>(bmp.Width());
    const uint32_t height = static_cast<uint32_t>(bmp.Height());
    const size_t rowBytes = static_cast<size_t>(width) * samples;
    const uint32_t rowsPerStrip =
        static_cast<uint32_t>(std::max<size_t>(1, (64 * 1024) / rowBytes));
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const PLPoint dpi = bmp.Resolution();
    if (dpi.x > 0 && dpi.y > 0) {
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi.x));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi.y));
    }

    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = bmp.Rows()[y];
        uint8_t* out = row.data();
        if (grey) {
            for (uint32_t x = 0; x < width; ++x, in += step, out += samples) {
                out[0] = in[0];
                if (alpha) out[1] = in[3];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, in += step, out += samples) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (alpha) out[3] = in[3];
            }
        }
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) fail("writing a row failed");
    }
    if (!TIFFWriteDirectory(t)) fail("writing the directory failed");
    tif.reset();
    if (!client.error.empty()) fail("closing failed");
    sink.Finish();
}
