#pragma once
// A value or a typed error, for operations whose callers branch on what went wrong (a connection
// that closed, a peer that is not paired) rather than only show a text. Result<T> stays the type
// for failures that are only shown.
#include <cassert>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace tsl {

template <class T, class E>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Outcome(E error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Anything an error can be made from (one variant of a tagged error) is an error.
  template <class U>
    requires(std::constructible_from<E, U &&> && !std::constructible_from<T, U &&> &&
             !std::same_as<std::remove_cvref_t<U>, E>)
  Outcome(U&& error) : state_(std::in_place_index<1>, E(std::forward<U>(error))) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { assert(has_value()); return std::get<0>(state_); }
  const T& value() const& { assert(has_value()); return std::get<0>(state_); }
  T value() && { assert(has_value()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& { assert(!has_value()); return std::get<1>(state_); }
  E error() && { assert(!has_value()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Outcome<void, E> {
 public:
  Outcome() = default;
  Outcome(E error) : error_(std::move(error)) {}
  template <class U>
    requires(std::constructible_from<E, U &&> && !std::same_as<std::remove_cvref_t<U>, E>)
  Outcome(U&& error) : error_(E(std::forward<U>(error))) {}

  bool has_value() const { return !error_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const E& error() const& { assert(error_); return *error_; }
  E error() && { assert(error_); return std::move(*error_); }

 private:
  std::optional<E> error_;
};

}  // namespace tsl
