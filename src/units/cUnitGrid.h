// cUnitGrid.h -- the id of the unit standing in each map cell, rebuilt every tick for bullet hits
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class cUnitGrid {
public:
    // Largest side the grid takes: that of the largest map.
    static constexpr int kMaxSide = 4096;
    // Writes listed for a quick clear: one per this many cells.
    static constexpr size_t kListedShare = 4;

    // Starts as a 1 x 1 grid.
    cUnitGrid();

    // A world coordinate truncated towards zero to its cell index, as units write the grid; -1
    // for a value no int can hold (or NaN), which lies outside every grid.
    static int toCell(float v)
    {
        // The range test also fails for NaN; converting such values would be undefined.
        if (!(v > -2147483520.0f && v < 2147483520.0f))
            return -1;
        return static_cast<int>(v);
    }

    // New size (a size below 1 keeps that side's old value); every cell 0. False when a side
    // exceeds kMaxSide or the cells cannot be allocated (the grid is then 1 x 1).
    bool resize(int w, int h);
    void clearAll();
    // Writes the id when the cell lies inside the grid; otherwise nothing.
    void setCell(int x, int y, int id)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        const size_t i =
            static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
        // Every write is listed for the next clear (a cell written twice is cleared twice); once
        // the list is full that clear simply clears everything. Nothing is read here: a read of
        // a random cell would wait on memory.
        if (m_writtenCount < m_writtenCapacity)
            m_written[m_writtenCount++] = static_cast<uint32_t>(i);
        else
            m_clearAll = true;
        m_cells[i] = id;
    }
    // The id in the cell, 0 for none, -1 outside the grid.
    int getCell(int x, int y) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<int[]> m_cells;  // row-major, cell (x, y) at y * m_width + x
    // The cells written since the last clear, so that a clear of a large grid with few units
    // touches only those; m_clearAll when the list ran full.
    std::unique_ptr<uint32_t[]> m_written;
    size_t m_writtenCount = 0;
    size_t m_writtenCapacity = 0;
    bool m_clearAll = false;
};
