// The script engine: JavaScriptCore through its GLib API, a fresh context for
// every run, the sandbox the script's names go through, and the limits that
// stop a script that runs too long or takes too much memory. Private to the
// script module.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::script {

struct EngineLimits {
  double seconds = 10;                   // wall time of one script
  std::size_t memoryBytes = 1ull << 30;  // growth of the process while it runs
};

struct EngineOutcome {
  enum class End { Returned, Threw, TimeLimit, MemoryLimit };
  End end = End::Returned;
  std::string errorName;  // of a thrown error ("ReferenceError", "SyntaxError", …)
  std::string message;    // the thrown value as text
};

// A library function as the engine calls it: its name and its arguments as
// JSON text (special values tagged, see prelude.cpp); answers JSON text:
// {"v": result} (or {} for undefined), or {"e": message} to throw.
using NativeCall = std::function<std::string(std::string_view name, std::string_view args)>;

class ScriptEngine {
 public:
  explicit ScriptEngine(EngineLimits limits = {});
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  void setLimits(EngineLimits limits) { limits_ = limits; }
  const EngineLimits& limits() const { return limits_; }

  // Runs `source` as the body of a function of the sandbox, with `names` as
  // the library (each calls `call`) and the constant `document`.
  EngineOutcome run(std::string_view source, const std::vector<std::string>& names,
                    const NativeCall& call);

  struct Impl;

 private:
  EngineLimits limits_;
  std::unique_ptr<Impl> impl_;
};

// The glue evaluated in every fresh context (exposed for tests).
const char* preludeSource();

// The tag of special values in argument JSON: an object whose one member is
// this key, with "undefined", "NaN", "Infinity", "-Infinity", "-0",
// "function", "bigint", "symbol" or "error".
inline const std::string kTag = std::string("\0vexa", 5);

}  // namespace vexa::script
