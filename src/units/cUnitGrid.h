// cUnitGrid.h -- the id of the unit standing in each map cell, rebuilt every tick for bullet hits
#pragma once

#include <memory>

class cUnitGrid {
public:
    // Largest side the grid takes: that of the largest map.
    static constexpr int kMaxSide = 4096;

    // Starts as a 1 x 1 grid.
    cUnitGrid();

    // A world coordinate truncated towards zero to its cell index, as units write the grid; -1
    // for a value no int can hold (or NaN), which lies outside every grid.
    static int toCell(float v);

    // New size (a size below 1 keeps that side's old value); every cell 0. False when a side
    // exceeds kMaxSide or the cells cannot be allocated (the grid is then 1 x 1).
    bool resize(int w, int h);
    void clearAll();
    // Writes the id when the cell lies inside the grid; otherwise nothing.
    void setCell(int x, int y, int id);
    // The id in the cell, 0 for none, -1 outside the grid.
    int getCell(int x, int y) const;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<int[]> m_cells;  // row-major, cell (x, y) at y * m_width + x
};
