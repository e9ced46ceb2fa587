/*
 * Keeps a list's selected rows as sorted, disjoint, inclusive ranges that never touch, along with
 * a running row count, the current row and the anchor. Set adds or cuts ranges and keeps them
 * merged. Contains and Next search the ranges by their end. Removed and Remap carry the ranges,
 * current row and anchor along when rows are deleted or reordered.
 */
#include "kit/controls/list_selection.h"

#include <algorithm>

namespace DuiLib {

namespace {

// The first range whose last row is at or after `row`.
template <class Ranges>
auto FirstEndingAtOrAfter(Ranges& ranges, int row) {
    // The ranges are ordered by end, so a binary search on the end finds the only range that could
    // hold `row`.
    return std::lower_bound(ranges.begin(), ranges.end(), row,
                            [](const std::pair<int, int>& r, int x) { return r.second < x; });
}

}  // namespace

bool CListSelection::Contains(int row) const {
    auto it = FirstEndingAtOrAfter(m_ranges, row);
    return it != m_ranges.end() && it->first <= row;
}

void CListSelection::Set(int first, int last, bool selected) {
    if (first > last) std::swap(first, last);
    // A span wholly below row 0 changes nothing; otherwise its negative part is dropped.
    if (last < 0) return;
    first = std::max(first, 0);
    // Every range touching [first-1, last+1] is cut out and the pieces that
    // stay (or the merged range) put back.
    auto lo = FirstEndingAtOrAfter(m_ranges, first - 1);
    auto hi = lo;
    while (hi != m_ranges.end() && hi->first <= last + 1) ++hi;
    std::vector<std::pair<int, int>> pieces;
    if (selected) {
        int a = first, b = last;
        for (auto it = lo; it != hi; ++it) {
            a = std::min(a, it->first);
            b = std::max(b, it->second);
        }
        // Selecting merges the new rows with every touching range, so no two ranges ever sit side
        // by side.
        pieces.emplace_back(a, b);
    } else {
        for (auto it = lo; it != hi; ++it) {
            // Example: ranges (2,5),(8,9) with Set(4,8,false) keep (2,3) and (9,9), and the count
            // drops from 6 to 3. Neighbouring ranges ending at first-1 or starting at last+1 are
            // put back whole.
            if (it->first < first) pieces.emplace_back(it->first, std::min(it->second, first - 1));
            if (it->second > last) pieces.emplace_back(std::max(it->first, last + 1), it->second);
        }
    }
    // The count is adjusted by what was cut out and put back, not recounted.
    for (auto it = lo; it != hi; ++it) m_count -= it->second - it->first + 1;
    for (const auto& p : pieces) m_count += p.second - p.first + 1;
    auto at = m_ranges.erase(lo, hi);
    m_ranges.insert(at, pieces.begin(), pieces.end());
}

void CListSelection::Clear() {
    m_ranges.clear();
    m_count = 0;
}

void CListSelection::Reset() {
    Clear();
    m_current = m_anchor = -1;
}

int CListSelection::Next(int row) const {
    auto it = FirstEndingAtOrAfter(m_ranges, row + 1);
    if (it == m_ranges.end()) return -1;
    return std::max(it->first, row + 1);
}

std::vector<int> CListSelection::Rows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(m_count));
    for (const auto& r : m_ranges) {
        for (int i = r.first; i <= r.second; ++i) rows.push_back(i);
    }
    return rows;
}

void CListSelection::Removed(int row) {
    Set(row, false);
    auto it = FirstEndingAtOrAfter(m_ranges, row);
    for (; it != m_ranges.end(); ++it) {
        // No range holds `row` after the unselect, so every range from here on lies after it and
        // moves down one.
        --it->first;
        --it->second;
    }
    // Two ranges on either side of the row now touch.
    auto joint = FirstEndingAtOrAfter(m_ranges, row - 1);
    // Example: (2,4),(6,8) less row 5 becomes (2,4),(5,7), which are joined into (2,7).
    if (joint != m_ranges.end() && joint + 1 != m_ranges.end() && joint->second + 1 == (joint + 1)->first) {
        joint->second = (joint + 1)->second;
        m_ranges.erase(joint + 1);
    }
    // A current row or anchor on the removed row becomes -1.
    auto shift = [row](int& i) {
        if (i == row)
            i = -1;
        else if (i > row)
            --i;
    };
    shift(m_current);
    shift(m_anchor);
}

void CListSelection::Remap(const std::vector<int>& order) {
    std::vector<int> newIndex(order.size());
    // newIndex inverts order, giving each old index its new position.
    for (size_t pos = 0; pos < order.size(); ++pos) newIndex[static_cast<size_t>(order[pos])] = static_cast<int>(pos);
    auto map = [&](int i) { return i >= 0 && static_cast<size_t>(i) < newIndex.size() ? newIndex[static_cast<size_t>(i)] : -1; };
    std::vector<int> rows = Rows();
    Clear();
    // When the selected count equals the row count, one full range is kept.
    if (rows.size() == order.size()) {
        // Everything selected stays everything.
        if (!rows.empty()) Set(0, static_cast<int>(rows.size()) - 1, true);
    } else {
        std::vector<int> moved;
        moved.reserve(rows.size());
        for (int r : rows) {
            if (int m = map(r); m >= 0) moved.push_back(m);
        }
        std::sort(moved.begin(), moved.end());
        // Runs of consecutive new indexes become ranges. Example: order {2,0,1} maps selected rows
        // 0 and 1 to 1 and 2, giving the single range (1,2).
        for (size_t i = 0; i < moved.size();) {
            size_t j = i;
            while (j + 1 < moved.size() && moved[j + 1] == moved[j] + 1) ++j;
            m_ranges.emplace_back(moved[i], moved[j]);
            m_count += moved[j] - moved[i] + 1;
            i = j + 1;
        }
    }
    // A current row or anchor outside the order becomes -1.
    m_current = map(m_current);
    m_anchor = map(m_anchor);
}

}  // namespace DuiLib
