/*
 * Turns an image by a quarter or a half. A half turn writes mirrored rows in reverse order. A
 * quarter turn first builds a plan that maps target pixels to source rows and columns, then passes
 * it to one of three movers chosen by pixel depth: packed pixels, 32-bit blocks where SSE2 is
 * present, or whole-byte pixels. The movers share the plan and differ only in how they copy. The
 * target must be allocated with width and height exchanged before a mover runs.
 */
#include "PLFilterRotate.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "PLBitmapLimits.h"
#include "PLBmp.h"
#include "PLRowOps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Tiles of kTile x kTile pixels keep the rows a quarter turn reads from in the cache while a
// tile of the target is written.
constexpr int kTile = 64;

// A quarter turn as one rule for both directions: target pixel (x, y) is pixel column(y) of
// rowsByX[x], with column(y) = column0 + columnStep * y.
struct QuarterTurnPlan {
    // Borrowed pointers into the source's rows: the plan is usable only while those rows stay
    // allocated and unchanged.
    std::vector<const uint8_t*> rowsByX;  // one entry per target column
    int column0;
    int columnStep;
};

// For a source 3 wide and 2 high, clockwise gives rowsByX = {row 1, row 0} and column(y) = y, so
// target (0, 0) is the bottom left pixel. Counter-clockwise gives {row 0, row 1} and column(y) = 2
// - y, so target (0, 0) is the top right pixel.
QuarterTurnPlan PlanQuarterTurn(const PLBmpBase& source, bool clockwise) {
    const int height = source.Height();
    QuarterTurnPlan plan;
    plan.rowsByX.resize(static_cast<size_t>(height));
    for (int x = 0; x < height; ++x) {
        // Clockwise, the source's left column read bottom to top becomes the top row.
        plan.rowsByX[x] = source.Rows()[clockwise ? height - 1 - x : x];
    }
    plan.column0 = clockwise ? 0 : source.Width() - 1;
    plan.columnStep = clockwise ? 1 : -1;
    return plan;
}

// Bytes is a compile-time constant, so each memcpy has a fixed size and can become a plain move
// instead of a call.
template <int Bytes>
void QuarterTurnBytePixels(const QuarterTurnPlan& plan, uint8_t* const* dst, int dstWidth,
                           int dstHeight) {
    for (int y0 = 0; y0 < dstHeight; y0 += kTile) {
        const int yEnd = std::min(y0 + kTile, dstHeight);
        for (int x0 = 0; x0 < dstWidth; x0 += kTile) {
            const int xEnd = std::min(x0 + kTile, dstWidth);
            for (int y = y0; y < yEnd; ++y) {
                // A whole target row reads one source column, so the byte offset is worked out
                // once per tile row and only the source row changes with x.
                const size_t offset =
                    static_cast<size_t>(plan.column0 + plan.columnStep * y) * Bytes;
                uint8_t* out = dst[y] + static_cast<size_t>(x0) * Bytes;
                for (int x = x0; x < xEnd; ++x, out += Bytes) {
                    std::memcpy(out, plan.rowsByX[x] + offset, Bytes);
                }
            }
        }
    }
}

#if defined(__SSE2__)
// 32-bit pixels: 4 x 4 blocks moved with four loads, a register transpose and four stores.
void QuarterTurn32(const QuarterTurnPlan& plan, uint8_t* const* dst, int dstWidth, int dstHeight) {
    const bool clockwise = plan.columnStep > 0;
    for (int y0 = 0; y0 < dstHeight; y0 += kTile) {
        const int yEnd = std::min(y0 + kTile, dstHeight);
        // Rounds the tile down to whole blocks of 4. With 70 target rows the second tile covers 64
        // to 69, its blocks end at 68, and rows 68 and 69 are left to the edge loop.
        const int yBlocksEnd = y0 + (yEnd - y0) / 4 * 4;
        for (int x0 = 0; x0 < dstWidth; x0 += kTile) {
            const int xEnd = std::min(x0 + kTile, dstWidth);
            const int xBlocksEnd = x0 + (xEnd - x0) / 4 * 4;
            for (int y = y0; y < yBlocksEnd; y += 4) {
                // The four source pixels of each load, in memory order, belong to target rows
                // y to y + 3 (clockwise) or y + 3 down to y (counter-clockwise).
                const int column = clockwise ? plan.column0 + y : plan.column0 - (y + 3);
                const size_t offset = static_cast<size_t>(column) * 4;
                uint8_t* out[4];
                // out[j] is the target row for pixel j of each load. Counter-clockwise with a
                // source 8 wide and y = 0, the load covers columns 4 to 7: column 4 belongs to
                // target row 3 and column 7 to row 0, hence the reversed order.
                for (int j = 0; j < 4; ++j) out[j] = dst[clockwise ? y + j : y + 3 - j];
                for (int x = x0; x < xBlocksEnd; x += 4) {
                    const auto load = [&](int k) {
                        return _mm_loadu_si128(
                            reinterpret_cast<const __m128i*>(plan.rowsByX[x + k] + offset));
                    };
                    // Each load reads 16 bytes, which stay inside the source row because y + 3 is
                    // below the target height, that is, the source width. The unpacks then gather
                    // pixel j of r0 to r3, in that order, into the store for out[j].
                    const __m128i r0 = load(0), r1 = load(1), r2 = load(2), r3 = load(3);
                    const __m128i lo01 = _mm_unpacklo_epi32(r0, r1);
                    const __m128i lo23 = _mm_unpacklo_epi32(r2, r3);
                    const __m128i hi01 = _mm_unpackhi_epi32(r0, r1);
                    const __m128i hi23 = _mm_unpackhi_epi32(r2, r3);
                    const size_t at = static_cast<size_t>(x) * 4;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + at),
                                     _mm_unpacklo_epi64(lo01, lo23));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + at),
                                     _mm_unpackhi_epi64(lo01, lo23));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + at),
                                     _mm_unpacklo_epi64(hi01, hi23));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + at),
                                     _mm_unpackhi_epi64(hi01, hi23));
                }
            }
            // The ragged right and bottom edges of the tile, pixel by pixel.
            for (int y = y0; y < yEnd; ++y) {
                const size_t offset = static_cast<size_t>(plan.column0 + plan.columnStep * y) * 4;
                // Rows covered by blocks lack only the columns from xBlocksEnd on; the rows below
                // them need the tile's full width.
                for (int x = y < yBlocksEnd ? xBlocksEnd : x0; x < xEnd; ++x) {
                    std::memcpy(dst[y] + static_cast<size_t>(x) * 4, plan.rowsByX[x] + offset, 4);
                }
            }
        }
    }
}
#endif

void QuarterTurnPackedPixels(const QuarterTurnPlan& plan, uint8_t* const* dst, int dstWidth,
                             int dstHeight, int bpp) {
    const size_t rowBytes = PLUnpaddedRowBytes(dstWidth, bpp);
    for (int y = 0; y < dstHeight; ++y) {
        // Clears the row first, so bits after the last pixel in its final byte do not keep earlier
        // contents.
        std::memset(dst[y], 0, rowBytes);
        const int column = plan.column0 + plan.columnStep * y;
        for (int x = 0; x < dstWidth; ++x) {
            PLSetPackedPixel(dst[y], x, bpp, PLGetPackedPixel(plan.rowsByX[x], column, bpp));
        }
    }
}

}  // namespace

PLFilterRotate::PLFilterRotate(int angle) : m_Angle(angle) {
    // The three angles are consecutive values, so a range check is enough.
    if (angle < Rotate90 || angle > Rotate270) {
        throw std::invalid_argument("PLFilterRotate: angle " + std::to_string(angle) +
                                    " is not 0, 1 or 2");
    }
}

void PLFilterRotate::FilterInto(const PLBmpBase& source, PLBmp& target) const {
    if (PLIsSameBitmap(source, target)) return FilterInPlace(target);
    const int width = source.Width();
    const int height = source.Height();
    const int bpp = source.BitsPerPixel();
    uint8_t* const* src = source.Rows();
    if (m_Angle == Rotate180) {
        target.Allocate(width, height, source.Format(), nullptr, 0, source.Resolution());
        uint8_t* const* dst = target.Rows();
        for (int y = 0; y < height; ++y) PLMirrorRow(src[height - 1 - y], dst[y], width, bpp);
    } else {
        // Width and height change places, which is why the movers below receive height as the
        // target width.
        target.Allocate(height, width, source.Format(), nullptr, 0, source.Resolution());
        if (bpp > 0) {
            const QuarterTurnPlan plan = PlanQuarterTurn(source, m_Angle == Rotate90);
            if (PLIsPackedDepth(bpp)) {
                QuarterTurnPackedPixels(plan, target.Rows(), height, width, bpp);
#if defined(__SSE2__)
            } else if (bpp == 32) {
                QuarterTurn32(plan, target.Rows(), height, width);
#endif
            } else {
                // Also takes 32-bit pixels when SSE2 is not available.
                PLDispatchPixelBytes(bpp / 8, [&](auto bytes) {
                    QuarterTurnBytePixels<decltype(bytes)::value>(plan, target.Rows(), height,
                                                                  width);
                });
            }
        }
    }
    if (bpp <= 8) target.AssignPalette(source.Palette());
}

void PLFilterRotate::FilterInPlace(PLBmp& bitmap) const {
    // The turned image has other dimensions, so its pixels cannot simply be exchanged within the
    // existing rows.
    if (m_Angle != Rotate180) return PLFilter::FilterInPlace(bitmap);
    // A half turn is a flip of mirrored rows: exchange row y with the mirror of row H - 1 - y.
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const int bpp = bitmap.BitsPerPixel();
    const size_t rowBytes = PLUnpaddedRowBytes(width, bpp);
    if (rowBytes == 0) return;
    std::vector<uint8_t> buffer(rowBytes);
    uint8_t* const* rows = bitmap.Rows();
    // Rounds up so that an odd height includes its middle row: height 5 visits rows 0, 1 and 2,
    // and row 2 is its own partner.
    for (int y = 0; y < (height + 1) / 2; ++y) {
        uint8_t* top = rows[y];
        uint8_t* bottom = rows[height - 1 - y];
        PLMirrorRow(top, buffer.data(), width, bpp);
        // The top row is already saved in the buffer, so it can be overwritten here. The middle
        // row skips this step, since mirroring a row onto itself would read pixels already
        // replaced; the copy from the buffer completes it.
        if (bottom != top) PLMirrorRow(bottom, top, width, bpp);
        std::memcpy(bottom, buffer.data(), rowBytes);
    }
}
