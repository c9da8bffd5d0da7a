#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PLContribDef.h"

// The contribution list of one scaling pass: for each output position i, the window of source
// samples Left(i) to Right(i) and their weights in 8-bit fixed point, which add up to 256.
//
// Zero weights contribute nothing, so each entry also keeps its taps: the shortest run of the
// window that holds every non-zero weight. The passes loop over the taps only.
class PLContribList {
public:
    // The list for scaling srcSize samples to newSize (both at least 1), scale = newSize /
    // srcSize, with kernel.
    PLContribList(int newSize, int srcSize, double scale, const PLContribDef& kernel);

    int Size() const { return static_cast<int>(m_Entries.size()); }
    // Samples per window: 2 * ceil(half-width) + 1, or the source size if that is smaller.
    int WindowSize() const { return m_WindowSize; }
    int Left(int i) const { return m_Entries[i].left; }
    int Right(int i) const { return m_Entries[i].right; }
    // The weight of source sample j in output i; 0 outside the window.
    int Weight(int i, int j) const;

    int FirstTap(int i) const { return m_Entries[i].firstTap; }
    int TapCount(int i) const { return m_Entries[i].tapCount; }
    const uint16_t* TapWeights(int i) const { return m_Weights.data() + m_Entries[i].offset; }

    // True when every output takes its own source sample with weight 256: scaling is a copy.
    bool IsIdentity() const;

    // An upper bound of the memory a list takes; the scaler refuses lists beyond the bitmap
    // ceiling before building anything.
    static uint64_t MaxBytes(int newSize, int srcSize, double filterWidth);

private:
    struct Entry {
        int left;
        int right;
        int firstTap;
        int tapCount;
        size_t offset;
    };

    static int WindowSizeFor(double scale, int srcSize, double filterWidth);

    int m_WindowSize = 0;
    std::vector<Entry> m_Entries;
    std::vector<uint16_t> m_Weights;
};
