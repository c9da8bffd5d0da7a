#include "ZlibPieceStream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <new>
#include <utility>

#include "PLErrorCodes.h"
#include "PLTextException.h"

namespace {

// Bytes the continuation may add: up to two bytes of block header and padding, LEN and NLEN.
constexpr size_t kContinuationBytes = 5;

[[noreturn]] void JoinFailed() {
    throw PLTextException(PL_ERR_INTERNAL, "Deflate: compressed piece could not be joined.");
}

}  // namespace

void ZlibPieceStream::CompressorDeleter::operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
}

ZlibPieceStream::ZlibPieceStream(int level) : m_Compressor(libdeflate_alloc_compressor(level)) {
    if (!m_Compressor) throw std::bad_alloc();
}

ZlibPieceStream::~ZlibPieceStream() = default;

void ZlibPieceStream::Begin(Output output) {
    m_Output = std::move(output);
    m_Adler = 1;
    m_Open = true;
    static const uint8_t kHeader[2] = {0x78, 0x5E};  // deflate, 32 KiB window, "fast" level
    m_Output(kHeader, sizeof kHeader);
}

void ZlibPieceStream::Add(const uint8_t* data, size_t bytes, bool last) {
    if (!m_Open) throw PLTextException(PL_ERR_INTERNAL, "Deflate: no stream is open.");
    const size_t bound = libdeflate_deflate_compress_bound(m_Compressor.get(), bytes) + kContinuationBytes;
    if (m_PackedBytes < bound) {
        m_Packed.reset();
        m_PackedBytes = 0;
        m_Packed.reset(new uint8_t[bound]);  // not cleared: only written bytes are read
        m_PackedBytes = bound;
    }
    size_t packed = libdeflate_deflate_compress(m_Compressor.get(), data, bytes, m_Packed.get(), bound);
    if (packed == 0) throw PLTextException(PL_ERR_INTERNAL, "Deflate: compression failed.");
    if (!last) packed = MakeDeflateContinuable(m_Packed.get(), packed, m_PackedBytes);
    m_Output(m_Packed.get(), packed);

    m_Adler = libdeflate_adler32(m_Adler, data, bytes);
    if (last) {
        const uint8_t trailer[4] = {static_cast<uint8_t>(m_Adler >> 24), static_cast<uint8_t>(m_Adler >> 16),
                                    static_cast<uint8_t>(m_Adler >> 8), static_cast<uint8_t>(m_Adler)};
        m_Output(trailer, sizeof trailer);
        m_Open = false;
        m_Output = nullptr;
    }
}

size_t MakeDeflateContinuable(uint8_t* data, size_t bytes, size_t capacity) {
    // zlib's inflate, asked to stop at every block boundary, tells where each block starts and
    // where the stream ends, to the bit. The inflated bytes themselves are thrown away.
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};

    uint8_t discard[32768];
    zs.next_in = data;
    zs.avail_in = static_cast<uInt>(bytes);
    if (zs.avail_in != bytes) JoinFailed();
    auto bitsRead = [&] { return static_cast<uint64_t>(zs.next_in - data) * 8 - (zs.data_type & 63); };

    // At a block boundary (128) after a block that was not the last (64) a header follows; after
    // the last one the stream ends there. (Past that point zlib drops the padding bits, so the
    // end must be taken at this stop.)
    uint64_t lastBlockBit = 0;
    uint64_t endBit = 0;
    for (;;) {
        zs.next_out = discard;
        zs.avail_out = sizeof discard;
        const int rc = inflate(&zs, Z_BLOCK);
        if (rc != Z_OK) JoinFailed();
        if ((zs.data_type & 128) == 0) continue;
        if ((zs.data_type & 64) == 0) {
            lastBlockBit = bitsRead();
        } else {
            endBit = bitsRead();
            break;
        }
    }
    zs.next_out = discard;
    zs.avail_out = sizeof discard;
    if (inflate(&zs, Z_BLOCK) != Z_STREAM_END || zs.avail_in != 0) JoinFailed();

    // Deflate packs bits from the least significant end; a block header's first bit is its
    // final flag.
    uint8_t& flagByte = data[lastBlockBit / 8];
    const uint8_t flag = static_cast<uint8_t>(1u << (lastBlockBit % 8));
    if (!(flagByte & flag)) JoinFailed();
    flagByte &= static_cast<uint8_t>(~flag);

    // An empty stored block: three zero header bits, zero padding to the byte boundary, then
    // LEN 0 and NLEN 0xFFFF.
    if (static_cast<size_t>((endBit + 7) / 8) + kContinuationBytes > capacity) JoinFailed();
    size_t size = static_cast<size_t>(endBit / 8);
    const unsigned usedBits = static_cast<unsigned>(endBit % 8);
    if (usedBits != 0) {
        data[size] &= static_cast<uint8_t>((1u << usedBits) - 1);
        ++size;
    }
    if (usedBits == 0 || usedBits > 5) data[size++] = 0;  // the header did not fit in that byte
    data[size++] = 0x00;
    data[size++] = 0x00;
    data[size++] = 0xFF;
    data[size++] = 0xFF;
    return size;
}
