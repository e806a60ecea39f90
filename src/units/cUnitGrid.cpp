// cUnitGrid.cpp -- one unit id per map cell, so a bullet finds the unit it hits with one lookup
#include "units/cUnitGrid.h"

#include <algorithm>
#include <new>

cUnitGrid::cUnitGrid()
{
    resize(1, 1);
}

bool cUnitGrid::resize(int w, int h)
{
    const int width = w < 1 ? m_width : w;
    const int height = h < 1 ? m_height : h;
    m_cells.reset();
    m_written.reset();
    m_writtenCount = m_writtenCapacity = 0;
    m_clearAll = true;
    if (width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide) {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        m_cells.reset(new (std::nothrow) int[count]);
        // Room to list writes to a quarter of the cells; more are cleared with the grid.
        const size_t listed = count / kListedShare + 1;
        m_written.reset(new (std::nothrow) uint32_t[listed]);
        if (m_written)
            m_writtenCapacity = listed;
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
    if (m_clearAll) {
        std::fill_n(m_cells.get(), static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    } else {
        for (size_t k = 0; k < m_writtenCount; ++k)
            m_cells[m_written[k]] = 0;
    }
    m_writtenCount = 0;
    m_clearAll = false;
}

int cUnitGrid::getCell(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1;
    return m_cells[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}
