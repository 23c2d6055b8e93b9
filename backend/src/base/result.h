#pragma once
// Every fallible operation answers its value or what went wrong: by default the user-facing text
// of the failure (`fail` builds it); a caller that branches on what went wrong (a connection that
// closed, a peer that is not paired) gets a typed error instead, as Result<T, ThatError>.
// Our own small type: libstdc++'s std::expected is out of reach of the clang that builds the fuzzers.
#include <cassert>
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

namespace tsl {

// The error side of a Result that only shows a text; `fail` builds it.
struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class... Args>
Failure fail(fmt::format_string<Args...> format, Args&&... args) {
  return Failure{fmt::format(format, std::forward<Args>(args)...)};
}

namespace result_detail {
// Anything a typed error can be made from (one variant of a tagged error) is an error; a text
// failure is only ever made by `fail`.
template <class E, class U, class... Values>
concept ErrorSource = !std::same_as<E, Failure> && std::constructible_from<E, U&&> &&
                      (!std::constructible_from<Values, U&&> && ...) &&
                      !std::same_as<std::remove_cvref_t<U>, E>;
}  // namespace result_detail

template <class T, class E = Failure>
class [[nodiscard]] Result {
  static constexpr bool kText = std::same_as<E, Failure>;

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires result_detail::ErrorSource<E, U, T>
  // E is made in its place from the alternative: a temporary E moved in would make GCC 12 at -O2
  // see the move read alternatives that were never built (a false maybe-uninitialized).
  Result(U&& error) : state_(std::in_place_index<1>, std::forward<U>(error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  // By value, so that `for (auto& x : f().value())` does not outlive the temporary result.
  T value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure's text, or the typed error.
  decltype(auto) error() const& {
    assert(!has_value());
    if constexpr (kText) {
      return (std::get<1>(state_).text);
    } else {
      return (std::get<1>(state_));
    }
  }
  E error() && requires(!kText) { assert(!has_value()); return std::get<1>(std::move(state_)); }
  // Passes a text failure on to a caller of another result type.
  Failure failure() const requires kText { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
  static constexpr bool kText = std::same_as<E, Failure>;

 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}
  template <class U>
    requires result_detail::ErrorSource<E, U>
  Result(U&& error) : error_(E(std::forward<U>(error))) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }

  decltype(auto) error() const& {
    assert(error_);
    if constexpr (kText) {
      return (error_->text);
    } else {
      return (*error_);
    }
  }
  E error() && requires(!kText) { assert(error_); return std::move(*error_); }
  Failure failure() const requires kText { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace tsl
