#include "PLColourKernels.h"

#include "PLColourMath.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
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
        const uint32_t p = PLLoad32(src + i);
        PLStore32(dst + i, table[p & 0xFF] | uint32_t{table[p >> 8 & 0xFF]} << 8 |
                               uint32_t{table[p >> 16 & 0xFF]} << 16 | (p & 0xFF000000u));
    }
}

void GreyRowScalar(const uint8_t* src, int step, uint8_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += step) dst[x] = PLGreyOf(src[2], src[1], src[0]);
}

#ifdef PL_X86_VECTOR_KERNELS

namespace {

// A 256-entry byte table held in four registers: two two-register permutes look up 64 bytes
// at once, the top bit of each index picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapBytesVbmi(
    const uint8_t* src, uint8_t* dst, size_t n, const uint8_t* table, bool keepAlpha) {
    const __m512i t0 = _mm512_loadu_si512(table);
    const __m512i t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128);
    const __m512i t3 = _mm512_loadu_si512(table + 192);
    const __mmask64 keep = keepAlpha ? 0x8888888888888888ull : 0;
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i x = _mm512_loadu_si512(src + i);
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
        const __m128i words = _mm_packs_epi32(lo, hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(words, words));
    }
    GreyRowScalar(src + 4 * x, 4, dst + x, width - x);
}

}  // namespace

MapBytesFn MapBytesVector() {
    static const bool usable = __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi");
    return usable ? MapBytesVbmi : nullptr;
}

GreyRow4Fn GreyRow4Vector() {
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable ? GreyRow4Avx2 : nullptr;
}

#else

MapBytesFn MapBytesVector() { return nullptr; }
GreyRow4Fn GreyRow4Vector() { return nullptr; }

#endif

}  // namespace PLColourKernelVersions

void PLMapBytes(const uint8_t* src, uint8_t* dst, size_t n, const uint8_t table[256],
                bool keepAlpha) {
    static const auto vector = PLColourKernelVersions::MapBytesVector();
    if (vector) {
        vector(src, dst, n, table, keepAlpha);
    } else {
        PLColourKernelVersions::MapBytesScalar(src, dst, n, table, keepAlpha);
    }
}

void PLGreyRow(const uint8_t* src, int step, uint8_t* dst, int width) {
    static const auto vector = PLColourKernelVersions::GreyRow4Vector();
    if (step == 4 && vector) {
        vector(src, dst, width);
    } else {
        PLColourKernelVersions::GreyRowScalar(src, step, dst, width);
    }
}
