/*
 * Maps bytes through a table, turns colour pixels into grey bytes and changes HSV intensity, one
 * row at a time. The three functions at the end are the entry points: each asks a selector in
 * PLColourKernelVersions once for vector versions and keeps the answer in a function-local static.
 * Table and grey rows without a usable vector version go to a scalar loop, which also finishes the
 * pixels left over by the vector loops. The intensity row has no scalar loop here and instead
 * reports how many pixels it did.
 */
#include "PLColourKernels.h"

#include "PLColourMath.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The target attributes below let single functions use wider instructions than the rest of the
// build, so such a function may be called only after the matching __builtin_cpu_supports checks
// have passed.
#define PL_X86_VECTOR_KERNELS 1
#include <immintrin.h>
#endif

namespace PLColourKernelVersions {

void MapBytesScalar(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t* table,
                    bool keepAlpha) {
    if (!keepAlpha) {
        for (size_t i = 0; i < n; ++i) dst[i] = table[src[i]];
        return;
    }
    for (size_t i = 0; i + 4 <= n; i += 4) {
        // On a little-endian machine bits 24 to 31 are byte 3, which the mask keeps. The whole
        // pixel is read before it is written, so working in place is possible. One to three bytes
        // after the last full group would stay unwritten.
        const uint32_t p = PLLoad32(src + i);
        PLStore32(dst + i, table[p & 0xFF] | uint32_t{table[p >> 8 & 0xFF]} << 8 |
                               uint32_t{table[p >> 16 & 0xFF]} << 16 | (p & 0xFF000000u));
    }
}

void GreyRowScalar(const uint8_t* src, int step, uint8_t* dst, int width) {
    // Blue comes first in memory, so red is src[2]. The result is truncated: pure red 255 gives
    // 255 * 0.212671 = 54.23, stored as 54.
    for (int x = 0; x < width; ++x, src += step) dst[x] = PLGreyOf(src[2], src[1], src[0]);
}

#ifdef PL_X86_VECTOR_KERNELS

// GCC 12's AVX-512 headers trip this warning on their own placeholder operands.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

// A 256-entry byte table held in four registers: two two-register permutes look up 64 bytes
// at once, the top bit of each index picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapBytesVbmi(
    const uint8_t* src, uint8_t* dst, size_t n, const uint8_t* table, bool keepAlpha) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    // Each hex digit 8 sets the last of four bits, which selects byte 3 of every pixel; a zero
    // mask keeps nothing.
    const __mmask64 keep = keepAlpha ? 0x8888888888888888ull : 0;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
        // The permute uses only the low 7 bits of each index, so both halves are looked up for
        // every byte and bit 7 then chooses. Byte 200 has low bits 72, which is entry 8 of t3, or
        // table[192 + 8].
        const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
        __m512i mapped = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
        mapped = _mm512_mask_blend_epi8(keep, mapped, x);
        _mm512_storeu_si512(dst + i, mapped);
    }
    // i is a multiple of 4: the pixel pattern carries on.
    MapBytesScalar(src + i, dst + i, n - i, table, keepAlpha);
}

// Four grey values from four lanes of red, green and blue: the same multiplications and
// additions in the same order as PLGreyOf, lane by lane.
__attribute__((target("avx2"))) inline __m128i Grey4(__m128i r, __m128i g, __m128i b) {
    // Floating-point addition is not associative, so regrouping this sum could move a result
    // across a whole number and change the truncated grey value.
    const __m256d sum = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(g), _mm256_set1_pd(kGreyWeightGreen)),
                      _mm256_mul_pd(_mm256_cvtepi32_pd(r), _mm256_set1_pd(kGreyWeightRed))),
        _mm256_mul_pd(_mm256_cvtepi32_pd(b), _mm256_set1_pd(kGreyWeightBlue)));
    return _mm256_cvttpd_epi32(sum);  // 0 <= sum < 256
}

// Eight 32-bit pixels per round.
__attribute__((target("avx2"))) void GreyRow4Avx2(const uint8_t* src, uint8_t* dst, int width) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * x));
        const __m256i b = _mm256_and_si256(p, byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 8), byteMask);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 16), byteMask);
        const __m128i lo = Grey4(_mm256_castsi256_si128(r), _mm256_castsi256_si128(g),
                                 _mm256_castsi256_si128(b));
        const __m128i hi = Grey4(_mm256_extracti128_si256(r, 1), _mm256_extracti128_si256(g, 1),
                                 _mm256_extracti128_si256(b, 1));
        // The 128-bit packs keep lo before hi, so pixel order survives. Values are at most 255, so
        // neither saturating pack alters them, and only the low 8 bytes are stored.
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
    }
    // Handles the remaining 0 to 7 pixels; a width of 35 leaves 3 after four rounds.
    GreyRowScalar(src + 4 * x, 4, dst + x, width - x);
}

// Sixteen 32-bit pixels per round, eight doubles per operation; otherwise as above.
__attribute__((target("avx512f"))) inline __m256i Grey8(__m256i r, __m256i g, __m256i b) {
    const __m512d sum = _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(g), _mm512_set1_pd(kGreyWeightGreen)),
                      _mm512_mul_pd(_mm512_cvtepi32_pd(r), _mm512_set1_pd(kGreyWeightRed))),
        _mm512_mul_pd(_mm512_cvtepi32_pd(b), _mm512_set1_pd(kGreyWeightBlue)));
    return _mm512_cvttpd_epi32(sum);
}

__attribute__((target("avx512f"))) void GreyRow4Avx512(const uint8_t* src, uint8_t* dst,
                                                       int width) {
    const __m512i byteMask = _mm512_set1_epi32(0xFF);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512i p = _mm512_loadu_si512(src + 4 * x);
        const __m512i b = _mm512_and_si512(p, byteMask);
        const __m512i g = _mm512_and_si512(_mm512_srli_epi32(p, 8), byteMask);
        const __m512i r = _mm512_and_si512(_mm512_srli_epi32(p, 16), byteMask);
        const __m256i lo = Grey8(_mm512_castsi512_si256(r), _mm512_castsi512_si256(g),
                                 _mm512_castsi512_si256(b));
        const __m256i hi = Grey8(_mm512_extracti64x4_epi64(r, 1), _mm512_extracti64x4_epi64(g, 1),
                                 _mm512_extracti64x4_epi64(b, 1));
        const __m512i grey = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
        // Each 32-bit lane is cut to its low byte, which loses nothing because grey values stay
        // below 256.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm512_cvtepi32_epi8(grey));
    }
    GreyRowScalar(src + 4 * x, 4, dst + x, width - x);
}

__attribute__((target("avx512f,avx512vl"))) inline __mmask8 LanesEqual(__m256i lanes, int k) {
    return _mm256_cmpeq_epi32_mask(lanes, _mm256_set1_epi32(k));
}

// The channel clamp of PLClampToByte, lane by lane: 255 from 255 up, 0 at or below 0 and for
// NaN, else truncated.
__attribute__((target("avx512f,avx512vl"))) inline __m256i ClampToBytes8(__m512d c) {
    const __m512d d255 = _mm512_set1_pd(255);
    // The ordered comparison is false for NaN, so the zeroing move turns NaN into 0 together with
    // the negatives. Both limits are applied before the conversion, which could not represent very
    // large doubles.
    c = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(c, _mm512_setzero_pd(), _CMP_GT_OQ), c);
    c = _mm512_mask_mov_pd(c, _mm512_cmp_pd_mask(c, d255, _CMP_GE_OQ), d255);
    return _mm512_cvttpd_epi32(c);
}

// The intensity change of eight 32-bit pixels at once: every branch of the colour-space
// conversions becomes a lane mask, and each lane sees the operations of the scalar version in
// the same order (divisions that a lane does not need are computed and then discarded).
__attribute__((target("avx512f,avx512vl"))) int IntensityRow4Avx512(const uint8_t* src,
                                                                   uint8_t* dst, int width,
                                                                   const double* valueTable) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d one = _mm512_set1_pd(1);
    const __m512d d255 = _mm512_set1_pd(255);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * x));
        const __m256i b = _mm256_and_si256(px, byteMask);
        const __m256i g = _mm256_and_si256(_mm256_srli_epi32(px, 8), byteMask);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi32(px, 16), byteMask);
        const __m256i max = _mm256_max_epi32(r, _mm256_max_epi32(g, b));
        const __m256i min = _mm256_min_epi32(r, _mm256_min_epi32(g, b));
        const __m256i diff = _mm256_sub_epi32(max, min);

        // RgbToHsv. Lanes without colour (max = min, black included) get H = S = 0.
        const __mmask8 grey = _mm256_cmpeq_epi32_mask(diff, _mm256_setzero_si256());
        const auto coloured = static_cast<__mmask8>(~grey);
        // The mask keeps black lanes from computing 0 / 0. For red 200, green 100, blue 50, max is
        // 200 and diff is 150, so the saturation is 150 * 255 / 200 = 191.25.
        const __m512d saturation = _mm512_maskz_div_pd(
            coloured, _mm512_cvtepi32_pd(_mm256_mullo_epi32(diff, _mm256_set1_epi32(255))),
            _mm512_cvtepi32_pd(max));
        const __mmask8 redMax = _mm256_cmpeq_epi32_mask(r, max);
        // Ties go to red first, then green, so each lane belongs to exactly one of the three
        // masks.
        const auto greenMax = static_cast<__mmask8>(_mm256_cmpeq_epi32_mask(g, max) & ~redMax);
        const auto blueMax = static_cast<__mmask8>(~(redMax | greenMax));
        // Starts with the blue case and overwrites the lanes where red or green is the maximum.
        // The sector offsets 2 and 4 are added after the division. In the example red leads,
        // giving h = (100 - 50) / 150, about 0.333.
        __m256i numerator = _mm256_sub_epi32(r, g);
        numerator = _mm256_mask_sub_epi32(numerator, redMax, g, b);
        numerator = _mm256_mask_sub_epi32(numerator, greenMax, b, r);
        __m512d h = _mm512_maskz_div_pd(coloured, _mm512_cvtepi32_pd(numerator),
                                        _mm512_cvtepi32_pd(diff));
        h = _mm512_mask_add_pd(h, greenMax, h, _mm512_set1_pd(2));
        h = _mm512_mask_add_pd(h, blueMax, h, _mm512_set1_pd(4));
        // One sector is 255 / 6 = 42.5, so a full turn of hue is 255. Red leading with blue above
        // green gives a negative hue, which wraps: red 255, green 0, blue 255 gives -42.5 and then
        // 212.5.
        __m512d hue = _mm512_mul_pd(h, _mm512_set1_pd(42.5));
        hue = _mm512_mask_add_pd(hue, _mm512_cmp_pd_mask(hue, zero, _CMP_LT_OQ), hue, d255);
        hue = _mm512_mask_sub_pd(hue, _mm512_cmp_pd_mask(hue, d255, _CMP_GT_OQ), hue, d255);
        hue = _mm512_maskz_mov_pd(coloured, hue);

        // The HSV value is the largest channel, 0 to 255, so it indexes the table directly; the
        // scale of 8 is the size of a double.
        const __m512d value = _mm512_i32gather_pd(max, valueTable, 8);

        // HsvToRgb. i is 0 to 5 for every pixel; case 0 is the starting point, as it is the
        // scalar version's default.
        const __m512d h6 = _mm512_div_pd(_mm512_mul_pd(hue, _mm512_set1_pd(6)), d255);
        const __m512d s = _mm512_div_pd(saturation, d255);
        const __m512d v = _mm512_div_pd(value, d255);
        const __m256i i = _mm512_cvttpd_epi32(h6);
        // f is the position inside the sector. In the example h6 is about 0.333, so i = 0 and f is
        // about 0.333; with s = 0.75, p is 0.25 * v, q is 0.75 * v and t is 0.5 * v.
        const __m512d f = _mm512_sub_pd(h6, _mm512_cvtepi32_pd(i));
        const __m512d p = _mm512_mul_pd(_mm512_sub_pd(one, s), v);
        const __m512d q = _mm512_mul_pd(_mm512_sub_pd(one, _mm512_mul_pd(f, s)), v);
        const __m512d t =
            _mm512_mul_pd(_mm512_sub_pd(one, _mm512_mul_pd(s, _mm512_sub_pd(one, f))), v);
        const __mmask8 i1 = LanesEqual(i, 1), i2 = LanesEqual(i, 2), i3 = LanesEqual(i, 3);
        const __mmask8 i4 = LanesEqual(i, 4), i5 = LanesEqual(i, 5);
        // If the table maps 200 to 100, the example keeps sector 0 and comes out near red 100,
        // green 50, blue 25, so the channel ratios survive. The moves below replace only lanes in
        // sectors 1 to 5.
        __m512d red = v, green = t, blue = p;
        red = _mm512_mask_mov_pd(red, i1, q);
        red = _mm512_mask_mov_pd(red, static_cast<__mmask8>(i2 | i3), p);
        red = _mm512_mask_mov_pd(red, i4, t);
        green = _mm512_mask_mov_pd(green, static_cast<__mmask8>(i1 | i2), v);
        green = _mm512_mask_mov_pd(green, i3, q);
        green = _mm512_mask_mov_pd(green, static_cast<__mmask8>(i4 | i5), p);
        blue = _mm512_mask_mov_pd(blue, i2, t);
        blue = _mm512_mask_mov_pd(blue, static_cast<__mmask8>(i3 | i4), v);
        blue = _mm512_mask_mov_pd(blue, i5, q);
        red = _mm512_mul_pd(red, d255);
        green = _mm512_mul_pd(green, d255);
        blue = _mm512_mul_pd(blue, d255);
        // trunc(S) = 0 (no saturation): R = G = B = V.
        const __mmask8 unsaturated = _mm256_cmpeq_epi32_mask(_mm512_cvttpd_epi32(saturation),
                                                             _mm256_setzero_si256());
        red = _mm512_mask_mov_pd(red, unsaturated, value);
        green = _mm512_mask_mov_pd(green, unsaturated, value);
        blue = _mm512_mask_mov_pd(blue, unsaturated, value);

        // The top byte comes from the source pixel. Each clamped channel fits in 8 bits, so the
        // shifted values can be combined without touching a neighbour.
        __m256i out = _mm256_and_si256(px, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        out = _mm256_or_si256(out, ClampToBytes8(blue));
        out = _mm256_or_si256(out, _mm256_slli_epi32(ClampToBytes8(green), 8));
        out = _mm256_or_si256(out, _mm256_slli_epi32(ClampToBytes8(red), 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * x), out);
    }
    // A width of 21 returns 16, and the caller has to process the last 5 pixels.
    return x;
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

IntensityRow4Fn IntensityRow4Vector() {
    static const bool usable =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return usable ? IntensityRow4Avx512 : nullptr;
}

MapBytesFn MapBytesVector() {
    static const bool usable = __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi");
    return usable ? MapBytesVbmi : nullptr;
}

std::vector<GreyRow4Fn> GreyRow4Vectors() {
    // AVX-512 goes in first because PLGreyRow takes the front entry; an empty list means neither
    // instruction set is present.
    std::vector<GreyRow4Fn> versions;
    if (__builtin_cpu_supports("avx512f")) versions.push_back(GreyRow4Avx512);
    if (__builtin_cpu_supports("avx2")) versions.push_back(GreyRow4Avx2);
    return versions;
}

#else

IntensityRow4Fn IntensityRow4Vector() {
    static const bool usable =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return usable ? IntensityRow4Avx512 : nullptr;
}

MapBytesFn MapBytesVector() { return nullptr; }
IntensityRow4Fn IntensityRow4Vector() { return nullptr; }
std::vector<GreyRow4Fn> GreyRow4Vectors() { return {}; }

#endif

}  // namespace PLColourKernelVersions

void PLMapBytes(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256],
                bool keepAlpha) {
    // The static is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe; later calls reuse the pointer.
    static const auto vector = PLColourKernelVersions::MapBytesVector();
    if (vector) {
        vector(src, dst, n, table, keepAlpha);
    } else {
        PLColourKernelVersions::MapBytesScalar(src, dst, n, table, keepAlpha);
    }
}

void PLGreyRow(const uint8_t* src, int step, uint8_t* dst, int width) {
    static const auto versions = PLColourKernelVersions::GreyRow4Vectors();
    // The vector versions read four bytes per pixel, so 24-bit rows take the scalar loop.
    if (step == 4 && !versions.empty()) {
        versions.front()(src, dst, width);
    } else {
        PLColourKernelVersions::GreyRowScalar(src, step, dst, width);
    }
}

int PLIntensityRowVector(const uint8_t* src, uint8_t* dst, int width, const double valueTable[256]) {
    static const auto vector = PLColourKernelVersions::IntensityRow4Vector();
    // A result of 0 means no pixel was written, either for lack of a vector version or because the
    // row is shorter than one group.
    return vector ? vector(src, dst, width, valueTable) : 0;
}
