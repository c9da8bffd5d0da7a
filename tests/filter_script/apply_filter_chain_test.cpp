/*
 * Runs ApplyFilterChain over small bitmaps and checks the order of its steps, its handling of
 * exceptions and the pixel format it leaves. The test filters write to a shared log when they run
 * and when they are destroyed, so one comparison shows which ran, in what order, and that the
 * chain let go of them afterwards. Others throw a chosen exception or leave the image in a chosen
 * format. A RecordingReporter collects the messages.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApplyFilterChain.h"
#include "PLAnyBmp.h"
#include "PLInPlaceFilter.h"
#include "PLTextException.h"
#include "PLWinBmp.h"
#include "recording_reporter.h"

namespace {

using Log = std::vector<std::string>;

// Writes its mark into pixel (0, 0) and logs when it runs and when it is destroyed.
class MarkingFilter : public PLInPlaceFilter {
public:
    // The filter keeps a reference to the log and writes to it even in its destructor, so a test
    // must declare the log before the chain that owns the filters.
    MarkingFilter(Log& log, uint8_t mark) : m_Log(log), m_Mark(mark) {}
    ~MarkingFilter() override { m_Log.push_back("destroy " + std::to_string(m_Mark)); }

    void ProcessInPlace(PLBmp& bitmap) const override {
        m_Log.push_back("run " + std::to_string(m_Mark));
        // Each filter overwrites the same byte, so the value left at the end tells which one ran
        // last.
        bitmap.Rows()[0][0] = m_Mark;
    }

private:
    Log& m_Log;
    uint8_t m_Mark;
};

// Fails the way a filter does when it runs out of memory.
template <class Exception>
class FailingFilter : public PLInPlaceFilter {
public:
    FailingFilter(Log& log, Exception exception) : m_Log(log), m_Exception(std::move(exception)) {}
    ~FailingFilter() override { m_Log.push_back("destroy failing"); }

    void ProcessInPlace(PLBmp&) const override {
        m_Log.push_back("run failing");
        // Throws a copy with the exact type Exception, not a base class, so the handlers in
        // ApplyFilterChain see the real type. The stored one stays intact for another run.
        throw m_Exception;
    }

private:
    Log& m_Log;
    Exception m_Exception;
};

// Deduces the exception type from the argument, which make_unique alone could not do for the class
// template.
template <class Exception>
std::unique_ptr<PLFilter> Failing(Log& log, Exception exception) {
    return std::make_unique<FailingFilter<Exception>>(log, std::move(exception));
}

// Leaves the image in the format given, with byte value 100 + x in every channel.
class FormatFilter : public PLFilter {
public:
    explicit FormatFilter(const PLPixelFormat& format) : m_Format(format) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override {
        target.Allocate(source.Width(), source.Height(), m_Format, nullptr, 0, source.Resolution());
        // One byte for "L8", three for "B8G8R8" and four for the 32-bit formats.
        const int bytes = m_Format.BitsPerPixel() / 8;
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width() * bytes; ++x) {
                // The loop counts bytes, and the division turns that into a column: at three bytes
                // per pixel, bytes 6 to 8 belong to column 2 and get 102.
                target.Rows()[y][x] = static_cast<uint8_t>(100 + x / bytes);
            }
        }
    }

private:
    PLPixelFormat m_Format;
};

// Every pixel tells its own position: (2, 1) holds red 20, green 10, blue 7 and alpha 200. The
// cast needs the four-byte format allocated here.
void MakeImage(PLBmp& bmp, int width = 3, int height = 2) {
    bmp.Allocate(width, height, PLPixelFormat::A8R8G8B8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            reinterpret_cast<PLPixel32*>(bmp.Rows()[y])[x] = PLPixel32(10 * x, 10 * y, 7, 200);
        }
    }
}

PLPixel32 At(const PLBmpBase& bmp, int x, int y) {
    return reinterpret_cast<const PLPixel32*>(bmp.Rows()[y])[x];
}

TEST(ApplyFilterChain, RunsEveryFilterInOrderThenDestroysThemInOrder) {
    Log log;
    FilterChain chain;
    chain.push_back(std::make_unique<MarkingFilter>(log, 1));
    chain.push_back(std::make_unique<MarkingFilter>(log, 2));
    PLWinBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;

    EXPECT_TRUE(ApplyFilterChain(chain, bmp, reporter));

    // Both runs come before the first destruction, so a filter lives until the whole chain has
    // run, not just until its own turn is over. The chain is still in scope here, so the call
    // itself has emptied it.
    EXPECT_EQ(log, (Log{"run 1", "run 2", "destroy 1", "destroy 2"}));
    EXPECT_TRUE(chain.empty());
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(bmp.Rows()[0][0], 2);
    EXPECT_EQ(bmp.Format(), PLPixelFormat::A8R8G8B8);
}

TEST(ApplyFilterChain, AnEmptyChainLeavesTheImage) {
    FilterChain chain;
    PLWinBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;
    EXPECT_TRUE(ApplyFilterChain(chain, bmp, reporter));
    // Alpha 200 is part of the comparison, so a needless conversion that makes the image opaque
    // would show.
    EXPECT_EQ(At(bmp, 2, 1), PLPixel32(20, 10, 7, 200));
    EXPECT_TRUE(reporter.messages.empty());
}

// A failure reports once, skips the rest, keeps what ran before, and still empties the chain.
template <class Exception>
void ExpectFailureHandled(Exception exception) {
    // Two failing filters in a row: if the run went on after the first, the log would hold "run
    // failing" twice and the reporter two messages. The filters that never ran must still be
    // destroyed, in chain order.
    Log log;
    FilterChain chain;
    chain.push_back(std::make_unique<MarkingFilter>(log, 1));
    chain.push_back(Failing(log, exception));
    chain.push_back(Failing(log, exception));
    chain.push_back(std::make_unique<MarkingFilter>(log, 3));
    PLWinBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;

    EXPECT_FALSE(ApplyFilterChain(chain, bmp, reporter));

    EXPECT_EQ(reporter.messages, (std::vector<std::string>{"Error during filtering!"}));
    EXPECT_EQ(log, (Log{"run 1", "run failing", "destroy 1", "destroy failing", "destroy failing",
                        "destroy 3"}));
    EXPECT_TRUE(chain.empty());
    // The mark of the first filter stays, so a failure does not restore the original image.
    EXPECT_EQ(bmp.Rows()[0][0], 1);
}

TEST(ApplyFilterChain, TextExceptionIsAFailure) {
    ExpectFailureHandled(PLTextException(PL_ERR_NO_MEMORY, "Out of memory creating bitmap."));
}

TEST(ApplyFilterChain, RunningOutOfMemoryIsAFailure) { ExpectFailureHandled(std::bad_alloc()); }

TEST(ApplyFilterChain, OtherExceptionsEscapeButTheChainIsEmptied) {
    Log log;
    FilterChain chain;
    chain.push_back(Failing(log, std::logic_error("bug")));
    chain.push_back(std::make_unique<MarkingFilter>(log, 2));
    PLAnyBmp bmp;
    MakeImage(bmp);
    RecordingReporter reporter;
    // The exception passes through to the caller without a message, yet the filters must be gone
    // by then. Emptying the chain therefore has to happen on the way out by an exception too, not
    // only after a normal return.
    EXPECT_THROW(ApplyFilterChain(chain, bmp, reporter), std::logic_error);
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(log, (Log{"run failing", "destroy failing", "destroy 2"}));
    EXPECT_TRUE(reporter.messages.empty());
}

// A result in another format comes back as "A8R8G8B8"; "A8B8G8R8" stays as it is.
TEST(ApplyFilterChain, BringsOtherFormatsBackTo32Bits) {
    // "L8" and "B8G8R8" hold no alpha, so it comes back as 255. The last format keeps its four
    // bytes of 102 each, alpha included, because it is not converted.
    const struct {
        PLPixelFormat left;
        PLPixelFormat result;
        PLPixel32 pixel2;  // pixel (2, 1) afterwards
    } cases[] = {
        {PLPixelFormat::L8, PLPixelFormat::A8R8G8B8, PLPixel32(102, 102, 102, 255)},
        {PLPixelFormat::B8G8R8, PLPixelFormat::A8R8G8B8, PLPixel32(102, 102, 102, 255)},
        {PLPixelFormat::A8B8G8R8, PLPixelFormat::A8B8G8R8, PLPixel32(102, 102, 102, 102)},
    };
    for (const auto& c : cases) {
        FilterChain chain;
        chain.push_back(std::make_unique<FormatFilter>(c.left));
        PLWinBmp bmp;
        MakeImage(bmp);
        RecordingReporter reporter;
        EXPECT_TRUE(ApplyFilterChain(chain, bmp, reporter));
        EXPECT_EQ(bmp.Format(), c.result) << c.left.GetName();
        // At() reads the pixel as PLPixel32 whatever the channel order; for "A8B8G8R8" that is
        // harmless, since all four bytes are equal.
        EXPECT_EQ(At(bmp, 2, 1), c.pixel2) << c.left.GetName();
        // The Windows header has to follow the pixels: a value left at 8 or 24 would no longer
        // describe the 32-bit rows.
        EXPECT_EQ(bmp.GetBMI()->bitCount, 32) << c.left.GetName();
    }
}

}  // namespace
