#include "ApplyFilterChain.h"

#include <new>

#include "PLAnyBmp.h"
#include "PLBmp.h"
#include "PLTextException.h"

namespace {

// Destroys the filters front to back and empties the chain, however the scope is left.
class ChainReleaser {
public:
    explicit ChainReleaser(FilterChain& chain) : m_Chain(chain) {}
    ChainReleaser(const ChainReleaser&) = delete;
    ChainReleaser& operator=(const ChainReleaser&) = delete;
    ~ChainReleaser() {
        for (auto& filter : m_Chain) filter.reset();
        m_Chain.clear();
    }

private:
    FilterChain& m_Chain;
};

void BringBackTo32Bits(PLBmp& bitmap) {
    const PLPixelFormat& format = bitmap.Format();
    if (format == PLPixelFormat::A8R8G8B8 || format == PLPixelFormat::A8B8G8R8) return;
    // A bitmap cannot convert into itself: go through a copy.
    PLAnyBmp copy;
    copy.CopyFrom(bitmap);
    bitmap.CopyFrom(copy, PLPixelFormat::A8R8G8B8);
}

}  // namespace

bool ApplyFilterChain(FilterChain& chain, PLBmp& bitmap, MessageReporter& reporter) {
    ChainReleaser releaser(chain);
    try {
        for (const auto& filter : chain) filter->FilterInPlace(bitmap);
        BringBackTo32Bits(bitmap);
    } catch (const PLTextException&) {
        reporter.Report("Error during filtering!");
        return false;
    } catch (const std::bad_alloc&) {
        reporter.Report("Error during filtering!");
        return false;
    }
    return true;
}
