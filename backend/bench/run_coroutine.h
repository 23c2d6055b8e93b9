#pragma once
// Running one coroutine to its end on an io_context in the calling thread, for the benchmarks
// that drive each device of a connection from a thread of its own.
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <exception>
#include <optional>
#include <utility>

namespace tsl::bench {

// co_spawn needs a result it can make empty, which an outcome is not.
template <class T>
asio::awaitable<std::optional<T>> optional_of(asio::awaitable<T> work) {
  co_return co_await std::move(work);
}

template <class T>
T run(asio::io_context& io, asio::awaitable<T> work) {
  std::optional<T> result;
  asio::co_spawn(io, optional_of(std::move(work)), [&](std::exception_ptr thrown, std::optional<T> value) {
    if (thrown) std::rethrow_exception(thrown);
    result = std::move(value);
  });
  io.restart();
  io.run();
  return std::move(*result);
}

}  // namespace tsl::bench
