#include "PLFilterSharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLColourFilterSupport.h"
#include "PLPixelBlock.h"
#include "PLTextException.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PL_X86_VECTOR_KERNELS 1
#include <immintrin.h>
#endif

namespace {

// The column blur keeps 6 fraction bits: a sum of two such values still fits a signed 16-bit
// lane, so both passes multiply 16-bit lanes into 32-bit sums, two taps per instruction.
constexpr int kFractionBits = 6;
constexpr int kWeightBits = PLFilterSharpen::kWeightBits;
constexpr uint32_t kWeightSum = uint32_t{1} << kWeightBits;
// The amount in 1/512ths: with 6 fraction bits, amount times difference is then one rounding
// 16-bit multiply, (d a + 2^14) >> 15.
constexpr int kAmountBits = 9;
// Bytes per chunk of the portable kernels: a multiple of 3 and of 4, so every chunk starts on a
// pixel, and small enough for its sums to stay in the L1 cache.
constexpr size_t kChunk = 1536;

// out[k] = (q0 c[k] + sum qj (up_j[k] + down_j[k]) + 2^7) >> 8 for k in [begin, end).
void ColumnBlurPortable(const uint8_t* const* up, const uint8_t* const* down, const int16_t* q,
                        int taps, size_t begin, size_t end, uint16_t* out) {
    alignas(64) uint32_t acc[kChunk];
    for (size_t k0 = begin; k0 < end; k0 += kChunk) {
        const size_t len = std::min(kChunk, end - k0);
        {
            const uint8_t* __restrict c = up[0] + k0;
            const uint32_t w = static_cast<uint16_t>(q[0]);
            for (size_t k = 0; k < len; ++k) {
                acc[k] = w * c[k] + (uint32_t{1} << (kWeightBits - kFractionBits - 1));
            }
        }
        for (int j = 1; j <= taps; ++j) {
            const uint8_t* __restrict a = up[j] + k0;
            const uint8_t* __restrict b = down[j] + k0;
            const auto w = static_cast<uint16_t>(q[j]);
            for (size_t k = 0; k < len; ++k) {
                const auto pair = static_cast<uint16_t>(a[k] + b[k]);
                acc[k] += uint32_t{pair} * w;
            }
        }
        uint16_t* __restrict o = out + k0;
        for (size_t k = 0; k < len; ++k) {
            o[k] = static_cast<uint16_t>(acc[k] >> (kWeightBits - kFractionBits));
        }
    }
}

// The row blur of the column-blurred row v (padded by `taps` pixels of `step` lanes on either
// side), mixed with the original row, for k in [begin, end):
// blur = (sum qd (v[k - d step] + v[k + d step]) + 2^13) >> 14,
// dst[k] = clamp(c + ((c 2^6 - blur) a + 2^14) >> 15), where a is the amount of the lane
// (0 for the bytes that are kept): amounts[i] belongs to lane begin + i. begin is a multiple of 4.
void RowBlurAndMixPortable(const uint16_t* v, const uint8_t* orig, const int16_t* q, int taps,
                           int step, const int16_t* amounts, size_t begin, size_t end,
                           uint8_t* dst) {
    alignas(64) uint32_t acc[kChunk];
    for (size_t k0 = begin; k0 < end; k0 += kChunk) {
        const size_t len = std::min(kChunk, end - k0);
        {
            const uint16_t* __restrict c = v + k0;
            const uint32_t w = static_cast<uint16_t>(q[0]);
            for (size_t k = 0; k < len; ++k) acc[k] = w * c[k] + (uint32_t{1} << (kWeightBits - 1));
        }
        for (int i = 1; i <= taps; ++i) {
            const ptrdiff_t d = static_cast<ptrdiff_t>(i) * step;
            const uint16_t* __restrict a = v + k0 - d;
            const uint16_t* __restrict b = v + k0 + d;
            const auto w = static_cast<uint16_t>(q[i]);
            for (size_t k = 0; k < len; ++k) {
                const auto pair = static_cast<uint16_t>(a[k] + b[k]);
                acc[k] += uint32_t{pair} * w;
            }
        }
        const uint8_t* __restrict c = orig + k0;
        uint8_t* __restrict o = dst + k0;
        for (size_t k = 0; k < len; ++k) {
            const auto blur = static_cast<int16_t>(acc[k] >> kWeightBits);
            const auto diff = static_cast<int16_t>((c[k] << kFractionBits) - blur);
            const int32_t change =
                (int32_t{diff} * amounts[k] + (1 << (kFractionBits + kAmountBits - 1))) >>
                (kFractionBits + kAmountBits);
            o[k] = static_cast<uint8_t>(std::clamp<int32_t>(c[k] + change, 0, 255));
        }
    }
}

#ifdef PL_X86_VECTOR_KERNELS

// GCC 12's AVX-512 headers trip this warning on their own placeholder operands.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define PL_AVX2 __attribute__((target("avx2"), always_inline)) static inline
struct Avx2 {
    using V = __m256i;
    static constexpr size_t kLanes = 16;
    PL_AVX2 V LoadBytes(const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    PL_AVX2 V Load16(const uint16_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    PL_AVX2 void Store16(uint16_t* p, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    PL_AVX2 void StoreBytesClamped(uint8_t* p, V v) {
        const V bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
    }
    PL_AVX2 V Zero() { return _mm256_setzero_si256(); }
    PL_AVX2 V Set32(int x) { return _mm256_set1_epi32(x); }
    PL_AVX2 V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    PL_AVX2 V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    PL_AVX2 V Slli16(V a, int n) { return _mm256_slli_epi16(a, n); }
    PL_AVX2 V Mulhrs(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    PL_AVX2 V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    PL_AVX2 V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    PL_AVX2 V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    PL_AVX2 V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    PL_AVX2 V Srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
    PL_AVX2 V Packus32(V a, V b) { return _mm256_packus_epi32(a, b); }
    PL_AVX2 V Packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
};
#undef PL_AVX2

#define PL_AVX512 __attribute__((target("avx512f,avx512bw"), always_inline)) static inline
struct Avx512 {
    using V = __m512i;
    static constexpr size_t kLanes = 32;
    PL_AVX512 V LoadBytes(const uint8_t* p) {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    PL_AVX512 V Load16(const uint16_t* p) { return _mm512_loadu_si512(p); }
    PL_AVX512 void Store16(uint16_t* p, V v) { _mm512_storeu_si512(p, v); }
    PL_AVX512 void StoreBytesClamped(uint8_t* p, V v) {
        const V clamped = _mm512_min_epi16(_mm512_max_epi16(v, Zero()), _mm512_set1_epi16(255));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi16_epi8(clamped));
    }
    PL_AVX512 V Zero() { return _mm512_setzero_si512(); }
    PL_AVX512 V Set32(int x) { return _mm512_set1_epi32(x); }
    PL_AVX512 V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
    PL_AVX512 V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    PL_AVX512 V Slli16(V a, int n) { return _mm512_slli_epi16(a, n); }
    PL_AVX512 V Mulhrs(V a, V b) { return _mm512_mulhrs_epi16(a, b); }
    PL_AVX512 V UnpackLo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    PL_AVX512 V UnpackHi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    PL_AVX512 V Madd(V a, V b) { return _mm512_madd_epi16(a, b); }
    PL_AVX512 V Add32(V a, V b) { return _mm512_add_epi32(a, b); }
    PL_AVX512 V Srli32(V a, int n) { return _mm512_srli_epi32(a, n); }
    PL_AVX512 V Packus32(V a, V b) { return _mm512_packus_epi32(a, b); }
    PL_AVX512 V Packs32(V a, V b) { return _mm512_packs_epi32(a, b); }
};
#undef PL_AVX512

#define PL_SHARPEN_ISA Avx2
#define PL_SHARPEN_TARGET "avx2"
#define PL_SHARPEN_NAME(name) name##Avx2
#include "PLSharpenKernels.inc"
#undef PL_SHARPEN_ISA
#undef PL_SHARPEN_TARGET
#undef PL_SHARPEN_NAME

#define PL_SHARPEN_ISA Avx512
#define PL_SHARPEN_TARGET "avx512f,avx512bw"
#define PL_SHARPEN_NAME(name) name##Avx512
#include "PLSharpenKernels.inc"
#undef PL_SHARPEN_ISA
#undef PL_SHARPEN_TARGET
#undef PL_SHARPEN_NAME

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // PL_X86_VECTOR_KERNELS

// A set of row kernels: the vector ones do whole vectors and leave the rest to the portable
// ones, which give the same bytes.
struct RowKernels {
    size_t (*columnBlur)(const uint8_t* const*, const uint8_t* const*, const int16_t*, int, size_t,
                         uint16_t*);
    size_t (*rowBlurAndMix)(const uint16_t*, const uint8_t*, const int16_t*, int, int,
                            const int16_t*, size_t, uint8_t*);
};

RowKernels KernelsFor(PLSharpenKernels which) {
    switch (which) {
#ifdef PL_X86_VECTOR_KERNELS
        case PLSharpenKernels::Avx2:
            return {ColumnBlurAvx2, RowBlurAndMixAvx2};
        case PLSharpenKernels::Avx512:
            return {ColumnBlurAvx512, RowBlurAndMixAvx512};
#endif
        default:
            return {nullptr, nullptr};
    }
}

PLSharpenKernels BestKernels() {
    static const PLSharpenKernels best = PLSharpenKernelsAvailable().back();
    return best;
}

// Sharpens the rows of source into the rows of target (which may be the same rows), pixelStep
// bytes per pixel.
void Sharpen(const PLBmpBase& source, PLBmp& target, int pixelStep,
             const std::vector<uint32_t>& weights, uint32_t amount, PLSharpenKernels which) {
    const int width = source.Width();
    const int height = source.Height();
    const int taps = static_cast<int>(weights.size()) - 1;
    uint8_t* const* src = source.Rows();
    uint8_t* const* dst = target.Rows();
    const size_t rowBytes = static_cast<size_t>(width) * pixelStep;
    if (taps == 0 || amount == 0) {
        // The blur or the amount is nil: every byte stays.
        if (src != dst) {
            for (int y = 0; y < height; ++y) std::memcpy(dst[y], src[y], rowBytes);
        }
        return;
    }
    if (width <= 0 || height <= 0) return;
    const RowKernels kernels = KernelsFor(which);

    const std::vector<int16_t> q(weights.begin(), weights.end());
    std::vector<int16_t> amounts(kChunk, static_cast<int16_t>(amount));
    if (pixelStep == 4) {
        for (size_t k = 3; k < kChunk; k += 4) amounts[k] = 0;
    }

    // In place, the column blur of row y needs the original rows y - taps to y - 1, which are
    // already written: a ring keeps them. Row y takes the place of row y - taps once the column
    // blur of row y, the last to need that row, is done.
    const bool inPlace = src == dst;
    const int ringRows = taps;
    PLPixelBlock ring;
    if (inPlace) ring = PLAllocatePixelBlock(PLCheckedPixelBlockBytes(width, ringRows, rowBytes));
    const auto original = [&](int r, int y) -> const uint8_t* {
        return inPlace && r < y ? ring.get() + static_cast<size_t>(r % ringRows) * rowBytes
                                : src[r];
    };

    // The column-blurred row with `taps` pixels of padding on either side.
    const size_t pad = static_cast<size_t>(taps) * pixelStep;
    PLCheckedPixelBlockBytes(width, 1, (rowBytes + 2 * pad) * sizeof(uint16_t));
    std::vector<uint16_t> blurred(rowBytes + 2 * pad);
    uint16_t* const row = blurred.data() + pad;

    std::vector<const uint8_t*> up(static_cast<size_t>(taps) + 1);
    std::vector<const uint8_t*> down(static_cast<size_t>(taps) + 1);
    for (int y = 0; y < height; ++y) {
        for (int j = 0; j <= taps; ++j) {
            up[j] = original(std::max(y - j, 0), y);
            down[j] = original(std::min(y + j, height - 1), y);
        }
        const size_t columnsDone =
            kernels.columnBlur
                ? kernels.columnBlur(up.data(), down.data(), q.data(), taps, rowBytes, row)
                : 0;
        ColumnBlurPortable(up.data(), down.data(), q.data(), taps, columnsDone, rowBytes, row);
        for (int i = 1; i <= taps; ++i) {
            std::memcpy(row - static_cast<size_t>(i) * pixelStep, row,
                        pixelStep * sizeof(uint16_t));
            std::memcpy(row + rowBytes + static_cast<size_t>(i - 1) * pixelStep,
                        row + rowBytes - pixelStep, pixelStep * sizeof(uint16_t));
        }
        const uint8_t* orig = src[y];
        if (inPlace) {
            uint8_t* kept = ring.get() + static_cast<size_t>(y % ringRows) * rowBytes;
            std::memcpy(kept, src[y], rowBytes);
            orig = kept;
        }
        const size_t rowsDone = kernels.rowBlurAndMix
                                    ? kernels.rowBlurAndMix(row, orig, q.data(), taps, pixelStep,
                                                            amounts.data(), rowBytes, dst[y])
                                    : 0;
        RowBlurAndMixPortable(row, orig, q.data(), taps, pixelStep, amounts.data(), rowsDone,
                              rowBytes, dst[y]);
    }
}

}  // namespace

std::vector<PLSharpenKernels> PLSharpenKernelsAvailable() {
    std::vector<PLSharpenKernels> available = {PLSharpenKernels::Portable};
#ifdef PL_X86_VECTOR_KERNELS
    if (__builtin_cpu_supports("avx2")) available.push_back(PLSharpenKernels::Avx2);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
        available.push_back(PLSharpenKernels::Avx512);
    }
#endif
    return available;
}

std::vector<uint32_t> PLFilterSharpen::KernelWeights(double radius) {
    const double sigma = radius;
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> g(static_cast<size_t>(reach) + 1);
    double total = 0;
    for (int i = 0; i <= reach; ++i) {
        g[i] = std::exp(-(static_cast<double>(i) * i) / (2 * sigma * sigma));
        total += i == 0 ? g[i] : 2 * g[i];
    }
    // Rounding the running sums from the outside in, rather than each weight, keeps every weight
    // within one unit of its exact value and never below 0, and the total exact.
    std::vector<uint32_t> q(g.size());
    double tail = 0;
    uint32_t roundedOuter = 0;
    for (int i = reach; i >= 1; --i) {
        tail += g[i];
        const auto rounded = static_cast<uint32_t>(std::floor(kWeightSum * tail / total + 0.5));
        q[i] = rounded - roundedOuter;
        roundedOuter = rounded;
    }
    q[0] = kWeightSum - 2 * roundedOuter;
    while (q.size() > 1 && q.back() == 0) q.pop_back();
    return q;
}

uint32_t PLFilterSharpen::AmountFixed(double amount) {
    return static_cast<uint32_t>(std::floor(amount * (1 << kAmountBits) / 100 + 0.5));
}

void PLFilterSharpen::CheckParameters() const {
    // Written so that a NaN fails too.
    if (!(m_Amount >= 0 && m_Amount <= kMaxAmount) ||
        !(m_Radius >= kMinRadius && m_Radius <= kMaxRadius)) {
        throw PLTextException(PL_ERR_FORMAT_UNKNOWN,
                              "Cannot sharpen by " + std::to_string(m_Amount) + " % with radius " +
                                  std::to_string(m_Radius) +
                                  ": the amount must be from 0 to 500 and the radius from 0.1 "
                                  "to 100.");
    }
}

void PLFilterSharpen::FilterIntoWith(PLSharpenKernels kernels, const PLBmpBase& source,
                                     PLBmp& target) const {
    CheckParameters();
    const auto weights = KernelWeights(m_Radius);
    const uint32_t amount = AmountFixed(m_Amount);
    PLColourFilterInto(source, target, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        Sharpen(src, dst, step, weights, amount, kernels);
    });
}

void PLFilterSharpen::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    FilterIntoWith(BestKernels(), source, target);
}

void PLFilterSharpen::FilterInPlace(PLBmp& bitmap) const {
    CheckParameters();
    const auto weights = KernelWeights(m_Radius);
    const uint32_t amount = AmountFixed(m_Amount);
    PLColourFilterInPlace(bitmap, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        Sharpen(src, dst, step, weights, amount, BestKernels());
    });
}
