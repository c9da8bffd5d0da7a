// The pieces joined into one zlib stream must inflate, with zlib's own checks (block structure,
// Adler-32), to exactly the bytes put in, whatever the pieces hold and wherever they end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PLTextException.h"
#include "ZlibPieceStream.h"

namespace {

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expectedBytes) {
    std::vector<uint8_t> out(expectedBytes + 1);
    uLongf size = static_cast<uLongf>(out.size());
    const int rc = uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
    EXPECT_EQ(rc, Z_OK);
    out.resize(rc == Z_OK ? size : 0);
    return out;
}

std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

std::vector<uint8_t> Sample(const std::string& kind, size_t bytes) {
    if (kind == "zeros") return std::vector<uint8_t>(bytes, 0);
    if (kind == "noise") return Noise(bytes, 7);  // stored blocks
    // Text-like: few symbols, long matches, then noise, so blocks of every kind appear.
    std::vector<uint8_t> v(bytes);
    const std::vector<uint8_t> tail = Noise(bytes, 3);
    for (size_t i = 0; i < bytes; ++i) v[i] = i < bytes / 2 ? static_cast<uint8_t>("pixmill "[i % 8] + i / 4096 % 3) : tail[i];
    return v;
}

struct JoinCase {
    std::string kind;
    size_t total;
    size_t piece;
};

class ZlibPieceStreamJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ZlibPieceStreamJoin, InflatesToTheInput) {
    const JoinCase& c = GetParam();
    const std::vector<uint8_t> input = Sample(c.kind, c.total);
    std::vector<uint8_t> stream;
    ZlibPieceStream zs(2);
    zs.Begin([&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); });
    size_t at = 0;
    do {
        const size_t n = std::min(c.piece, c.total - at);
        zs.Add(input.data() + at, n, at + n == c.total);
        at += n;
    } while (at < c.total);
    EXPECT_EQ(Inflate(stream, c.total), input);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, ZlibPieceStreamJoin,
    ::testing::Values(JoinCase{"zeros", 0, 1}, JoinCase{"zeros", 1000, 1000}, JoinCase{"zeros", 100000, 7},
                      JoinCase{"noise", 300000, 65537}, JoinCase{"text", 1 << 20, 100003},
                      JoinCase{"text", 50000, 1}, JoinCase{"noise", 5000, 3}),
    [](const auto& info) {
        return info.param.kind + "_" + std::to_string(info.param.total) + "_by_" + std::to_string(info.param.piece);
    });

// Many piece lengths, so the pieces end at every bit position within their last byte; one
// object serves all the streams, as it does image after image.
TEST(ZlibPieceStream, JoinsPiecesEndingAnywhere) {
    ZlibPieceStream zs(2);
    for (size_t piece = 1; piece <= 64; ++piece) {
        const std::vector<uint8_t> input = Sample("text", piece * 5);
        std::vector<uint8_t> stream;
        zs.Begin([&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); });
        for (size_t at = 0; at < input.size(); at += piece) zs.Add(input.data() + at, piece, at + piece == input.size());
        ASSERT_EQ(Inflate(stream, input.size()), input) << "piece " << piece;
    }
}

TEST(ZlibPieceStream, RefusesWhatIsNotOneCompleteDeflateStream) {
    std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_THROW(MakeDeflateContinuable(garbage.data(), 4, garbage.size()), PLTextException);
    std::vector<uint8_t> stream;
    ZlibPieceStream zs(2);
    zs.Begin([&](const uint8_t* d, size_t n) { stream.insert(stream.end(), d, d + n); });
    const uint8_t byte = 1;
    zs.Add(&byte, 1, true);
    EXPECT_THROW(zs.Add(&byte, 1, true), PLTextException);
}

}  // namespace
