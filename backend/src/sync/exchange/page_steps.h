#pragma once
// The page steps of an exchange (Send pages, then Blobs pages) with several pages in flight.
// Each step still pairs one page of each side, and each side still sees the other's pages in
// their order, so a device that answers one message at a time takes part unchanged. What changes
// is when a page leaves: as soon as its step is certain to come, which it is while this side's
// last page said more follow, rather than after the previous step's answer. So a long run of
// pages costs one round trip per window instead of one per page.
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/result.h"
#include "base/secure.h"
#include "sync/channel/channel.h"
#include "sync/wire/messages.h"

namespace tsl::sync {

// One page of this side, written out.
struct OutgoingPage {
  SecureString text;
  bool more = false;
  std::uint64_t items = 0;     // the records it carries, for the progress
  std::uint64_t credited = 0;  // what it brings the exchange's bound
};

// How far this side runs ahead of the other's answers: pages sent whose step's answer has not
// come. The bytes keep large pages from piling up in memory; one page always may go.
struct PageWindow {
  std::size_t pages = 16;
  std::uint64_t bytes = std::uint64_t{8} << 20;
};

struct PageSteps {
  // The next page of this side; called only while the last one said more follow, and once for
  // every step this side has no page ready for (an empty page, then).
  std::function<Result<OutgoingPage, SyncError>()> build;
  // Takes in the other side's page of one step, with the records of this side's page of that
  // step; answers whether the other side said more follow.
  std::function<Result<bool, SyncError>(Message received, std::uint64_t sent_items)> take_in;
  // Whether pages after the first may go before the other side's first page is taken in: not
  // when taking it in changes what the later pages hold.
  bool ahead_before_first_answer = true;
  PageWindow window;
};

// Runs steps while either side's page of the last one said more follow. Sending and receiving
// overlap, so neither side waits on the other's socket filling up.
asio::awaitable<Result<void, SyncError>> run_page_steps(SecureChannel& channel, const PageSteps& steps);

}  // namespace tsl::sync
