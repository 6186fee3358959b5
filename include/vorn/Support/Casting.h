// Checked downcasts for class hierarchies that carry a kind tag. A class takes part by defining
// `static bool classof(const Base*)`.

#pragma once

#include <cassert>
#include <type_traits>

namespace vorn {

/// To, made const if From is.
template <typename To, typename From>
using CastResult = std::conditional_t<std::is_const_v<From>, const To, To>;

/// Whether Value points to a To or to one of the Others. False for null.
template <typename To, typename... Others, typename From>
[[nodiscard]] bool isa(From* Value) {
  if constexpr (std::is_base_of_v<To, From>)
    return Value != nullptr;
  else
    return Value && (To::classof(Value) || ... || Others::classof(Value));
}

template <typename To, typename... Others, typename From>
requires std::is_class_v<From>
[[nodiscard]] bool isa(const From& Value) { return isa<To, Others...>(&Value); }

/// Value as a To, which it must be.
template <typename To, typename From>
[[nodiscard]] CastResult<To, From>* cast(From* Value) {
  assert(isa<To>(Value) && "cast to a class that the value does not have");
  return static_cast<CastResult<To, From>*>(Value);
}

template <typename To, typename From>
requires std::is_class_v<From>
[[nodiscard]] CastResult<To, From>& cast(From& Value) { return *cast<To>(&Value); }

/// Value as a To; null if it is something else, or null itself.
template <typename To, typename From>
[[nodiscard]] CastResult<To, From>* dyn_cast(From* Value) {
  return isa<To>(Value) ? static_cast<CastResult<To, From>*>(Value) : nullptr;
}

} // namespace vorn
