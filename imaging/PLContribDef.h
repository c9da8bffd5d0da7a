#pragma once

// A resampling kernel for the two-pass scaler: its half-width in source pixels and its value
// at a distance x from an output position's centre. Values must not be negative: the scaler's
// fixed-point passes rely on weights from 0 to 256 that add up to 256.
class PLContribDef {
public:
    explicit PLContribDef(double filterWidth) : m_FilterWidth(filterWidth) {}
    virtual ~PLContribDef() = default;

    virtual double FilterValue(double x) const = 0;

    double FilterWidth() const { return m_FilterWidth; }

protected:
    double m_FilterWidth;
};
