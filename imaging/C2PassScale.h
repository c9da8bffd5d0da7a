#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLContribDef.h"
#include "PLContribList.h"
#include "PLPixelBlock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Pixel layouts the scaler handles: kChannels one-byte channels per pixel, each scaled alike.
struct CDataRGBA_UBYTE {
    static constexpr int kChannels = 4;  // B, G, R, alpha
};
struct CDataRGB_UBYTE {
    static constexpr int kChannels = 3;  // B, G, R
};
struct CDataL_UBYTE {
    static constexpr int kChannels = 1;  // grey
};

// Two-pass separable resampling: every row is scaled to the new width (horizontal pass), then
// every column of that intermediate image to the new height (vertical pass). Each pass builds
// its contribution list once. Weights are 8-bit fixed point adding up to 256 and every output
// byte is (sum + 128) div 256.
//
// The intermediate image is never held whole: its rows are produced in order into a ring just
// large enough for the rows that one target row blends, so it stays in the cache and costs no
// fresh memory. The vertical pass accumulates whole rows, not columns. Because no weight
// exceeds 256 and the weights of an output add up to 256, every partial sum fits in 16 bits:
// the vertical pass accumulates rows in 16-bit lanes that the compiler vectorises, and the
// horizontal pass blends all channels of a pixel at once (SSE2 multiply-adds for 4 channels,
// otherwise 16-bit lanes of one 64-bit integer).
template <class DataClass>
class C2PassScale {
public:
    static constexpr int kChannels = DataClass::kChannels;

    explicit C2PassScale(const PLContribDef& kernel) : m_Kernel(kernel) {}
    C2PassScale(const C2PassScale&) = delete;
    C2PassScale& operator=(const C2PassScale&) = delete;
    virtual ~C2PassScale() = default;

    // Throws PLTextException code 10 when the intermediate image or a contribution list for
    // these sizes (each at least 1) would exceed the bitmap ceiling. The ring holds fewer rows
    // than the intermediate image; refusing what the whole image could not hold keeps one limit
    // for every path.
    static void CheckWorkingMemory(int srcWidth, int srcHeight, int newWidth, int newHeight,
                                   double filterWidth) {
        PLCheckedPixelBlockBytes(newWidth, srcHeight, uint64_t(newWidth) * kChannels);
        if (PLContribList::MaxBytes(newWidth, srcWidth, filterWidth) > kMaxBitmapBlockBytes ||
            PLContribList::MaxBytes(newHeight, srcHeight, filterWidth) > kMaxBitmapBlockBytes) {
            PLThrowOutOfMemory();
        }
    }

    // Scales srcWidth x srcHeight pixels into newWidth x newHeight pixels. All sizes must be at
    // least 1; rows are reached only through the two row tables.
    void ScaleImage(const uint8_t* const* src, int srcWidth, int srcHeight, uint8_t* const* dst,
                    int newWidth, int newHeight) const {
        if (srcWidth <= 0 || srcHeight <= 0 || newWidth <= 0 || newHeight <= 0) {
            throw std::invalid_argument("C2PassScale: image sizes must be at least 1");
        }
        CheckWorkingMemory(srcWidth, srcHeight, newWidth, newHeight, m_Kernel.FilterWidth());
        const PLContribList across = BuildWeights(newWidth, srcWidth, Scale(newWidth, srcWidth));
        const PLContribList down = BuildWeights(newHeight, srcHeight, Scale(newHeight, srcHeight));
        // An identity pass is a copy: skip it and let the other pass read or write directly.
        if (down.IsIdentity()) return HorizontalPass(across, src, srcHeight, dst);
        if (across.IsIdentity()) return VerticalPass(down, src, srcWidth, dst);

        const size_t rowBytes = RowBytes(newWidth);
        const int ringRows = RingRowsFor(down);
        const PLPixelBlock ring =
            PLAllocatePixelBlock(PLCheckedPixelBlockBytes(newWidth, ringRows, rowBytes));
        const auto ringRow = [&](int j) { return ring.get() + size_t(j % ringRows) * rowBytes; };
        std::vector<const uint8_t*> taps;
        int produced = 0;  // intermediate rows 0 to produced - 1 have been scaled
        for (int y = 0; y < newHeight; ++y) {
            const int first = down.FirstTap(y);
            const int count = down.TapCount(y);
            for (; produced < first + count; ++produced) {
                ScaleRow(across, src[produced], ringRow(produced));
            }
            taps.resize(static_cast<size_t>(count));
            for (int t = 0; t < count; ++t) taps[t] = ringRow(first + t);
            BlendRows(taps.data(), down.TapWeights(y), count, dst[y], rowBytes);
        }
    }

    // Scales `rows` rows to the list's width.
    void HorizontalPass(const PLContribList& list, const uint8_t* const* src, int rows,
                        uint8_t* const* dst) const {
        if (list.IsIdentity()) {
            const size_t rowBytes = RowBytes(list.Size());
            for (int y = 0; y < rows; ++y) std::memcpy(dst[y], src[y], rowBytes);
            return;
        }
        for (int y = 0; y < rows; ++y) ScaleRow(list, src[y], dst[y]);
    }

    // Scales every column of `width` pixels to the list's height, one target row at a time
    // from whole source rows.
    void VerticalPass(const PLContribList& list, const uint8_t* const* src, int width,
                      uint8_t* const* dst) const {
        const size_t rowBytes = RowBytes(width);
        for (int y = 0; y < list.Size(); ++y) {
            BlendRows(src + list.FirstTap(y), list.TapWeights(y), list.TapCount(y), dst[y],
                      rowBytes);
        }
    }

    PLContribList BuildWeights(int newSize, int srcSize, double scale) const {
        return PLContribList(newSize, srcSize, scale, m_Kernel);
    }

private:
    // Accumulator lanes start at 128 so that the final shift rounds.
    static constexpr uint64_t kLaneHalf = 0x0080008000800080ull;
    static constexpr uint64_t kLaneLow = 0x00FF00FF00FF00FFull;
    // Bytes of a vertical-pass chunk: its 16-bit accumulators stay in the L1 cache.
    static constexpr size_t kChunk = 2048;

    static double Scale(int newSize, int srcSize) {
        return static_cast<double>(newSize) / static_cast<double>(srcSize);
    }

    static size_t RowBytes(int width) { return static_cast<size_t>(width) * kChannels; }

    // Rows the ring needs: when target row y blends from row FirstTap(y), every row produced so
    // far from that one on must still be held. Windows move forward, so this stays near the
    // largest tap count.
    static int RingRowsFor(const PLContribList& down) {
        int produced = 0;
        int rows = 1;
        for (int y = 0; y < down.Size(); ++y) {
            produced = std::max(produced, down.FirstTap(y) + down.TapCount(y));
            rows = std::max(rows, produced - down.FirstTap(y));
        }
        return rows;
    }

    // The channels of one pixel in 16-bit lanes, channel c at bits 16c to 16c + 7.
    static uint64_t Lanes(const uint8_t* p) {
        if constexpr (kChannels == 4) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            uint64_t x = v;
            x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
            return (x | (x << 8)) & kLaneLow;
        } else {
            uint64_t x = 0;
            for (int c = 0; c < kChannels; ++c) x |= uint64_t{p[c]} << (16 * c);
            return x;
        }
    }

    static void StoreLanes(uint64_t acc, uint8_t* p) {
        uint64_t x = (acc >> 8) & kLaneLow;
        if constexpr (kChannels == 4) {
            x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
            const auto v = static_cast<uint32_t>(x | (x >> 16));
            std::memcpy(p, &v, 4);
        } else {
            for (int c = 0; c < kChannels; ++c) p[c] = static_cast<uint8_t>(x >> (16 * c));
        }
    }

    static void ScaleRow(const PLContribList& list, const uint8_t* src, uint8_t* dst) {
#if defined(__SSE2__)
        if constexpr (kChannels == 4) return ScaleRowSse2(list, src, dst);
#endif
        const int newWidth = list.Size();
        for (int i = 0; i < newWidth; ++i, dst += kChannels) {
            const uint8_t* p = src + static_cast<size_t>(list.FirstTap(i)) * kChannels;
            const uint16_t* w = list.TapWeights(i);
            const int taps = list.TapCount(i);
            if constexpr (kChannels == 1) {
                uint32_t acc = 128;
                for (int t = 0; t < taps; ++t) acc += uint32_t{w[t]} * p[t];
                *dst = static_cast<uint8_t>(acc >> 8);
            } else {
                uint64_t acc = kLaneHalf;
                for (int t = 0; t < taps; ++t, p += kChannels) acc += w[t] * Lanes(p);
                StoreLanes(acc, dst);
            }
        }
    }

#if defined(__SSE2__)
    // The four channel sums of output i, plus 128, in 32-bit lanes. Two taps at a time, each
    // channel's two bytes are put side by side so that one multiply-add serves both taps.
    static __m128i PixelSumSse2(const PLContribList& list, const uint8_t* src, int i) {
        const uint8_t* p = src + static_cast<size_t>(list.FirstTap(i)) * 4;
        const uint16_t* w = list.TapWeights(i);
        const int taps = list.TapCount(i);
        const __m128i zero = _mm_setzero_si128();
        __m128i sum = _mm_set1_epi32(128);
        int t = 0;
        for (; t + 1 < taps; t += 2, p += 8) {
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i paired =
                _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), zero);
            int32_t pair;  // w[t] in the low, w[t + 1] in the high 16 bits: x86 is little-endian
            std::memcpy(&pair, w + t, 4);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, _mm_set1_epi32(pair)));
        }
        if (t < taps) {
            int32_t v;
            std::memcpy(&v, p, 4);
            const __m128i one =
                _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(one, _mm_set1_epi32(w[t])));
        }
        return sum;
    }

    // Four outputs at a time share the packing and one 16-byte store.
    static void ScaleRowSse2(const PLContribList& list, const uint8_t* src, uint8_t* dst) {
        const int newWidth = list.Size();
        const auto bytes = [&](int i) { return _mm_srli_epi32(PixelSumSse2(list, src, i), 8); };
        int i = 0;
        for (; i + 4 <= newWidth; i += 4, dst += 16) {
            const __m128i low = _mm_packs_epi32(bytes(i), bytes(i + 1));
            const __m128i high = _mm_packs_epi32(bytes(i + 2), bytes(i + 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
        }
        const __m128i zero = _mm_setzero_si128();
        for (; i < newWidth; ++i, dst += 4) {
            const __m128i words = _mm_packs_epi32(bytes(i), zero);
            const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(words, zero));
            std::memcpy(dst, &out, 4);
        }
    }
#endif

    // dst = the weighted sum of rows[0 .. taps - 1], byte by byte.
    static void BlendRows(const uint8_t* const* rows, const uint16_t* w, int taps, uint8_t* dst,
                          size_t rowBytes) {
        if (taps == 1) {
            // A single tap carries all 256: (256 * v + 128) div 256 is v.
            std::memcpy(dst, rows[0], rowBytes);
            return;
        }
        if (taps == 2) {
            // The commonest case, without the accumulator row.
            const uint8_t* a = rows[0];
            const uint8_t* b = rows[1];
            const unsigned wa = w[0];
            const unsigned wb = w[1];
            for (size_t k = 0; k < rowBytes; ++k) {
                dst[k] = static_cast<uint8_t>(
                    static_cast<uint16_t>(wa * a[k] + wb * b[k] + 128) >> 8);
            }
            return;
        }
        uint16_t acc[kChunk];
        for (size_t x0 = 0; x0 < rowBytes; x0 += kChunk) {
            const size_t n = std::min(kChunk, rowBytes - x0);
            const uint8_t* s = rows[0] + x0;
            const unsigned w0 = w[0];
            for (size_t k = 0; k < n; ++k) acc[k] = static_cast<uint16_t>(w0 * s[k] + 128);
            for (int t = 1; t < taps; ++t) {
                s = rows[t] + x0;
                const unsigned wt = w[t];
                for (size_t k = 0; k < n; ++k) acc[k] = static_cast<uint16_t>(acc[k] + wt * s[k]);
            }
            uint8_t* d = dst + x0;
            for (size_t k = 0; k < n; ++k) d[k] = static_cast<uint8_t>(acc[k] >> 8);
        }
    }

    const PLContribDef& m_Kernel;
};
