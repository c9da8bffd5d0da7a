/*
 * Holds a pair of int coordinates that starts at (0, 0).
 */
#pragma once

struct PLPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PLPoint&, const PLPoint&) = default;
};
