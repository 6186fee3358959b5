// The result of an operation that yields a value or fails with a system error.

#pragma once

#include <cassert>
#include <concepts>
#include <system_error>
#include <utility>
#include <variant>

namespace vorn {

/// A `T` or the error that prevented it. It converts to true when it holds the value.
template <class T>
class [[nodiscard]] ErrorOr {
public:
  template <std::convertible_to<T> U>
  ErrorOr(U&& Value) : Result(std::in_place_type<T>, std::forward<U>(Value)) {}
  ErrorOr(std::error_code Error) : Result(Error) {}
  ErrorOr(std::errc Error) : Result(std::make_error_code(Error)) {}

  explicit operator bool() const { return std::holds_alternative<T>(Result); }

  /// The error, or the empty code when there is a value.
  std::error_code getError() const {
    const auto* Error = std::get_if<std::error_code>(&Result);
    return Error ? *Error : std::error_code();
  }

  T& get() {
    assert(*this && "Cannot get value when an error exists!");
    return std::get<T>(Result);
  }
  const T& get() const {
    assert(*this && "Cannot get value when an error exists!");
    return std::get<T>(Result);
  }

  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &get(); }

private:
  std::variant<T, std::error_code> Result;
};

} // namespace vorn
