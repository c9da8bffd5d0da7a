// Writes a deterministic, photo-like benchmark workload: smooth multi-scale shading, hard-edged
// shapes with their own gradients, and fine sensor-like noise, saved as JPEG (q90, 4:2:0) or PNG.
//
//   make_workload jpeg|png WIDTH HEIGHT COUNT FOLDER [SUBFOLDERS]
//
// Files are named img_000.jpg ... and spread round-robin over SUBFOLDERS sub-folders (default 0:
// all in FOLDER). The same arguments always give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// Builds each picture in memory as interleaved RGB bytes and hands it to the JPEG or PNG writer.
// main checks the arguments, picks the folder and name, and seeds MakeImage from the picture's
// index. One Random feeds the noise lattices, then the shapes, then the per-pixel noise, and each
// draw advances its state. The order of draws is therefore part of the output: adding, removing or
// moving one changes everything drawn after it.
struct Random {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits, because the low bits of a generator that wraps at a power of two
        // repeat with short periods. The 31-bit result matches the divisor 2^31 in Unit, so Unit
        // stays below 1.
        return static_cast<uint32_t>(state >> 33);
    }
    double Unit() { return Next() / 2147483648.0; }  // [0, 1)
    double Gauss() {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += Unit();
        // Four uniform values sum to a mean of 2 with variance 4/12 = 1/3, so subtracting 2 and
        // multiplying by the square root of 3 gives variance 1. The result cannot leave about
        // -3.46 to 3.46.
        return (sum - 2.0) * 1.732;  // roughly unit variance
    }
};

// Bilinear value noise over a random lattice with the given cell size.
struct ValueNoise {
    // cols and rows must stay declared before lattice: members are initialised in declaration
    // order, and the lattice's size is computed from them.
    int cols, rows, cell;
    std::vector<float> lattice;
    // The two extra columns and rows leave room for the right and lower neighbours that At reads.
    // With width 100 and cell 33 there are 5 columns; x = 99 falls in cell 3 and reads columns 3
    // and 4.
    ValueNoise(Random& rnd, int width, int height, int cellSize)
        : cols(width / cellSize + 2), rows(height / cellSize + 2), cell(cellSize),
          lattice(static_cast<size_t>(cols) * rows) {
        for (float& v : lattice) v = static_cast<float>(rnd.Unit());
    }
    // Finds the lattice cell holding the pixel and blends its four corners, first along x and then
    // along y. The coordinates must lie inside the picture size given to the constructor, as no
    // bounds are checked. The corners are in 0 to 1, so the blend is too.
    float At(int x, int y) const {
        const float fx = static_cast<float>(x) / cell, fy = static_cast<float>(y) / cell;
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        const float tx = fx - ix, ty = fy - iy;
        // Smoothstep weights flatten out at both ends of a cell, which hides the creases plain
        // linear weights would leave along the lattice lines. A position of 0.25 becomes 0.0625 *
        // 2.5 = 0.15625, while 0.5 stays 0.5.
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const float* r0 = &lattice[static_cast<size_t>(iy) * cols + ix];
        const float* r1 = r0 + cols;
        return (r0[0] * (1 - sx) + r0[1] * sx) * (1 - sy) + (r1[0] * (1 - sx) + r1[1] * sx) * sy;
    }
};

std::vector<uint8_t> MakeImage(int width, int height, uint64_t seed) {
    Random rnd{seed * 7919 + 17};
    const int base = std::max(width, height);
    // Each colour channel has its own coarse lattice, so the hue drifts across the picture; the
    // medium and fine lattices are shared and change brightness alone. Braced lists are evaluated
    // left to right, which keeps the draws in a fixed order.
    ValueNoise coarse[3] = {{rnd, width, height, base / 3}, {rnd, width, height, base / 3},
                            {rnd, width, height, base / 3}};
    ValueNoise medium(rnd, width, height, base / 24);
    ValueNoise fine(rnd, width, height, 4);
    struct Shape { double cx, cy, r; bool disc; float rgb[3]; };
    std::vector<Shape> shapes(12);
    for (Shape& s : shapes) {
        // The radius runs from 0.03 to 0.18 of the longer side, so 30 to 180 pixels when that side
        // is 1000.
        s = {rnd.Unit() * width, rnd.Unit() * height, (0.03 + rnd.Unit() * 0.15) * base,
             rnd.Next() % 2 == 0, {}};
        for (float& c : s.rgb) c = static_cast<float>(rnd.Unit());
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float m = medium.At(x, y), f = fine.At(x, y);
            float c[3];
            // The weights add up to 0.91, so the background reaches at most about 232 of 255
            // before noise is added.
            for (int k = 0; k < 3; ++k) c[k] = 0.55f * coarse[k].At(x, y) + 0.22f * m + 0.14f * f;
            for (const Shape& s : shapes) {
                const double dx = x - s.cx, dy = y - s.cy;
                // A shape is either a disc of radius r or a rectangle 2r wide and 1.2r high, both
                // centred on cx, cy.
                const bool inside = s.disc ? dx * dx + dy * dy < s.r * s.r
                                           : std::fabs(dx) < s.r && std::fabs(dy) < s.r * 0.6;
                if (!inside) continue;
                // Shapes brighten from top to bottom: a disc goes from 0.5 at its upper edge to
                // 1.0 at its lower one, a rectangle from 0.6 to 0.9.
                const float shade = 0.75f + 0.25f * static_cast<float>(dy / s.r);
                // Shapes are blended in list order, so a later one covers an earlier one and lets
                // a fifth of it show through.
                for (int k = 0; k < 3; ++k) c[k] = 0.8f * s.rgb[k] * shade + 0.2f * c[k];
            }
            // This draw is shared by the three channels and acts as brightness noise; the smaller
            // draw inside the loop below differs per channel and adds slight colour noise.
            const double noise = rnd.Gauss() * 4.0;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            for (int k = 0; k < 3; ++k) {
                const double v = c[k] * 255.0 + noise + rnd.Gauss() * 1.5;
                // The clamp must come before the cast, since converting a double outside the range
                // of uint8_t is undefined.
                p[k] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return rgb;
}

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality has to follow. The 4:2:0 subsampling comes from these defaults.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(cinfo.next_scanline) * w * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(file) == 0;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where both structures and the file are
    // released. png and info are assigned before setjmp and not changed after it, so their values
    // still hold after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * w * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: make_workload jpeg|png WIDTH HEIGHT COUNT FOLDER [SUBFOLDERS]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]), count = std::atoi(argv[4]);
    const std::filesystem::path folder = argv[5];
    const int subfolders = argc > 6 ? std::atoi(argv[6]) : 0;
    if (width < 16 || height < 16 || count < 1 || (kind != "jpeg" && kind != "png")) return 2;
    for (int i = 0; i < count; ++i) {
        std::filesystem::path dir = folder;
        // With 3 sub-folders, picture 4 goes to part2, because 4 % 3 + 1 = 2.
        if (subfolders > 0) dir /= "part" + std::to_string(i % subfolders + 1);
        std::filesystem::create_directories(dir);
        char name[32];
        std::snprintf(name, sizeof name, "img_%03d.%s", i, kind == "jpeg" ? "jpg" : "png");
        // The seed comes from the index alone, so the pixels of picture i do not depend on the
        // count, the format or the folders.
        const std::vector<uint8_t> rgb = MakeImage(width, height, static_cast<uint64_t>(i) + 1);
        const bool ok = kind == "jpeg" ? WriteJpeg((dir / name).string(), rgb, width, height)
                                       : WritePng((dir / name).string(), rgb, width, height);
        if (!ok) {
            std::fprintf(stderr, "make_workload: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}
