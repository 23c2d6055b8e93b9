#include "sync/exchange/diff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tsl::sync {
namespace {

using Symbols = std::vector<std::uint32_t>;
using Flags = std::vector<char>;  // 1 for a line that is not part of the common subsequence

// Every distinct line gets a number, so that the search compares integers, not texts.
void intern(std::span<const std::string_view> base, std::span<const std::string_view> side,
            Symbols& base_symbols, Symbols& side_symbols) {
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  numbers.reserve(base.size() + side.size());
  auto number = [&](std::string_view line) {
    const auto next = static_cast<std::uint32_t>(numbers.size());
    return numbers.try_emplace(line, next).first->second;
  };
  base_symbols.reserve(base.size());
  side_symbols.reserve(side.size());
  for (auto line : base) base_symbols.push_back(number(line));
  for (auto line : side) side_symbols.push_back(number(line));
}

// Linear-space Myers over two symbol sequences: marks, in each, the elements outside a common
// subsequence. The middle snake is found from both ends at once (the bisection of "An O(ND)
// Difference Algorithm and Its Variations", 1986), then each half is solved the same way. A search
// that passes the cost limit without the two ends meeting splits at the point that got furthest
// instead, as xdiff does: the script is then short rather than shortest, and a text whose lines
// were reordered wholesale costs about N·sqrt(N) instead of N².
class Myers {
 public:
  Myers(const Symbols& a, const Symbols& b, Flags& changed_a, Flags& changed_b)
      : a_(a), b_(b), changed_a_(changed_a), changed_b_(changed_b),
        cost_limit_(std::max<std::ptrdiff_t>(
            kMinCostLimit, static_cast<std::ptrdiff_t>(std::sqrt(static_cast<double>(a.size() + b.size()))))) {}

  void compare(std::ptrdiff_t a_lo, std::ptrdiff_t a_hi, std::ptrdiff_t b_lo, std::ptrdiff_t b_hi) {
    // The lower half recurses and the upper half loops, so that a run of cut-off splits along a
    // long text does not deepen the stack.
    while (true) {
      while (a_lo < a_hi && b_lo < b_hi && a_[a_lo] == b_[b_lo]) ++a_lo, ++b_lo;
      while (a_lo < a_hi && b_lo < b_hi && a_[a_hi - 1] == b_[b_hi - 1]) --a_hi, --b_hi;
      if (a_lo == a_hi) {
        for (auto j = b_lo; j < b_hi; ++j) changed_b_[j] = 1;
        return;
      }
      if (b_lo == b_hi) {
        for (auto i = a_lo; i < a_hi; ++i) changed_a_[i] = 1;
        return;
      }
      const auto [x, y] = bisect(a_lo, a_hi, b_lo, b_hi);
      compare(a_lo, x, b_lo, y);
      a_lo = x;
      b_lo = y;
    }
  }

 private:
  static constexpr std::ptrdiff_t kMinCostLimit = 256;

  // The furthest point on diagonal k after d differences, from the furthest points of the
  // neighbouring diagonals after d - 1, followed along its run of equal elements. `equal` sees
  // the elements counted from the direction's own corner of the box.
  template <class Equal>
  static std::pair<std::ptrdiff_t, std::ptrdiff_t> advance(std::vector<std::ptrdiff_t>& furthest,
                                                           std::ptrdiff_t at, std::ptrdiff_t k, std::ptrdiff_t d,
                                                           std::ptrdiff_t n, std::ptrdiff_t m, Equal equal) {
    std::ptrdiff_t x = (k == -d || (k != d && furthest[at - 1] < furthest[at + 1])) ? furthest[at + 1]
                                                                                    : furthest[at - 1] + 1;
    std::ptrdiff_t y = x - k;
    while (x < n && y < m && equal(x, y)) ++x, ++y;
    furthest[at] = x;
    return {x, y};
  }

  // Of the points a search reached inside the n by m box, counted from its own corner, the one
  // furthest from that corner: (x, y) and x + y. None reached gives a distance of -1.
  static std::tuple<std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t> furthest_point(
      const std::vector<std::ptrdiff_t>& furthest, std::ptrdiff_t offset, std::ptrdiff_t n, std::ptrdiff_t m) {
    std::tuple<std::ptrdiff_t, std::ptrdiff_t, std::ptrdiff_t> best{0, 0, -1};
    for (std::size_t at = 0; at < furthest.size(); ++at) {
      const std::ptrdiff_t x = furthest[at];
      const std::ptrdiff_t y = x - (static_cast<std::ptrdiff_t>(at) - offset);
      if (x < 0 || x > n || y < 0 || y > m || x + y <= std::get<2>(best)) continue;
      best = {x, y, x + y};
    }
    return best;
  }

  // A point of a path through the box, strictly inside it, so that both halves are smaller: where
  // a shortest path's two ends meet, or past the cost limit the furthest point either end reached
  // (neither end can have reached the far corner by then, or the two would have met). The box has
  // no common first or last element and neither side is empty.
  std::pair<std::ptrdiff_t, std::ptrdiff_t> bisect(std::ptrdiff_t a_lo, std::ptrdiff_t a_hi, std::ptrdiff_t b_lo,
                                                   std::ptrdiff_t b_hi) {
    const std::ptrdiff_t n = a_hi - a_lo;
    const std::ptrdiff_t m = b_hi - b_lo;
    // The two ends of a shortest path meet by step ceil(D / 2), at most ceil((n + m) / 2).
    const std::ptrdiff_t steps = std::min((n + m + 1) / 2 + 1, cost_limit_);
    const std::ptrdiff_t offset = steps + 1;
    forward_.assign(static_cast<std::size_t>(2 * steps + 3), -1);
    reverse_.assign(forward_.size(), -1);
    forward_[offset + 1] = 0;
    reverse_[offset + 1] = 0;
    const std::ptrdiff_t delta = n - m;
    // With an odd delta the paths meet on a forward step, with an even one on a reverse step.
    const bool odd = (delta % 2) != 0;
    const auto size = static_cast<std::ptrdiff_t>(forward_.size());
    // Diagonals that ran off the box are not extended again.
    std::ptrdiff_t k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    for (std::ptrdiff_t d = 0; d < steps; ++d) {
      for (std::ptrdiff_t k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const auto [x, y] = advance(forward_, offset + k1, k1, d, n, m,
                                    [&](auto i, auto j) { return a_[a_lo + i] == b_[b_lo + j]; });
        if (x > n) {
          k1_end += 2;
        } else if (y > m) {
          k1_start += 2;
        } else if (odd) {
          const std::ptrdiff_t other = offset + delta - k1;
          if (other >= 0 && other < size && reverse_[other] != -1 && x >= n - reverse_[other]) {
            return {a_lo + x, b_lo + y};
          }
        }
      }
      for (std::ptrdiff_t k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const auto [x, y] = advance(reverse_, offset + k2, k2, d, n, m,
                                    [&](auto i, auto j) { return a_[a_hi - 1 - i] == b_[b_hi - 1 - j]; });
        if (x > n) {
          k2_end += 2;
        } else if (y > m) {
          k2_start += 2;
        } else if (!odd) {
          const std::ptrdiff_t other = offset + delta - k2;
          if (other >= 0 && other < size && forward_[other] != -1) {
            const std::ptrdiff_t fx = forward_[other];
            const std::ptrdiff_t fy = fx - (other - offset);
            if (fx >= n - x) return {a_lo + fx, b_lo + fy};
          }
        }
      }
    }
    const auto [fx, fy, forward_distance] = furthest_point(forward_, offset, n, m);
    const auto [rx, ry, reverse_distance] = furthest_point(reverse_, offset, n, m);
    if (forward_distance >= reverse_distance) return {a_lo + fx, b_lo + fy};
    return {a_hi - rx, b_hi - ry};
  }

  const Symbols& a_;
  const Symbols& b_;
  Flags& changed_a_;
  Flags& changed_b_;
  const std::ptrdiff_t cost_limit_;
  std::vector<std::ptrdiff_t> forward_;
  std::vector<std::ptrdiff_t> reverse_;
};

// The lines of one side's range that also occur on the other side, with where each came from.
// A line that does not occur there can never be common: it is marked changed at once and left out
// of the search, which is what keeps a rewritten text cheap.
struct Kept {
  Symbols symbols;
  std::vector<std::size_t> from;
  Flags changed;

  Kept(const Symbols& side, std::size_t lo, std::size_t hi, const Flags& on_other_side, Flags& changed_side) {
    for (auto i = lo; i < hi; ++i) {
      if (on_other_side[side[i]]) {
        symbols.push_back(side[i]);
        from.push_back(i);
      } else {
        changed_side[i] = 1;
      }
    }
    changed.assign(symbols.size(), 0);
  }

  void mark_back(Flags& changed_side) const {
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      if (changed[i]) changed_side[from[i]] = 1;
    }
  }
};

Flags occurring(const Symbols& side, std::size_t lo, std::size_t hi, std::uint32_t symbols) {
  Flags seen(symbols, 0);
  for (auto i = lo; i < hi; ++i) seen[side[i]] = 1;
  return seen;
}

// Marks the lines of both ranges outside one longest common subsequence of the two.
void mark_changes(const Symbols& a, const Symbols& b, std::size_t a_lo, std::size_t a_hi, std::size_t b_lo,
                  std::size_t b_hi, Flags& changed_a, Flags& changed_b) {
  std::uint32_t symbols = 0;
  for (auto i = a_lo; i < a_hi; ++i) symbols = std::max(symbols, a[i] + 1);
  for (auto j = b_lo; j < b_hi; ++j) symbols = std::max(symbols, b[j] + 1);
  Kept kept_a(a, a_lo, a_hi, occurring(b, b_lo, b_hi, symbols), changed_a);
  Kept kept_b(b, b_lo, b_hi, occurring(a, a_lo, a_hi, symbols), changed_b);
  Myers(kept_a.symbols, kept_b.symbols, kept_a.changed, kept_b.changed)
      .compare(0, static_cast<std::ptrdiff_t>(kept_a.symbols.size()), 0,
               static_cast<std::ptrdiff_t>(kept_b.symbols.size()));
  kept_a.mark_back(changed_a);
  kept_b.mark_back(changed_b);
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

void append_lines(std::span<const std::string_view> lines, std::string& out) {
  for (auto line : lines) out.append(line);
}

std::vector<Hunk> diff_lines(std::span<const std::string_view> base,
                             std::span<const std::string_view> side) {
  Symbols a, b;
  intern(base, side, a, b);
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::size_t prefix = 0;
  while (prefix < n && prefix < m && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix && a[n - 1 - suffix] == b[m - 1 - suffix]) ++suffix;

  Flags changed_a(n, 0), changed_b(m, 0);
  mark_changes(a, b, prefix, n - suffix, prefix, m - suffix, changed_a, changed_b);

  // The unmarked lines of both sides pair up in order; each run of marked lines between two
  // pairs is one hunk.
  std::vector<Hunk> hunks;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && !changed_a[i] && !changed_b[j]) {
      ++i, ++j;
      continue;
    }
    Hunk hunk{i, i, j, j};
    while (i < n && changed_a[i]) ++i;
    while (j < m && changed_b[j]) ++j;
    hunk.base_end = i;
    hunk.side_end = j;
    hunks.push_back(hunk);
  }
  return hunks;
}

}  // namespace tsl::sync
