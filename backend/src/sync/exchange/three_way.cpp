// The diff3 walk: the changes of both sides against the base, in base order. A change that no
// change of the other side overlaps or touches is taken as it is; a run of changes that do
// overlap or touch, chained across both sides, is one region, clean only when both sides turned
// it into the same lines. This is the verdict and the text `git merge-file` gives.
#include <algorithm>
#include <string>

#include "base/secure.h"
#include "sync/exchange/diff.h"
#include "sync/exchange/merge.h"

namespace tsl::sync {
namespace {

using Lines = std::span<const std::string_view>;

// One side's hunks and how far its line numbers have moved from the base's so far.
struct Side {
  Lines lines;
  std::vector<Hunk> hunks;
  std::size_t next = 0;
  std::ptrdiff_t shift = 0;  // side index minus base index after the last hunk taken

  bool done() const { return next == hunks.size(); }
  const Hunk& hunk() const { return hunks[next]; }
  void take() {
    shift = static_cast<std::ptrdiff_t>(hunk().side_end) - static_cast<std::ptrdiff_t>(hunk().base_end);
    ++next;
  }
  // The side's lines for base lines [lo, hi) when `before` was the shift at lo.
  Lines range(std::size_t lo, std::size_t hi, std::ptrdiff_t before) const {
    const auto begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lo) + before);
    const auto end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(hi) + shift);
    return lines.subspan(begin, end - begin);
  }
};

// `first` ends before `second` begins, with at least one unchanged base line between them.
bool strictly_before(const Side& first, const Side& second) {
  return !first.done() && (second.done() || first.hunk().base_end < second.hunk().base_begin);
}

class Walk {
 public:
  Walk(Lines base, Lines ours, Lines theirs)
      : base_(base), ours_{ours, diff_lines(base, ours)}, theirs_{theirs, diff_lines(base, theirs)} {}

  std::optional<SecureString> run() {
    while (!ours_.done() || !theirs_.done()) {
      if (strictly_before(ours_, theirs_)) {
        take_one(ours_);
      } else if (strictly_before(theirs_, ours_)) {
        take_one(theirs_);
      } else if (!take_region()) {
        wipe(out_);
        return std::nullopt;
      }
    }
    copy_base(base_.size());
    SecureString merged(out_);
    wipe(out_);
    return merged;
  }

 private:
  void copy_base(std::size_t to) {
    append_lines(base_.subspan(copied_, to - copied_), out_);
    copied_ = to;
  }

  void take_one(Side& side) {
    const Hunk& hunk = side.hunk();
    copy_base(hunk.base_begin);
    append_lines(side.lines.subspan(hunk.side_begin, hunk.side_end - hunk.side_begin), out_);
    copied_ = hunk.base_end;
    side.take();
  }

  // Both sides' current hunks overlap or touch: chain every further hunk of either side that
  // begins at or before the region's end. False when the two sides' lines for it differ.
  bool take_region() {
    const std::size_t lo = std::min(ours_.hunk().base_begin, theirs_.hunk().base_begin);
    std::size_t hi = lo;
    const std::ptrdiff_t ours_before = ours_.shift;
    const std::ptrdiff_t theirs_before = theirs_.shift;
    for (bool grew = true; grew;) {
      grew = false;
      for (Side* side : {&ours_, &theirs_}) {
        while (!side->done() && side->hunk().base_begin <= hi) {
          hi = std::max(hi, side->hunk().base_end);
          side->take();
          grew = true;
        }
      }
    }
    const Lines ours = ours_.range(lo, hi, ours_before);
    const Lines theirs = theirs_.range(lo, hi, theirs_before);
    if (!std::ranges::equal(ours, theirs)) return false;
    copy_base(lo);
    append_lines(ours, out_);
    copied_ = hi;
    return true;
  }

  Lines base_;
  Side ours_;
  Side theirs_;
  std::size_t copied_ = 0;  // base lines before this are in `out_`
  std::string out_;
};

}  // namespace

std::optional<SecureString> three_way_merge(Lines base, Lines ours, Lines theirs) {
  return Walk(base, ours, theirs).run();
}

}  // namespace tsl::sync
