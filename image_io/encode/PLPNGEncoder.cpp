#include "PLPNGEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "PLBmpBase.h"
#include "PLFileSink.h"
#include "PLPngText.h"
#include "PLTextException.h"
#include "ZlibPieceStream.h"

namespace {

constexpr size_t kIdatChunkBytes = size_t{1} << 20;

void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void WriteChunk(PLFileSink& sink, const char type[4], const uint8_t* data, size_t bytes) {
    uint8_t head[8];
    PutBE32(head, static_cast<uint32_t>(bytes));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (bytes > 0) crc = libdeflate_crc32(crc, data, bytes);
    uint8_t tail[4];
    PutBE32(tail, crc);
    sink.Write(head, 8);
    sink.Write(data, bytes);
    sink.Write(tail, 4);
}

inline uint32_t AbsSigned(uint8_t v) { return static_cast<uint32_t>(std::abs(static_cast<int8_t>(v))); }

inline uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Picks and applies a PNG filter per row. The current and the previous row are kept with bpp
// zero bytes in front, so the left neighbour of the first pixel reads as 0 without a branch.
class RowFilter {
public:
    // bpp: bytes per output pixel, 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA).
    RowFilter(int width, int bpp, int sourceStep)
        : m_Bpp(bpp), m_SourceStep(sourceStep), m_Bytes(static_cast<size_t>(width) * bpp),
          m_Prev(m_Bytes + bpp, 0), m_Cur(m_Bytes + bpp, 0), m_Trial(m_Bytes) {}

    size_t RowBytes() const { return m_Bytes; }

    // Takes one B, G, R[, A] row into the current row as RGB or RGBA.
    void Load(const uint8_t* bgra) {
        uint8_t* out = m_Cur.data() + m_Bpp;
        const size_t width = m_Bytes / m_Bpp;
        const int step = m_SourceStep;
        if (m_Bpp == 1) {
            for (size_t x = 0; x < width; ++x, bgra += step) out[x] = bgra[0];
        } else if (m_Bpp == 2) {
            for (size_t x = 0; x < width; ++x, bgra += 4, out += 2) {
                out[0] = bgra[0];
                out[1] = bgra[3];
            }
        } else if (m_SourceStep == 3) {
            for (size_t x = 0; x < width; ++x, bgra += 3, out += 3) {
                out[0] = bgra[2];
                out[1] = bgra[1];
                out[2] = bgra[0];
            }
        } else if (m_Bpp == 4) {
            for (size_t x = 0; x < width; ++x, bgra += 4, out += 4) {
                out[0] = bgra[2];
                out[1] = bgra[1];
                out[2] = bgra[0];
                out[3] = bgra[3];
            }
        } else {
            for (size_t x = 0; x < width; ++x, bgra += 4, out += 3) {
                out[0] = bgra[2];
                out[1] = bgra[1];
                out[2] = bgra[0];
            }
        }
    }

    // Writes the filter byte and the filtered row (RowBytes() + 1 bytes) to out, then makes the
    // current row the previous one.
    void FilterInto(uint8_t* out) {
        const uint8_t* cur = m_Cur.data() + m_Bpp;
        const uint8_t* prev = m_Prev.data() + m_Bpp;
        const uint8_t* left = m_Cur.data();      // cur[i - bpp]
        const uint8_t* upLeft = m_Prev.data();   // prev[i - bpp]
        const size_t n = m_Bytes;
        uint8_t* best = out + 1;
        uint8_t* trial = m_Trial.data();

        uint64_t bestCost = 0;
        for (size_t i = 0; i < n; ++i) bestCost += AbsSigned(cur[i]);
        std::memcpy(best, cur, n);
        out[0] = 0;

        auto consider = [&](uint8_t type, uint64_t total) {
            if (total < bestCost) {
                bestCost = total;
                out[0] = type;
                std::swap(best, trial);
            }
        };
        // Each candidate is written into the spare buffer; a better one swaps places with the
        // best so far, so no row is copied more than once at the end.
        uint64_t cost = 0;
        for (size_t i = 0; i < n; ++i) {
            trial[i] = static_cast<uint8_t>(cur[i] - left[i]);
            cost += AbsSigned(trial[i]);
        }
        consider(1, cost);
        cost = 0;
        for (size_t i = 0; i < n; ++i) {
            trial[i] = static_cast<uint8_t>(cur[i] - prev[i]);
            cost += AbsSigned(trial[i]);
        }
        consider(2, cost);
        cost = 0;
        for (size_t i = 0; i < n; ++i) {
            trial[i] = static_cast<uint8_t>(cur[i] - ((left[i] + prev[i]) >> 1));
            cost += AbsSigned(trial[i]);
        }
        consider(3, cost);
        cost = 0;
        for (size_t i = 0; i < n; ++i) {
            trial[i] = static_cast<uint8_t>(cur[i] - Paeth(left[i], prev[i], upLeft[i]));
            cost += AbsSigned(trial[i]);
        }
        consider(4, cost);
        if (best != out + 1) std::memcpy(out + 1, best, n);
        std::swap(m_Prev, m_Cur);
    }

private:
    int m_Bpp;
    int m_SourceStep;
    size_t m_Bytes;
    std::vector<uint8_t> m_Prev, m_Cur, m_Trial;
};

// Gathers the zlib stream into IDAT chunks of kIdatChunkBytes.
class IdatWriter {
public:
    explicit IdatWriter(PLFileSink& sink) : m_Sink(sink), m_Buffer(kIdatChunkBytes) {}

    void Append(const uint8_t* data, size_t bytes) {
        while (bytes > 0) {
            const size_t n = std::min(bytes, m_Buffer.size() - m_Filled);
            std::memcpy(m_Buffer.data() + m_Filled, data, n);
            m_Filled += n;
            data += n;
            bytes -= n;
            if (m_Filled == m_Buffer.size()) Flush();
        }
    }
    void Flush() {
        if (m_Filled > 0) WriteChunk(m_Sink, "IDAT", m_Buffer.data(), m_Filled);
        m_Filled = 0;
    }

private:
    PLFileSink& m_Sink;
    std::vector<uint8_t> m_Buffer;
    size_t m_Filled = 0;
};

// Filtered rows of one thread, kept from image to image: fresh pages for every image would
// cost about as much as the filtering. Never more than one piece.
std::unique_ptr<uint8_t[]>& PieceScratch(size_t bytes) {
    thread_local std::unique_ptr<uint8_t[]> block;
    thread_local size_t have = 0;
    if (have < bytes) {
        block.reset();
        have = 0;
        block.reset(new uint8_t[bytes]);  // not cleared: every byte used is written first
        have = bytes;
    }
    return block;
}

// Filters the rows in pieces of whole rows, at most pieceLimit bytes (at least one row), and
// deflates each piece into the one zlib stream of the IDAT chunks.
void WriteImageData(const PLBmpBase& bmp, RowFilter& filter, size_t pieceLimit, PLFileSink& sink) {
    const size_t stride = filter.RowBytes() + 1;
    const size_t height = static_cast<size_t>(bmp.Height());
    const size_t rowsPerPiece = std::clamp<size_t>(pieceLimit / stride, 1, height);
    uint8_t* piece = PieceScratch(rowsPerPiece * stride).get();

    IdatWriter idat(sink);
    thread_local ZlibPieceStream stream(PLPNGEncoder::kDeflateLevel);
    stream.Begin([&idat](const uint8_t* data, size_t bytes) { idat.Append(data, bytes); });
    for (size_t y = 0; y < height;) {
        const size_t rows = std::min(rowsPerPiece, height - y);
        for (size_t i = 0; i < rows; ++i, ++y) {
            filter.Load(bmp.Rows()[y]);
            filter.FilterInto(piece + i * stride);
        }
        stream.Add(piece, rows * stride, y == height);
    }
    idat.Flush();
}

// A zlib stream of data, as iCCP and zTXt hold (at libdeflate's default level: these are small).
// One compressor per thread, kept: setting one up costs more than packing a profile.
std::vector<uint8_t> ZlibCompress(const uint8_t* data, size_t bytes) {
    thread_local std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>
        compressor(nullptr, libdeflate_free_compressor);
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(6));
    if (!compressor) throw std::bad_alloc();
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), bytes));
    out.resize(libdeflate_zlib_compress(compressor.get(), data, bytes, out.data(), out.size()));
    return out;
}

// A chunk of keyword, its terminating zero, the given fields and text.
void WriteTextChunk(PLFileSink& sink, const char type[4], std::string_view keyword,
                    std::string_view fields, const uint8_t* text, size_t bytes) {
    std::vector<uint8_t> data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), fields.begin(), fields.end());
    data.insert(data.end(), text, text + bytes);
    WriteChunk(sink, type, data.data(), data.size());
}

// The metadata chunks, all before the image data, where readers look for them.
void WriteMetadata(PLFileSink& sink, const PLImageMetadata& metadata,
                   const std::vector<uint8_t>* icc) {
    using namespace std::string_view_literals;
    if (icc) {
        const std::vector<uint8_t> packed = ZlibCompress(icc->data(), icc->size());
        WriteTextChunk(sink, "iCCP", "ICC profile", "\0"sv, packed.data(), packed.size());
    }
    if (!metadata.exif.empty()) {
        WriteChunk(sink, "eXIf", metadata.exif.data(), metadata.exif.size());
    }
    if (!metadata.xmp.empty()) {
        // Uncompressed, without language: as XMP's own rules for PNG ask.
        WriteTextChunk(sink, "iTXt", kPngXmpKeyword, "\0\0\0\0"sv, metadata.xmp.data(),
                       metadata.xmp.size());
    }
    if (!metadata.iptc.empty()) {
        const std::string text = PLRawProfileFromIptc(metadata.iptc);
        if (!text.empty()) {
            const std::vector<uint8_t> packed =
                ZlibCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            WriteTextChunk(sink, "zTXt", kPngIptcKeyword, "\0"sv, packed.data(), packed.size());
        }
    }
}

}  // namespace

void PLPNGEncoder::Encode(const PLBmpBase& bmp, PLFileSink& sink) const {
    const int step = CheckEncodable(bmp);
    const bool alpha = m_WithAlpha && step == 4;
    const ColourPlan colour = PlanColour(bmp, step);
    const bool grey = colour.grey;
    const int channels = (grey ? 1 : 3) + (alpha ? 1 : 0);
    RowFilter filter(bmp.Width(), channels, step);

    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    sink.Write(kSignature, sizeof kSignature);
    uint8_t ihdr[13];
    PutBE32(ihdr, static_cast<uint32_t>(bmp.Width()));
    PutBE32(ihdr + 4, static_cast<uint32_t>(bmp.Height()));
    ihdr[8] = 8;                      // bits per sample
    static const uint8_t kColourType[5] = {0, 0, 4, 2, 6};  // grey, grey+alpha, RGB, RGBA
    ihdr[9] = kColourType[channels];
    ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, no interlace
    WriteChunk(sink, "IHDR", ihdr, sizeof ihdr);

    const PLPoint dpi = bmp.Resolution();
    if (dpi.x > 0 && dpi.y > 0) {
        uint8_t phys[9];
        PutBE32(phys, static_cast<uint32_t>(std::lround(dpi.x / 0.0254)));
        PutBE32(phys + 4, static_cast<uint32_t>(std::lround(dpi.y / 0.0254)));
        phys[8] = 1;  // the unit is the metre
        WriteChunk(sink, "pHYs", phys, sizeof phys);
    }
    WriteMetadata(sink, Metadata(), colour.icc);

    WriteImageData(bmp, filter, m_PieceLimit, sink);
    WriteChunk(sink, "IEND", nullptr, 0);
    sink.Finish();
}
