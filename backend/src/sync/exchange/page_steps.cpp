// Page steps with a window of pages in flight; the writing and the reading of one step overlap.
#include "sync/exchange/page_steps.h"

#include <asio/co_spawn.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <deque>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "sync/wire/wire.h"

namespace tsl::sync {

namespace {

// A page sent whose step's answer has not come yet.
struct Unanswered {
  std::uint64_t bytes = 0;
  bool more = false;
  std::uint64_t items = 0;
};

asio::awaitable<Result<void, SyncError>> write_pages(SecureChannel& channel, std::vector<OutgoingPage>& pages) {
  for (OutgoingPage& page : pages) {
    auto sent = co_await send_bytes(channel, bytes_of(page.text.view()));
    page.text = SecureString{};
    if (!sent) co_return sync_error::Link{std::move(sent).error()};
  }
  co_return Result<void, SyncError>{};
}

// A read that fails ends the run: the writes still under way are called off rather than left to
// wait for a device that may not read them.
asio::awaitable<Result<Message, SyncError>> read_page(SecureChannel& channel) {
  auto received = co_await recv_message(channel);
  if (!received) {
    std::error_code ignored;
    channel.stream().socket().cancel(ignored);
  }
  co_return received;
}

// Writes `pages` while the other side's next page is read; the page, or the failure. When both
// fail, the read's says what happened: a write fails too when the other device has gone.
asio::awaitable<Result<Message, SyncError>> write_and_read(SecureChannel& channel, std::vector<OutgoingPage>& pages) {
  if (pages.empty()) co_return co_await read_page(channel);
  const auto executor = co_await asio::this_coro::executor;
  auto writing = detail::as_optional(write_pages(channel, pages));
  auto reading = detail::as_optional(read_page(channel));
  auto [order, write_thrown, written, read_thrown, received] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(executor, std::move(writing), asio::experimental::deferred),
          asio::co_spawn(executor, std::move(reading), asio::experimental::deferred))
          .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
  if (write_thrown) std::rethrow_exception(write_thrown);
  if (read_thrown) std::rethrow_exception(read_thrown);
  if (*received && !*written) co_return std::move(*written).error();
  co_return std::move(*received);
}

}  // namespace

asio::awaitable<Result<void, SyncError>> run_page_steps(SecureChannel& channel, const PageSteps& steps) {
  std::deque<Unanswered> unanswered;
  std::uint64_t unanswered_bytes = 0;
  bool answered_any = false;
  bool last_more = false;  // of the last page built
  bool step_due = true;
  while (step_due) {
    std::vector<OutgoingPage> batch;
    const auto add = [&]() -> Result<void, SyncError> {
      auto page = steps.build();
      if (!page) return std::move(page).error();
      channel.stream().credit_exchange(page->credited);
      last_more = page->more;
      const std::uint64_t bytes = page->text.view().size();
      unanswered.push_back(Unanswered{bytes, page->more, page->items});
      unanswered_bytes += bytes;
      batch.push_back(std::move(*page));
      return {};
    };
    // This step's page, unless it went ahead; then those of the steps this side's own pages
    // promise, as far as the window reaches.
    if (unanswered.empty()) {
      if (auto added = add(); !added) co_return std::move(added).error();
    }
    while (last_more && (answered_any || steps.ahead_before_first_answer) &&
           unanswered.size() < steps.window.pages && unanswered_bytes < steps.window.bytes) {
      if (auto added = add(); !added) co_return std::move(added).error();
    }
    auto received = co_await write_and_read(channel, batch);
    if (!received) co_return std::move(received).error();
    const Unanswered answered = unanswered.front();
    unanswered.pop_front();
    unanswered_bytes -= answered.bytes;
    answered_any = true;
    auto their_more = steps.take_in(std::move(*received), answered.items);
    if (!their_more) co_return std::move(their_more).error();
    step_due = answered.more || *their_more;
  }
  co_return Result<void, SyncError>{};
}

}  // namespace tsl::sync
