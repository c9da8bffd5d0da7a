/*
 * Turns PNG, JPEG and TIFF files into a DecodedImage through libpng, libjpeg and libtiff, and WebP
 * and JPEG XL files through the command-line tools dwebp and djxl. Pixels come out as tightly
 * packed 8-bit RGB or RGBA, with grey expanded, while the fields beside them keep what the file
 * itself stored. Failures to open or decode are thrown as std::runtime_error after the open
 * handles are closed. The tool-based readers need their tool installed, so callers ask the
 * matching Have function first.
 */
#include "reference_readers.h"

#include <csetjmp>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

DecodedImage ReadPngReference(const std::string& path) {
    png_image image{};
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        throw std::runtime_error(std::string("png: ") + image.message);
    }
    DecodedImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // Until it is overwritten below, image.format describes the file, so both facts about the file
    // have to be taken from it first.
    out.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    out.storedColourChannels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
    // From here the format is a request: libpng converts grey and palette pictures to it.
    // PNG_IMAGE_SIZE depends on it too, so the buffer is sized afterwards.
    image.format = out.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("png: ") + image.message);
    }
    return out;
}

namespace {
// The manager has to be the first member: libjpeg hands back a pointer to it, and JpegExit casts
// that to the whole structure to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// libjpeg does not expect error_exit to return, and its default ends the process. The jump leads
// back to the setjmp in ReadJpegReference.
void JpegExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
}  // namespace

DecodedImage ReadJpegReference(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("jpeg: cannot open " + path);
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    // This comes after jpeg_std_error, which fills in every handler and would overwrite it.
    err.pub.error_exit = JpegExit;
    // The image lives on the heap because locals changed after setjmp have no reliable value after
    // a longjmp. This pointer is set before and not changed again, so the error branch can delete
    // through it.
    DecodedImage* out = new DecodedImage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        delete out;
        throw std::runtime_error("jpeg: decoding failed");
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    out->jpegProgressive = jpeg_has_multiple_scans(&cinfo);
    // The first component is luma in a YCbCr file: 4:2:0 gives 2 and 2 here, 4:4:4 gives 1 and 1.
    out->jpegHSamp = cinfo.comp_info[0].h_samp_factor;
    out->jpegVSamp = cinfo.comp_info[0].v_samp_factor;
    out->storedColourChannels = cinfo.num_components;
    // Reading the header sets a default output space, and starting decompression fixes it, so the
    // choice belongs between the two calls.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    out->channels = 3;
    out->pixels.resize(static_cast<size_t>(out->width) * out->height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline itself, which both moves the row pointer on
        // and ends the loop.
        JSAMPROW row = &out->pixels[static_cast<size_t>(cinfo.output_scanline) * out->width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    DecodedImage result = std::move(*out);
    delete out;
    return result;
}

DecodedImage ReadTiffReference(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) throw std::runtime_error("tiff: cannot open " + path);
    DecodedImage out;
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0, compression = 0, predictor = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted calls supply the standard's value for an absent tag. A file without
    // BitsPerSample counts as 1 bit and is refused below.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
    if (bps != 8 || spp < 1 || spp > 4) {
        TIFFClose(tif);
        throw std::runtime_error("tiff: unexpected layout");
    }
    const bool grey = spp <= 2;
    const bool alpha = spp == 2 || spp == 4;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.channels = alpha ? 4 : 3;
    out.storedColourChannels = grey ? 1 : 3;
    out.tiffCompression = compression;
    out.tiffPredictor = predictor;
    out.pixels.resize(static_cast<size_t>(w) * h * out.channels);
    // One row as stored, which may be narrower than the output: 5 pixels of grey with alpha take
    // 10 bytes here and 20 in out.pixels.
    std::vector<uint8_t> row(static_cast<size_t>(w) * spp);
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("tiff: reading a row failed");
        }
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* in = &row[static_cast<size_t>(x) * spp];
            uint8_t* o = &out.pixels[(static_cast<size_t>(y) * w + x) * out.channels];
            o[0] = in[0];
            o[1] = grey ? in[0] : in[1];
            o[2] = grey ? in[0] : in[2];
            // Alpha is the last sample, at index 1 beside grey and index 3 beside RGB.
            if (alpha) o[3] = in[spp - 1];
        }
    }
    TIFFClose(tif);
    return out;
}

// The shell returns a non-zero status when it cannot find the command, so a missing tool gives
// false.
bool HaveDwebp() { return std::system("dwebp -version >/dev/null 2>&1") == 0; }

DecodedImage ReadWebpWithDwebp(const std::string& path) {
    const std::string pam = path + ".dwebp.pam";
    const std::string command = "dwebp -quiet '" + path + "' -pam -o '" + pam + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("dwebp failed on " + path);
    FILE* f = std::fopen(pam.c_str(), "rb");
    if (!f) throw std::runtime_error("dwebp wrote no " + pam);
    DecodedImage out;
    int depth = 0, maxval = 0;
    char tuple[32] = {};
    // A blank in the format matches line feeds too, so this reads the header across its lines. The
    // closing ENDHDR is not counted in the five fields.
    const int fields = std::fscanf(f, "P7 WIDTH %d HEIGHT %d DEPTH %d MAXVAL %d TUPLTYPE %31s ENDHDR",
                                   &out.width, &out.height, &depth, &maxval, tuple);
    std::fgetc(f);  // the line feed after ENDHDR
    out.channels = 4;
    if (fields == 5 && depth == 4 && maxval == 255 && out.width > 0 && out.height > 0) {
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
        if (std::fread(out.pixels.data(), 1, out.pixels.size(), f) != out.pixels.size()) {
            // Empty pixels stand for a short read as well as a bad header, so both reach the
            // single throw below, after the file is closed and removed.
            out.pixels.clear();
        }
    }
    std::fclose(f);
    std::remove(pam.c_str());
    if (out.pixels.empty()) throw std::runtime_error("unreadable dwebp output for " + path);
    return out;
}

bool HaveDjxl() { return std::system("djxl --version >/dev/null 2>&1") == 0; }

DecodedImage ReadJxlWithDjxl(const std::string& path) {
    // djxl chooses its output format by the extension, so the name has to end in .png.
    const std::string png = path + ".djxl.png";
    const std::string command = "djxl '" + path + "' '" + png + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("djxl failed on " + path);
    DecodedImage out = ReadPngReference(png);
    std::remove(png.c_str());
    return out;
}
