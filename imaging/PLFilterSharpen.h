#pragma once

#include <cstdint>
#include <vector>

#include "PLFilter.h"

// The row kernels the sharpening can run; all give the same bytes. Normally the best the
// processor has runs.
enum class PLSharpenKernels { Portable, Avx2, Avx512 };

// The row kernels this processor can run, best last.
std::vector<PLSharpenKernels> PLSharpenKernelsAvailable();

// An unsharp mask on the colour channels: c -> c + amount / 100 * (c - blurred c), clamped to
// 0..255, where the blur is a Gaussian of standard deviation `radius` pixels, applied down the
// columns and then along the rows with the edge pixels repeated. Byte 3 of 32-bit pixels is
// kept; depths other than 24 and 32 bits are converted to "A8R8G8B8" first. Works in integers
// throughout, so every machine gives the same bytes (README, "FILTER_SHARPEN"). An amount
// outside 0 to 500 or a radius outside 0.1 to 100 throws PLTextException code 2.
class PLFilterSharpen : public PLFilter {
public:
    static constexpr double kMaxAmount = 500;
    static constexpr double kMinRadius = 0.1;
    static constexpr double kMaxRadius = 100;
    // The kernel's weights add up to 2^kWeightBits.
    static constexpr int kWeightBits = 14;

    PLFilterSharpen(double amount, double radius) : m_Amount(amount), m_Radius(radius) {}

    void FilterInto(const PLBmpBase& source, PLBmp& target) const override;
    // FilterInto with the given row kernels, for the tests that prove them equal.
    void FilterIntoWith(PLSharpenKernels kernels, const PLBmpBase& source, PLBmp& target) const;
    // The same result as the default, computed in the bitmap's own rows with a ring of the
    // original rows that the blur still needs.
    void FilterInPlace(PLBmp& bitmap) const override;

    double GetAmount() const { return m_Amount; }
    double GetRadius() const { return m_Radius; }

    // Weights 0 to R of the symmetric kernel (weight i applies at distance i on either side),
    // adding up to 2^kWeightBits over all 2R + 1 taps; trailing zero weights are left out.
    static std::vector<uint32_t> KernelWeights(double radius);
    // The amount in 1/512ths of the difference.
    static uint32_t AmountFixed(double amount);

private:
    void CheckParameters() const;

    double m_Amount;
    double m_Radius;
};
