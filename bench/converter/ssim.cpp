// Mean SSIM of two binary PPM (P6, maxval 255) pictures of one size, on their luma, over 8 x 8
// windows with a step of 4: how alike a decoded file looks to its source.
//
//   ssim A.ppm B.ppm
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Loads both pictures as luma in doubles, then scores them window by window and prints the
// average. ReadLuma fills its vector only after the header has been accepted and all the pixel
// bytes read, and main compares the sizes once both reads have succeeded.
bool ReadLuma(const char* path, int& width, int& height, std::vector<double>& luma) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxval = 0;
    const bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 &&
                    width > 0 && height > 0;
    // Exactly one whitespace byte separates the header from the pixels. A space in the scanf
    // format would skip further bytes, including leading pixels whose values happen to be 10 or
    // 32.
    std::fgetc(f);
    std::vector<unsigned char> rgb(ok ? static_cast<size_t>(width) * height * 3 : 0);
    const bool read = ok && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    std::fclose(f);
    if (!read) return false;
    luma.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < luma.size(); ++i) {
        luma[i] = 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<double> a, b;
    if (argc != 3 || !ReadLuma(argv[1], w1, h1, a) || !ReadLuma(argv[2], w2, h2, b) || w1 != w2 ||
        h1 != h2) {
        std::fprintf(stderr, "usage: ssim A.ppm B.ppm (binary PPMs of one size)\n");
        return 2;
    }
    const double c1 = 6.5025, c2 = 58.5225;  // (0.01 * 255)^2, (0.03 * 255)^2
    double total = 0;
    long windows = 0;
    // Windows that would cross the right or bottom edge are left out: a width of 16 gives starts
    // at 0, 4 and 8.
    for (int y = 0; y + 8 <= h1; y += 4) {
        for (int x = 0; x + 8 <= w1; x += 4) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int j = 0; j < 8; ++j) {
                for (int i = 0; i < 8; ++i) {
                    const size_t k = static_cast<size_t>(y + j) * w1 + x + i;
                    // These five sums are enough to derive both means, both variances and the
                    // covariance after a single pass.
                    sa += a[k], sb += b[k], saa += a[k] * a[k], sbb += b[k] * b[k], sab += a[k] * b[k];
                }
            }
            const double n = 64, ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            // Equal windows make the numerator and denominator the same, so they score 1. c1 and
            // c2 keep the denominator above zero when both windows are black or flat.
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    std::printf("%.5f\n", total / windows);
    return 0;
}
