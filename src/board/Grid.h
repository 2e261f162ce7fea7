/*
 * Stores the cells of a rectangle in one vector, column after column, with unchecked access: a
 * caller asks Contains first wherever a cell may lie outside.
 */
#pragma once
// A rectangular array indexed [x, y]: column x from the left, row y from the bottom.
#include <vector>

template <class T>
class Grid {
public:
    Grid() = default;
    // A negative size counts as 0 and gives an empty grid.
    Grid(int width, int height, const T& fill = T{})
        : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
          cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return cells_.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    T& operator()(int x, int y) { return cells_[Index(x, y)]; }
    const T& operator()(int x, int y) const { return cells_[Index(x, y)]; }

private:
    // With height 8, cell (2, 3) is at 2 * 8 + 3 = 19. A y of 8 would land in the next column.
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) + static_cast<std::size_t>(y);
    }
    int width_ = 0, height_ = 0;
    std::vector<T> cells_;
};
