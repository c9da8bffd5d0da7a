#include "PLContribList.h"

#include <algorithm>
#include <cmath>

namespace {

// The kernel's half-width and value scale for a pass. Shrinking widens the kernel by 1 / scale
// and lowers it by scale, so that every output averages over its whole footprint.
struct KernelScale {
    double width;
    double fs;
};

KernelScale KernelScaleFor(double scale, double filterWidth) {
    if (scale < 1.0) return {filterWidth / scale, scale};
    return {filterWidth, 1.0};
}

// Turns raw weights into weights that add up to 256: each but the last becomes w * 256 div
// total, the last takes what remains, so rounding never changes the overall brightness.
void Normalise(std::vector<int>& w, int total) {
    int sum = 0;
    for (size_t k = 0; k + 1 < w.size(); ++k) {
        w[k] = w[k] * 256 / total;
        sum += w[k];
    }
    w.back() = 256 - sum;
}

// Shrinking by more than about 160 times truncates every raw weight to 0, and the weights as
// computed would turn the output black. Instead the kernel's exact values are spread over the
// window by rounding their running sum, which keeps every weight at 0 or above, adds up to
// exactly 256 and spreads the weight evenly even where the window holds more than 256 samples.
void SpreadExactWeights(const PLContribDef& kernel, KernelScale ks, double center, int64_t left,
                        std::vector<int>& w) {
    std::vector<double> exact(w.size());
    double exactTotal = 0.0;
    for (size_t k = 0; k < w.size(); ++k) {
        exact[k] = kernel.FilterValue(ks.fs * (center - static_cast<double>(left + k)));
        exactTotal += exact[k];
    }
    if (!(exactTotal > 0.0)) {
        // Not reached with the triangle kernel: the sample nearest the centre always lies
        // inside its half-width. A kernel without support falls back to that sample.
        std::fill(w.begin(), w.end(), 0);
        const int64_t last = left + static_cast<int64_t>(w.size()) - 1;
        w[std::clamp<int64_t>(std::llround(center), left, last) - left] = 256;
        return;
    }
    double running = 0.0;
    int given = 0;
    for (size_t k = 0; k < w.size(); ++k) {
        running += exact[k];
        const auto upTo =
            std::min(256, static_cast<int>(std::lround(running / exactTotal * 256.0)));
        w[k] = upTo - given;
        given = upTo;
    }
    w.back() += 256 - given;
}

}  // namespace

int PLContribList::WindowSizeFor(double scale, int srcSize, double filterWidth) {
    // A window never holds more than the whole source, so clamping there changes no list and
    // keeps absurd kernels from overflowing.
    const double window = 2.0 * std::ceil(KernelScaleFor(scale, filterWidth).width) + 1.0;
    return window > srcSize ? srcSize : static_cast<int>(window);
}

uint64_t PLContribList::MaxBytes(int newSize, int srcSize, double filterWidth) {
    const double scale = static_cast<double>(newSize) / static_cast<double>(srcSize);
    const auto taps = static_cast<uint64_t>(WindowSizeFor(scale, srcSize, filterWidth));
    return static_cast<uint64_t>(newSize) * (sizeof(Entry) + taps * sizeof(uint16_t));
}

PLContribList::PLContribList(int newSize, int srcSize, double scale, const PLContribDef& kernel)
    : m_WindowSize(WindowSizeFor(scale, srcSize, kernel.FilterWidth())) {
    const KernelScale ks = KernelScaleFor(scale, kernel.FilterWidth());
    const int64_t m = srcSize;
    m_Entries.reserve(static_cast<size_t>(newSize));
    std::vector<int> w;
    for (int i = 0; i < newSize; ++i) {
        const double center = (i + 0.5) / scale - 0.5;
        int64_t left = static_cast<int64_t>(std::floor(center - ks.width));
        int64_t right = static_cast<int64_t>(std::ceil(center + ks.width));
        left = std::max<int64_t>(left, 0);
        right = std::min<int64_t>(right, m - 1);
        if (right - left + 1 > m_WindowSize) {
            if (left < m) {
                ++left;
            } else {
                --right;
            }
        }
        w.assign(static_cast<size_t>(right - left + 1), 0);
        int total = 0;
        for (int64_t j = left; j <= right; ++j) {
            const double value = kernel.FilterValue(ks.fs * (center - static_cast<double>(j)));
            w[j - left] = static_cast<int>(value * ks.fs * 256.0);
            total += w[j - left];
        }
        if (total > 0) {
            Normalise(w, total);
        } else {
            SpreadExactWeights(kernel, ks, center, left, w);
        }
        int first = 0;
        int last = static_cast<int>(w.size()) - 1;
        while (first < last && w[first] == 0) ++first;
        while (last > first && w[last] == 0) --last;
        m_Entries.push_back({static_cast<int>(left), static_cast<int>(right),
                             static_cast<int>(left) + first, last - first + 1, m_Weights.size()});
        m_Weights.insert(m_Weights.end(), w.begin() + first, w.begin() + last + 1);
    }
}

int PLContribList::Weight(int i, int j) const {
    const Entry& e = m_Entries[i];
    if (j < e.firstTap || j >= e.firstTap + e.tapCount) return 0;
    return m_Weights[e.offset + (j - e.firstTap)];
}

bool PLContribList::IsIdentity() const {
    for (int i = 0; i < Size(); ++i) {
        const Entry& e = m_Entries[i];
        if (e.tapCount != 1 || e.firstTap != i || m_Weights[e.offset] != 256) return false;
    }
    return true;
}
