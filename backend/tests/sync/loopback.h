/*
 * Each coroutine handed to run_all gets an empty optional in a tuple, which spawn_into fills when
 * that coroutine ends. Once the io_context has no work left, run_all turns the tuple of optionals
 * into one of plain results. The socket helpers block, so they belong outside the coroutines.
 */
#pragma once
// Coroutines run to their end on one io_context, and connected TCP pairs on 127.0.0.1, for the
// transport tests.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <exception>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace tsl::sync::testing {

// Asio hands a default-constructed result to the completion handler when a coroutine throws.
// Wrapping T in an optional lets that work for a T without a default constructor.
template <class T>
asio::awaitable<std::optional<T>> optional_of(asio::awaitable<T> work) {
  co_return co_await std::move(work);
}

template <class T>
void spawn_into(asio::io_context& io, asio::awaitable<T> work, std::optional<T>& slot) {
  asio::co_spawn(io, optional_of(std::move(work)),
                 [&slot](std::exception_ptr thrown, std::optional<T> result) {
                   // Rethrown inside a handler, the exception leaves io.run() and so reaches the
                   // caller of run_all.
                   if (thrown) std::rethrow_exception(thrown);
                   slot = std::move(result);
                 });
}

// Runs the coroutines side by side until every one has ended; their results in order.
template <class... T>
std::tuple<T...> run_all(asio::io_context& io, asio::awaitable<T>... work) {
  std::tuple<std::optional<T>...> results;
  std::apply([&](auto&... slot) { (spawn_into(io, std::move(work), slot), ...); }, results);
  // An io_context that has run out of work stays stopped, so a second run_all on it would return
  // at once without this.
  io.restart();
  io.run();
  return std::apply([](auto&... slot) { return std::tuple<T...>(std::move(*slot)...); }, results);
}

template <class T>
T run_one(asio::io_context& io, asio::awaitable<T> work) {
  return std::get<0>(run_all(io, std::move(work)));
}

struct SocketPair {
  asio::ip::tcp::socket near;
  asio::ip::tcp::socket far;
};

inline asio::ip::tcp::endpoint loopback(std::uint16_t port = 0) {
  return {asio::ip::make_address_v4("127.0.0.1"), port};
}

inline SocketPair socket_pair(asio::io_context& io) {
  asio::ip::tcp::acceptor acceptor(io, loopback());
  asio::ip::tcp::socket near(io);
  // The listening backlog completes this connect before accept() is called, so one thread can do
  // both.
  near.connect(acceptor.local_endpoint());
  return {std::move(near), acceptor.accept()};
}

inline void write_bytes(asio::ip::tcp::socket& socket, std::span<const std::uint8_t> bytes) {
  asio::write(socket, asio::buffer(bytes.data(), bytes.size()));
}

}  // namespace tsl::sync::testing
