#pragma once

#include <utility>
#include <vector>

namespace DuiLib {

// The selection of a list or tree: the current row, the anchor of Shift
// ranges and the selected rows as sorted, disjoint, non-adjacent ranges, so
// selecting every row or a Shift range costs one range however many rows it
// holds, and asking about one row is a binary search. Rows are indexes into
// the list; the owner keeps them right when rows move (Remap, Removed).
class CListSelection {
  public:
    int Current() const { return m_current; }
    void SetCurrent(int row) { m_current = row; }
    int Anchor() const { return m_anchor; }
    void SetAnchor(int row) { m_anchor = row; }

    bool Contains(int row) const;
    bool Empty() const { return m_ranges.empty(); }
    // The number of selected rows.
    int Count() const { return m_count; }
    // Selects or deselects the rows first..last (inclusive; either order).
    void Set(int first, int last, bool selected);
    void Set(int row, bool selected) { Set(row, row, selected); }
    // Deselects every row; current row and anchor are kept.
    void Clear();
    // The first selected row after `row` (-1 starts), or -1.
    int Next(int row) const;
    // The selected rows in order.
    std::vector<int> Rows() const;
    const std::vector<std::pair<int, int>>& Ranges() const { return m_ranges; }

    // Row `row` left the list: later rows move up by one (current row and
    // anchor too; either becomes -1 when it was the row).
    void Removed(int row);
    // Rows moved: `order[newIndex]` is each row's old index (a permutation).
    void Remap(const std::vector<int>& order);
    // Everything forgotten: no rows, no current row, no anchor.
    void Reset();

  private:
    std::vector<std::pair<int, int>> m_ranges;  // [first, last], ascending
    int m_count = 0;
    int m_current = -1;
    int m_anchor = -1;
};

}  // namespace DuiLib
