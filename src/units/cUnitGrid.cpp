// cUnitGrid.cpp -- one unit id per map cell, so a bullet finds the unit it hits with one lookup
#include "units/cUnitGrid.h"

#include <algorithm>
#include <new>

cUnitGrid::cUnitGrid()
{
    resize(1, 1);
}

int cUnitGrid::toCell(float v)
{
    // The range test also fails for NaN; converting such values would be undefined.
    if (!(v > -2147483520.0f && v < 2147483520.0f))
        return -1;
    return static_cast<int>(v);
}

bool cUnitGrid::resize(int w, int h)
{
    const int width = w < 1 ? m_width : w;
    const int height = h < 1 ? m_height : h;
    m_cells.reset();
    if (width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        m_cells.reset(new (std::nothrow) int[count]);
        if (m_cells) {
            m_width = width;
            m_height = height;
            clearAll();
            return true;
        }
    }
    m_cells.reset(new int[1]);
    m_width = 1;
    m_height = 1;
    clearAll();
    return false;
}

void cUnitGrid::clearAll()
{
    std::fill_n(m_cells.get(), static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
}

void cUnitGrid::setCell(int x, int y, int id)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = id;
}

int cUnitGrid::getCell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1;
    return m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}
