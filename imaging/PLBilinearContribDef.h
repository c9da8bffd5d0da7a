#pragma once

#include <cmath>

#include "PLContribDef.h"

// The triangle kernel: FilterWidth - |x| inside the half-width, 0 outside. The resize filter
// builds it with a half-width of 0.64, which keeps enlarged edges sharp: an output pixel blends
// two source pixels only when its centre lies within 0.14 of the midpoint between them.
class PLBilinearContribDef : public PLContribDef {
public:
    static constexpr double kDefaultWidth = 0.64;

    explicit PLBilinearContribDef(double filterWidth = kDefaultWidth) : PLContribDef(filterWidth) {}

    double FilterValue(double x) const override {
        const double distance = std::fabs(x);
        return distance < m_FilterWidth ? m_FilterWidth - distance : 0.0;
    }
};
