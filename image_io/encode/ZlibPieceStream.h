#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct libdeflate_compressor;

// One zlib stream built from pieces that libdeflate deflates one at a time. libdeflate only
// compresses whole buffers, and each result ends with a final block; every piece but the last is
// therefore made continuable: its last block loses the final flag and an empty stored block
// brings it to a byte boundary, exactly where a sync flush would have ended it. The working
// memory is one piece and its compressed form, whatever the size of the whole; the price is
// the back references that would have crossed a piece's start, a few bytes per piece. One
// object serves stream after stream and keeps its compressor and buffer: fresh ones for every
// image would cost page faults and set-up on every image.
class ZlibPieceStream {
public:
    using Output = std::function<void(const uint8_t* data, size_t bytes)>;

    explicit ZlibPieceStream(int level);
    ~ZlibPieceStream();
    ZlibPieceStream(const ZlibPieceStream&) = delete;
    ZlibPieceStream& operator=(const ZlibPieceStream&) = delete;

    // Starts a new stream whose bytes go to output, abandoning any unfinished one.
    void Begin(Output output);
    // Deflates the next piece; after the last, the stream is complete. Throws PLTextException
    // when compression fails or no stream is open, std::bad_alloc when memory runs out.
    void Add(const uint8_t* data, size_t bytes, bool last);

private:
    struct CompressorDeleter {
        void operator()(libdeflate_compressor* c) const;
    };

    std::unique_ptr<libdeflate_compressor, CompressorDeleter> m_Compressor;
    Output m_Output;
    std::unique_ptr<uint8_t[]> m_Packed;
    size_t m_PackedBytes = 0;
    uint32_t m_Adler = 1;
    bool m_Open = false;
};

// Makes the complete raw deflate stream data[0, bytes) continuable (see above) and returns its
// new length, at most bytes + 5; capacity must allow that. Throws PLTextException when the data
// is not one complete deflate stream.
size_t MakeDeflateContinuable(uint8_t* data, size_t bytes, size_t capacity);
