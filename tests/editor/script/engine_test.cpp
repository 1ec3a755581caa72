// The engine against real JavaScriptCore: the sandbox's names, thrown values,
// and the limits that stop runaway scripts.
#include <glib.h>
#include <gtest/gtest.h>

#include "base/value.h"
#include "editor/script/engine.h"

namespace vexa::script {
namespace {

// Records every native call a script makes and answers it. Boom replies with an "e" field, which
// the engine reports as a thrown Error with that text. Twice parses the JSON argument array and
// returns the first number doubled under "v". Every other name gets an empty object.
struct Calls {
  std::vector<std::pair<std::string, std::string>> seen;
  // The callable captures this, so the Calls must outlive every run that uses it.
  NativeCall fn() {
    return [this](std::string_view name, std::string_view args) {
      seen.emplace_back(std::string(name), std::string(args));
      if (name == "Boom") return std::string(R"({"e":"Boom failed"})");
      if (name == "Twice") {
        // Arguments arrive as a JSON array of the call's arguments, so Twice(21) reads a[0] = 21
        // and replies {"v":42}.
        Value a = parseJson(args).value;
        return toJson(Value::object({{"v", a[0].asNumber() * 2}}));
      }
      return std::string("{}");
    };
  }
};

// These are the native names each run exposes to the script, and Calls answers all of them.
const std::vector<std::string> kNames{"Print", "Get", "Boom", "Twice", "Add"};

// Each call builds a fresh engine with the given limits, or with default-constructed limits when
// none are passed.
EngineOutcome run(const std::string& src, Calls& calls, EngineLimits limits = {}) {
  ScriptEngine engine(limits);
  return engine.run(src, kNames, calls.fn());
}

TEST(ScriptEngine, NamesGoThroughTheSandbox) {
  struct Case {
    const char* script;
    EngineOutcome::End end;
    const char* name;
    const char* message;
  };
  // Each case gives the expected end, error name and message. A null message skips the message
  // check for errors whose text comes from the engine itself, such as a syntax error or a stack
  // overflow. Non-Error throws all report the name Error with the value as text: strings as they
  // are, numbers, null and undefined by name, and objects as JSON. A value whose text itself
  // throws gets a fixed message. The global document compares equal to the string 'document', and
  // assigning to Add leaves it a function.
  const Case cases[] = {
      {"Print(Twice(21))", EngineOutcome::End::Returned, "", ""},
      {"missing + 1", EngineOutcome::End::Threw, "ReferenceError", "missing is not defined"},
      {"x = 5; if (x !== 5) throw new Error('lost')", EngineOutcome::End::Returned, "", ""},
      {"Add = 1; if (typeof Add !== 'function') throw new Error('replaced')",
       EngineOutcome::End::Returned, "", ""},
      {"if (document !== 'document') throw new Error('no document')", EngineOutcome::End::Returned,
       "", ""},
      {"let a = 1; const b = 2; var c = 3; if (a + b + c !== 6) throw new Error('decl')",
       EngineOutcome::End::Returned, "", ""},
      {"if (Math.max(1, 2) !== 2 || JSON.stringify([1]) !== '[1]') throw 1",
       EngineOutcome::End::Returned, "", ""},
      {"Boom()", EngineOutcome::End::Threw, "Error", "Boom failed"},
      {"throw 'plain text'", EngineOutcome::End::Threw, "Error", "plain text"},
      {"throw 42", EngineOutcome::End::Threw, "Error", "42"},
      {"throw null", EngineOutcome::End::Threw, "Error", "null"},
      {"throw undefined", EngineOutcome::End::Threw, "Error", "undefined"},
      {"throw {code: 7}", EngineOutcome::End::Threw, "Error", "{\"code\":7}"},
      {"throw {get message() { throw 1 }}", EngineOutcome::End::Threw, "Error",
       "the script threw a value that cannot be written as text"},
      {"function (", EngineOutcome::End::Threw, "SyntaxError", nullptr},
      {"const o = {}; o.self = o; Add(o)", EngineOutcome::End::Threw, "TypeError",
       "Add was given an object that contains itself (a cycle); pass plain data."},
      {"Add({get bad() { throw new RangeError('getter') }})", EngineOutcome::End::Threw,
       "RangeError", "getter"},
      {"function f() { f() } f()", EngineOutcome::End::Threw, "RangeError", nullptr},
  };
  // SCOPED_TRACE labels any failure with its script, and a fresh Calls per case keeps recorded
  // calls apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Calls calls;
    EngineOutcome out = run(c.script, calls);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.errorName, c.name);
    if (c.message) {
      EXPECT_EQ(out.message, c.message);
    }
  }
}

// One engine runs three scripts. An implicit global and a globalThis property set by the first are
// both gone in the second and third, which fail with ReferenceError messages.
TEST(ScriptEngine, NothingIsKeptBetweenRuns) {
  ScriptEngine engine;
  Calls calls;
  EXPECT_EQ(engine.run("kept = 1; globalThis.g = 2", kNames, calls.fn()).end,
            EngineOutcome::End::Returned);
  EngineOutcome second = engine.run("kept", kNames, calls.fn());
  EXPECT_EQ(second.message, "kept is not defined");
  EngineOutcome third = engine.run("g", kNames, calls.fn());
  EXPECT_EQ(third.message, "g is not defined");
}

// Values that JSON cannot hold arrive as objects carrying kTag with a kind string. A
// null-prototype object keeps its own __proto__ and constructor keys as plain data, a Map arrives
// as an object of its entries, and a Set arrives as an array.
TEST(ScriptEngine, SpecialValuesReachTheNativeSideTagged) {
  Calls calls;
  run("Add(NaN, Infinity, -Infinity, -0, undefined, () => 1, 10n, {__proto__: null, "
      "['__proto__']: 1, constructor: 2}, new Map([['a', 1]]), new Set([1]))",
      calls);
  ASSERT_EQ(calls.seen.size(), 1u);
  Value args = parseJson(calls.seen[0].second).value;
  const char* kinds[] = {"NaN", "Infinity", "-Infinity", "-0", "undefined", "function", "bigint"};
  // Only indices 0 to 6 are tagged; the streamed index shows which argument failed.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(args[i][kTag].asString(), kinds[i]) << i;
  EXPECT_EQ(args[7]["__proto__"].asNumber(), 1);
  EXPECT_EQ(args[7]["constructor"].asNumber(), 2);
  EXPECT_EQ(args[8]["a"].asNumber(), 1);
  EXPECT_EQ(args[9][0].asNumber(), 1);
}

// A 10 MiB string and a 100000-element array pass through one native call intact; out.message is
// shown if the run fails.
TEST(ScriptEngine, LargeValuesPass) {
  Calls calls;
  EngineOutcome out =
      run("Add('x'.repeat(10 * 1024 * 1024), Array.from({length: 100000}, (_, i) => i))", calls);
  EXPECT_EQ(out.end, EngineOutcome::End::Returned) << out.message;
  Value args = parseJson(calls.seen.at(0).second).value;
  EXPECT_EQ(args[0].asString().size(), 10u * 1024 * 1024);
  EXPECT_EQ(args[1].size(), 100000u);
}

TEST(ScriptEngine, TheTimeLimitStopsEndlessScripts) {
  // None of these scripts can end on its own. The last one keeps making native calls and swallows
  // anything they throw.
  const char* scripts[] = {
      "while (true) {}",
      // Deep recursion that catches its own stack overflow and goes on.
      "function f(n) { try { f(n + 1) } catch (e) { f(n + 1) } } f(0)",
      "for (;;) { try { Twice(1) } catch (e) {} }",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    Calls calls;
    gint64 start = g_get_monotonic_time();
    // The second limit field, 1ull << 30, is 1 GiB, so only the 0.5 first field can stop these
    // runs. The bound below is 20 seconds, because g_get_monotonic_time counts microseconds.
    EngineOutcome out = run(script, calls, {0.5, 1ull << 30});
    EXPECT_EQ(out.end, EngineOutcome::End::TimeLimit);
    // Stopped near the limit, not at some later time-out.
    EXPECT_LT(g_get_monotonic_time() - start, 20'000'000);
  }
  // The engine is usable afterwards.
  Calls calls;
  // After runs stopped by the limit, a new engine with default limits still returns normally.
  EXPECT_EQ(run("Print(1)", calls).end, EngineOutcome::End::Returned);
}

TEST(ScriptEngine, TheMemoryLimitStopsEndlessAllocation) {
  // One engine with a second field of 256ull << 20 (256 MiB) and a first field of 60 runs both
  // allocating scripts, so memory is what must stop each one. The first script grows arrays of
  // 100000 numbers; the second keeps ever longer strings alive.
  ScriptEngine engine({60, 256ull << 20});
  Calls calls;
  EngineOutcome out = engine.run(
      "const a = []; while (true) a.push(new Array(100000).fill(a.length))", kNames, calls.fn());
  EXPECT_EQ(out.end, EngineOutcome::End::MemoryLimit);
  EngineOutcome strings =
      engine.run("const keep = []; for (let i = 0; ; i++) keep.push(('x' + i).repeat(50000))",
                 kNames, calls.fn());
  EXPECT_EQ(strings.end, EngineOutcome::End::MemoryLimit);
  // The same engine still completes a normal script after two memory stops.
  EXPECT_EQ(engine.run("Twice(2)", kNames, calls.fn()).end, EngineOutcome::End::Returned);
}

}  // namespace
}  // namespace vexa::script
