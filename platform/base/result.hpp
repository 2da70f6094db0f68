// Result<T>: a value or a message text; Expected<T, E>: a value or an error of type E.
// Expected failures travel as values; exceptions are reserved for defects (see panic.hpp).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quorvel {

// The failure side of a Result: a human-readable message.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <class T, class E>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// A value or a message; error() gives the message text.
template <class T>
class Result : public Expected<T, Error> {
 public:
  using Expected<T, Error>::Expected;

  const std::string& error() const { return Expected<T, Error>::error().message; }
};

}  // namespace quorvel
