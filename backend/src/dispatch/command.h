#pragma once
// A row of the command table: its name, how it runs, and a handler made from the row's argument
// specifications and its body. The handler reads every argument in row order and stops at the
// first that cannot be read, then checks the id arguments in row order, then calls the body and
// writes its success as compact JSON. The body runs only when everything was read and checked.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/ids.h"
#include "base/result.h"
#include "base/secure.h"
#include "dispatch/args.h"
#include "json/encoded.h"
#include "json/record.h"
#include "state/app_state.h"

namespace tsl::dispatch {

// The compact JSON of a success, or the error text.
using Answer = Result<std::string>;

// Runs to completion on the command thread, one command at a time in arrival order.
using SyncHandler = std::function<Answer(AppState&, const Args&)>;
// Runs as a task on the runtime; the arguments are read inside the task.
using AsyncHandler = std::function<asio::awaitable<Answer>(AppState&, const Args&)>;

// An argument key of a row, and whether the row takes the argument's absence.
struct ArgKey {
  std::string_view key;
  bool optional = false;
};

struct Command {
  std::string_view name;
  std::variant<SyncHandler, AsyncHandler> run;
  std::vector<ArgKey> args;  // in reading order
};

// An id argument once checked: the id, and the text exactly as it arrived (some bodies want it).
struct CheckedId {
  ItemId id;
  std::string text;
};

// The argument specifications of a row, each naming its key.
namespace arg {

// Absent is an error, and so is null unless T is json::Value (any JSON value, null included).
template <class T>
struct Required {
  static constexpr bool kOptional = false;
  std::string_view key;
  using Raw = T;
  using Checked = T;
  Result<T> read(const Args& args) const { return args.required<T>(key); }
  Result<T> check(T value) const { return value; }
};

// Absent and null are both none.
template <class T>
struct Optional {
  static constexpr bool kOptional = true;
  std::string_view key;
  using Raw = std::optional<T>;
  using Checked = std::optional<T>;
  Result<Raw> read(const Args& args) const { return args.optional<T>(key); }
  Result<Raw> check(Raw value) const { return value; }
};

// A text checked as an item id once every argument is read.
struct Id {
  static constexpr bool kOptional = false;
  std::string_view key;
  using Raw = std::string;
  using Checked = CheckedId;
  Result<Raw> read(const Args& args) const { return args.required<std::string>(key); }
  Result<Checked> check(Raw text) const;
};

// Checked only when present.
struct OptionalId {
  static constexpr bool kOptional = true;
  std::string_view key;
  using Raw = std::optional<std::string>;
  using Checked = std::optional<CheckedId>;
  Result<Raw> read(const Args& args) const { return args.optional<std::string>(key); }
  Result<Checked> check(Raw text) const;
};

// A text that carries a secret (a passphrase, a credential, a secret value): kept only in
// storage that wipes itself, and the text it was read into is zeroed at once.
struct Secret {
  static constexpr bool kOptional = false;
  std::string_view key;
  using Raw = SecureString;
  using Checked = SecureString;
  Result<Raw> read(const Args& args) const;
  Result<Checked> check(Raw value) const { return value; }
};

// As Secret; absent and null are both none.
struct OptionalSecret {
  static constexpr bool kOptional = true;
  std::string_view key;
  using Raw = std::optional<SecureString>;
  using Checked = std::optional<SecureString>;
  Result<Raw> read(const Args& args) const;
  Result<Checked> check(Raw value) const { return value; }
};

// Checked element by element, in list order, only when present.
struct OptionalIds {
  static constexpr bool kOptional = true;
  std::string_view key;
  using Raw = std::optional<std::vector<std::string>>;
  using Checked = std::optional<std::vector<CheckedId>>;
  Result<Raw> read(const Args& args) const { return args.optional<std::vector<std::string>>(key); }
  Result<Checked> check(Raw texts) const;
};

}  // namespace arg

namespace detail {

template <std::size_t I, class Specs, class Raw>
bool read_from(const Args& args, const Specs& specs, Raw& raw, std::optional<Failure>& failure) {
  if constexpr (I == std::tuple_size_v<Specs>) {
    return true;
  } else {
    auto read = std::get<I>(specs).read(args);
    if (!read) {
      failure = read.failure();
      return false;
    }
    std::get<I>(raw).emplace(std::move(*read));
    return read_from<I + 1>(args, specs, raw, failure);
  }
}

template <std::size_t I, class Specs, class Raw, class Checked>
bool check_from(const Specs& specs, Raw& raw, Checked& checked, std::optional<Failure>& failure) {
  if constexpr (I == std::tuple_size_v<Specs>) {
    return true;
  } else {
    auto check = std::get<I>(specs).check(std::move(*std::get<I>(raw)));
    if (!check) {
      failure = check.failure();
      return false;
    }
    std::get<I>(checked).emplace(std::move(*check));
    return check_from<I + 1>(specs, raw, checked, failure);
  }
}

// Every argument of the row, read and then checked, or the first failure.
template <class... Specs>
Result<std::tuple<typename Specs::Checked...>> read_arguments(const Args& args, const std::tuple<Specs...>& specs) {
  std::tuple<std::optional<typename Specs::Raw>...> raw;
  std::tuple<std::optional<typename Specs::Checked>...> checked;
  std::optional<Failure> failure;
  if (!read_from<0>(args, specs, raw, failure) || !check_from<0>(specs, raw, checked, failure)) {
    return std::move(*failure);
  }
  return std::apply(
      [](auto&... value) { return std::tuple<typename Specs::Checked...>(std::move(*value)...); }, checked);
}

template <class T>
Answer to_answer(Result<T> result) {
  if (!result) return result.failure();
  if constexpr (std::is_void_v<T>) {
    return std::string("null");
  } else if constexpr (std::is_same_v<T, json::Encoded>) {
    return std::move(result->text);
  } else {
    return json::encode(*result);
  }
}

}  // namespace detail

// `body(state, values...)` answers a Result; its values come in the order of `specs`.
template <class Body, class... Specs>
Command sync_row(std::string_view name, Body body, Specs... specs) {
  return Command{name, SyncHandler([body = std::move(body), specs = std::tuple(specs...)](
                                       AppState& state, const Args& args) -> Answer {
                   auto values = detail::read_arguments(args, specs);
                   if (!values) return values.failure();
                   return detail::to_answer(std::apply(
                       [&](auto&... value) { return body(state, std::move(value)...); }, *values));
                 }),
                 {ArgKey{specs.key, Specs::kOptional}...}};
}

// As sync_row, with a body that answers asio::awaitable<Result<T>>.
template <class Body, class... Specs>
Command async_row(std::string_view name, Body body, Specs... specs) {
  return Command{name, AsyncHandler([body = std::move(body), specs = std::tuple(specs...)](
                                        AppState& state, const Args& args) -> asio::awaitable<Answer> {
                   auto values = detail::read_arguments(args, specs);
                   if (!values) co_return values.failure();
                   co_return detail::to_answer(co_await std::apply(
                       [&](auto&... value) { return body(state, std::move(value)...); }, *values));
                 }),
                 {ArgKey{specs.key, Specs::kOptional}...}};
}

}  // namespace tsl::dispatch
