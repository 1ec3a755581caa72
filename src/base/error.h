// How failures travel: inside the editor an operation throws `Error` with the
// exact sentence the person or agent will read; at a module's public boundary
// a failure is a value, `Result<T>`, carrying that same sentence.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace vexa {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Failure {
  std::string message;
};

inline Failure fail(std::string message) {
  return Failure{std::move(message)};
}

template <class T>
class Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Failure failure) : data_(std::move(failure)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const std::string& error() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Failure> data_;
};

// For operations that succeed with nothing to return.
struct Done {};
using Status = Result<Done>;
inline Status done() {
  return Done{};
}

}  // namespace vexa
