#pragma once
// A stable merge of sorted runs lying one after another in a list: adjacent runs are merged in
// pairs, level by level, through a second list (n log k for n items in k runs). Items that compare
// equal keep their order: the earlier run's first, and within a run their own order.
#include <algorithm>
#include <cstddef>
#include <vector>

// `ends` holds the end of each run (the last one items.size()); empty runs are allowed.
template <class T, class Less>
void MergeRuns(std::vector<T>& items, std::vector<std::size_t> ends, Less less) {
  if (ends.size() < 2) return;
  std::vector<T> other(items.size());
  while (ends.size() > 1) {
    std::vector<std::size_t> merged;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends.size(); i += 2) {
      const std::size_t middle = ends[i];
      const std::size_t end = i + 1 < ends.size() ? ends[i + 1] : middle;
      std::merge(items.begin() + begin, items.begin() + middle, items.begin() + middle, items.begin() + end,
                 other.begin() + begin, less);
      merged.push_back(end);
      begin = end;
    }
    items.swap(other);
    ends = std::move(merged);
  }
}
