// Sync runs, the listener switch, the paired devices and the conflicts the page finds after a run.
// The rows of runs, the listener and the devices are asynchronous; the run and the listener do
// their socket work on a strand of their own.
#include "sync/service/rows.h"

#include <optional>
#include <string>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "json/writer.h"
#include "sync/service/kept_conflict.h"
#include "sync/service/listening.h"
#include "sync/service/outbound.h"
#include "sync/service/status.h"

namespace tsl::sync {

namespace {

using dispatch::Answer;

// co_spawn needs a result it can make empty, which a Result is not.
asio::awaitable<std::optional<Answer>> optional_answer(AppState& state) {
  auto results = co_await sync_reconcile(state);
  if (!results) co_return Answer(results.failure());
  std::string text;
  json::Writer out(text);
  out.begin_array();
  for (const PeerSyncResult& result : *results) write_peer_result_json(out, result);
  out.end_array();
  co_return Answer(std::move(text));
}

asio::awaitable<Answer> reconcile_on_strand(AppState& state) {
  auto strand = asio::make_strand(co_await asio::this_coro::executor);
  auto run = optional_answer(state);
  auto answer = co_await asio::co_spawn(strand, std::move(run), asio::use_awaitable);
  co_return std::move(*answer);
}

}  // namespace

void add_run_rows(std::vector<dispatch::Command>& table) {
  using dispatch::async_row;
  using dispatch::AsyncHandler;
  using dispatch::Command;
  using Text = dispatch::arg::Required<std::string>;
  using Done = asio::awaitable<Result<void>>;

  table.push_back(async_row("sync_forget_all", [](AppState& state) -> Done { co_return sync_forget_all(state); }));
  table.push_back(Command{"sync_reconcile", AsyncHandler([](AppState& state, const dispatch::Args&) {
                            return reconcile_on_strand(state);
                          }),
                          {}});
  table.push_back(dispatch::sync_row(
      "sync_keep_conflict",
      [](AppState& state, std::string note, std::string title, std::string content) {
        return sync_keep_conflict(state, note, title, content);
      },
      Text{"noteId"}, Text{"title"}, Text{"content"}));
  table.push_back(async_row(
      "sync_set_listening", [](AppState& state, bool on) { return sync_set_listening(state, on); },
      dispatch::arg::Required<bool>{"on"}));
  table.push_back(async_row(
      "sync_set_peer_address",
      [](AppState& state, std::string peer, std::string address) -> Done {
        co_return sync_set_peer_address(state, peer, address);
      },
      Text{"peer"}, Text{"address"}));
  table.push_back(Command{"sync_status", AsyncHandler([](AppState& state, const dispatch::Args&) -> asio::awaitable<Answer> {
                            co_return sync_status(state);
                          }),
                          {}});
  table.push_back(async_row(
      "sync_unpair", [](AppState& state, std::string peer) -> Done { co_return sync_unpair(state, peer); },
      Text{"peer"}));
}

}  // namespace tsl::sync
