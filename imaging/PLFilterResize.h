#pragma once

#include "PLFilter.h"

// Base of the resizing filters: the size of the result. Never used on its own.
class PLFilterResize : public PLFilter {
public:
    int NewX() const { return m_NewXSize; }
    int NewY() const { return m_NewYSize; }

protected:
    PLFilterResize(int newX, int newY) : m_NewXSize(newX), m_NewYSize(newY) {}

    int m_NewXSize;
    int m_NewYSize;
};
