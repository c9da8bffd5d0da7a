#include "PLFilterSharpen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "PLBitmapLimits.h"
#include "PLColourFilterSupport.h"
#include "PLPixelBlock.h"
#include "PLTextException.h"

namespace {

// The column blur keeps 7 fraction bits: a sum of two such values still fits 16 bits, so both
// passes multiply 16-bit lanes into 32-bit sums, which vector units do at full width.
constexpr int kFractionBits = 7;
constexpr int kWeightBits = PLFilterSharpen::kWeightBits;
constexpr uint32_t kWeightSum = uint32_t{1} << kWeightBits;
constexpr int kAmountBits = 12;
// Bytes per chunk: a multiple of 3 and of 4, so every chunk starts on a pixel, and small
// enough for its sums to stay in the L1 cache.
constexpr size_t kChunk = 1536;

// Sums of a chunk of the column blur: out = (q0 c + sum qj (up_j + down_j) + 2^6) >> 7.
void ColumnBlur(const uint8_t* const* up, const uint8_t* const* down, const uint16_t* q, int taps,
                size_t n, uint16_t* out) {
    alignas(64) uint32_t acc[kChunk];
    for (size_t k0 = 0; k0 < n; k0 += kChunk) {
        const size_t len = std::min(kChunk, n - k0);
        {
            const uint8_t* __restrict c = up[0] + k0;
            const uint32_t w = q[0];
            for (size_t k = 0; k < len; ++k) {
                acc[k] = w * c[k] + (uint32_t{1} << (kWeightBits - kFractionBits - 1));
            }
        }
        for (int j = 1; j <= taps; ++j) {
            const uint8_t* __restrict a = up[j] + k0;
            const uint8_t* __restrict b = down[j] + k0;
            const uint16_t w = q[j];
            for (size_t k = 0; k < len; ++k) {
                const uint16_t pair = static_cast<uint16_t>(a[k] + b[k]);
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
// side), mixed with the original row: dst = clamp(c + ((c 2^7 - blur) a + 2^18) >> 19), where
// a is the amount of each lane (0 for the bytes that are kept).
void RowBlurAndMix(const uint16_t* v, const uint8_t* orig, const uint16_t* q, int taps, int step,
                   const int16_t* amounts, size_t n, uint8_t* dst) {
    alignas(64) uint32_t acc[kChunk];
    for (size_t k0 = 0; k0 < n; k0 += kChunk) {
        const size_t len = std::min(kChunk, n - k0);
        {
            const uint16_t* __restrict c = v + k0;
            const uint32_t w = q[0];
            for (size_t k = 0; k < len; ++k) {
                acc[k] = w * c[k] + (uint32_t{1} << (kWeightBits - 1));
            }
        }
        for (int i = 1; i <= taps; ++i) {
            const ptrdiff_t d = static_cast<ptrdiff_t>(i) * step;
            const uint16_t* __restrict a = v + k0 - d;
            const uint16_t* __restrict b = v + k0 + d;
            const uint16_t w = q[i];
            for (size_t k = 0; k < len; ++k) {
                const uint16_t pair = static_cast<uint16_t>(a[k] + b[k]);
                acc[k] += uint32_t{pair} * w;
            }
        }
        const uint8_t* __restrict c = orig + k0;
        uint8_t* __restrict o = dst + k0;
        for (size_t k = 0; k < len; ++k) {
            const int16_t blur = static_cast<int16_t>(acc[k] >> kWeightBits);
            const int16_t diff = static_cast<int16_t>((c[k] << kFractionBits) - blur);
            const int32_t change =
                (int32_t{diff} * amounts[k] + (1 << (kFractionBits + kAmountBits - 1))) >>
                (kFractionBits + kAmountBits);
            o[k] = static_cast<uint8_t>(std::clamp<int32_t>(c[k] + change, 0, 255));
        }
    }
}

// Sharpens the rows of source into the rows of target (which may be the same rows), pixelStep
// bytes per pixel.
void Sharpen(const PLBmpBase& source, PLBmp& target, int pixelStep,
             const std::vector<uint32_t>& weights, uint32_t amount) {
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

    std::vector<uint16_t> q(weights.begin(), weights.end());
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
        ColumnBlur(up.data(), down.data(), q.data(), taps, rowBytes, row);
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
        RowBlurAndMix(row, orig, q.data(), taps, pixelStep, amounts.data(), rowBytes, dst[y]);
    }
}

}  // namespace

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

void PLFilterSharpen::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    CheckParameters();
    const auto weights = KernelWeights(m_Radius);
    const uint32_t amount = AmountFixed(m_Amount);
    PLColourFilterInto(source, target, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        Sharpen(src, dst, step, weights, amount);
    });
}

void PLFilterSharpen::FilterInPlace(PLBmp& bitmap) const {
    CheckParameters();
    const auto weights = KernelWeights(m_Radius);
    const uint32_t amount = AmountFixed(m_Amount);
    PLColourFilterInPlace(bitmap, [&](const PLBmpBase& src, PLBmp& dst, int step) {
        Sharpen(src, dst, step, weights, amount);
    });
}
