#pragma once

#include <cstddef>

// A lossy codec's own setting for a quality on JPEG's scale: measured at a few qualities (the
// setting whose SSIM matches JPEG's there) with straight lines between them. The points rise in
// JPEG quality, from 1 to 100.
struct PLQualityPoint {
    int jpeg;
    float setting;
};

template <size_t N>
constexpr float PLSettingForQuality(const PLQualityPoint (&points)[N], int quality) {
    for (size_t i = 1; i < N; ++i) {
        const PLQualityPoint& low = points[i - 1];
        const PLQualityPoint& high = points[i];
        if (quality <= high.jpeg) {
            const float t =
                static_cast<float>(quality - low.jpeg) / static_cast<float>(high.jpeg - low.jpeg);
            return low.setting + t * (high.setting - low.setting);
        }
    }
    return points[N - 1].setting;
}
