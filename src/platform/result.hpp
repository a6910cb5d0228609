#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarvo {

// A value or the text of the error that prevented it. Error texts are shown to the interface as they are.
struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Error>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

struct Done {};

inline Error fail(std::string text) { return Error{std::move(text)}; }

}  // namespace tarvo
