/*
 * Runs one script in JavaScriptCore through its GLib API and reports how it ended. Each run gets a
 * fresh context on a virtual machine that is kept between runs; the machine is dropped only after
 * a script was stopped by a limit. The prelude is evaluated and gives a factory. That factory is
 * called with the `native` bridge and the list of library names, and it returns the runner, which
 * is called with the source. A time-limit callback on the context group checks wall time and
 * memory growth about every kTick of script CPU time. It records why it stopped the script in
 * state shared with `run`.
 */
#include "editor/script/engine.h"

#include <glib.h>
#include <jsc/jsc.h>
#include <unistd.h>

#include <cstdio>

#include "base/value.h"

// JavaScriptCore's execution time limit is in its C API, which the GLib
// package exports but does not declare; the GLib context's own C API context
// comes from an exported accessor of the same library.
extern "C" {
// Declarations matching the C API, so the execution time limit can be set on the group of the GLib
// context's underlying C context.
typedef const struct OpaqueJSContextGroup* JSContextGroupRef;
typedef const struct OpaqueJSContext* JSContextRef;
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JSContextGroupRef JSContextGetGroup(JSContextRef ctx);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* context);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}
struct OpaqueJSContext;
OpaqueJSContext* jscContextGetJSContext(JSCContext* context);

namespace vexa::script {

namespace {

// How often (in CPU time of the script) the limits are looked at.
constexpr double kTick = 0.05;

// Resident memory of the whole process, in bytes: statm gives it in pages, so 25000 pages with
// 4096-byte pages give 102400000. Any failure answers 0.
std::size_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int read = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Owns one GObject reference the caller already holds and releases it on reset or destruction.
// Copying is deleted so each reference is released once.
template <class T>
struct GObjectPtr {
  T* p = nullptr;
  GObjectPtr() = default;
  explicit GObjectPtr(T* q) : p(q) {}
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }
  void reset(T* q = nullptr) {
    if (p) g_object_unref(p);
    p = q;
  }
  T* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Takes ownership of a GLib-allocated string, frees it, and turns null into an empty string.
std::string takeString(char* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

}  // namespace

// State shared between `run` and the two static callbacks, which reach it through their data
// pointer. Only the machine outlives a run; the rest is set again at the start of each run.
struct ScriptEngine::Impl {
  GObjectPtr<JSCVirtualMachine> vm;
  // The run in progress.
  const NativeCall* call = nullptr;
  // Microseconds from g_get_monotonic_time, so the time limit counts wall time even though the
  // callback fires on CPU time.
  gint64 started = 0;
  // The baseline for the memory limit: only growth past this counts.
  std::size_t startBytes = 0;
  EngineLimits limits;
  EngineOutcome::End stop = EngineOutcome::End::Returned;

  // Stops the script when `limits.seconds` of wall time have passed, or when resident memory has
  // grown by more than `limits.memoryBytes`. It leaves the reason in `stop` for `run`.
  static bool shouldTerminate(JSContextRef ctx, void* data) {
    auto* self = static_cast<Impl*>(data);
    double elapsed = static_cast<double>(g_get_monotonic_time() - self->started) / 1e6;
    if (elapsed >= self->limits.seconds) {
      self->stop = EngineOutcome::End::TimeLimit;
      return true;
    }
    std::size_t now = residentBytes();
    // Growth is counted only when memory is above the baseline, so the unsigned subtraction cannot
    // wrap when the process shrank.
    if (now > self->startBytes && now - self->startBytes > self->limits.memoryBytes) {
      self->stop = EngineOutcome::End::MemoryLimit;
      return true;
    }
    // Not yet: the limit is set again, which is what arms the next look.
    JSContextGroupSetExecutionTimeLimit(JSContextGetGroup(ctx), kTick, &Impl::shouldTerminate,
                                        data);
    return false;
  }

  // The bridge each library name calls: it hands name and JSON arguments to the current `call`. A
  // thrown std::exception becomes the {"e": message} answer, which the script side turns into a
  // throw.
  static JSCValue* native(const char* name, const char* args, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::string answer;
    try {
      answer = (*self->call)(name ? name : "", args ? args : "");
    } catch (const std::exception& e) {
      answer = toJson(Value::object({{"e", e.what()}}));
    }
    return jsc_value_new_string(jsc_context_get_current(), answer.c_str());
  }
};

ScriptEngine::ScriptEngine(EngineLimits limits)
    : limits_(limits), impl_(std::make_unique<Impl>()) {}

ScriptEngine::~ScriptEngine() = default;

// The order matters: the limit is armed before any script code runs, including the prelude. After
// the run, the exception, the limit and `call` are cleared before the values, the context and
// perhaps the machine are released.
EngineOutcome ScriptEngine::run(std::string_view source, const std::vector<std::string>& names,
                                const NativeCall& call) {
  Impl& impl = *impl_;
  if (!impl.vm) impl.vm.reset(jsc_virtual_machine_new());
  GObjectPtr<JSCContext> context(jsc_context_new_with_virtual_machine(impl.vm.get()));
  JSCContext* ctx = context.get();

  // `call` points to the caller's function only for this run and is set back to null below, so
  // `native` never reaches a finished call.
  impl.call = &call;
  impl.limits = limits_;
  impl.stop = EngineOutcome::End::Returned;
  impl.started = g_get_monotonic_time();
  impl.startBytes = residentBytes();
  JSContextGroupRef group = JSContextGetGroup(jscContextGetJSContext(ctx));
  JSContextGroupSetExecutionTimeLimit(group, kTick, &Impl::shouldTerminate, &impl);

  EngineOutcome outcome;
  // Errors found on the native side are reported as a thrown plain Error.
  auto failed = [&](std::string message) {
    outcome.end = EngineOutcome::End::Threw;
    outcome.errorName = "Error";
    outcome.message = std::move(message);
  };

  std::string prelude = preludeSource();
  GObjectPtr<JSCValue> factory(
      jsc_context_evaluate(ctx, prelude.c_str(), static_cast<gssize>(prelude.size())));
  GObjectPtr<JSCValue> nativeFn(jsc_value_new_function(ctx, "native", G_CALLBACK(&Impl::native),
                                                       &impl, nullptr, JSC_TYPE_VALUE, 2,
                                                       G_TYPE_STRING, G_TYPE_STRING));
  GPtrArray* list = g_ptr_array_new();
  // The names are copied so the c_str pointers stay valid while the null-terminated array is built
  // and read. Freeing the pointer array does not free those strings.
  std::vector<std::string> keep(names.begin(), names.end());
  for (const auto& n : keep) g_ptr_array_add(list, const_cast<char*>(n.c_str()));
  g_ptr_array_add(list, nullptr);
  GObjectPtr<JSCValue> nameArray(
      jsc_value_new_array_from_strv(ctx, reinterpret_cast<const char* const*>(list->pdata)));
  g_ptr_array_free(list, TRUE);

  GObjectPtr<JSCValue> runner;
  if (factory && jsc_value_is_function(factory.get()))
    runner.reset(jsc_value_function_call(factory.get(), JSC_TYPE_VALUE, nativeFn.get(),
                                         JSC_TYPE_VALUE, nameArray.get(), G_TYPE_NONE));
  if (!runner || !jsc_value_is_function(runner.get())) {
    failed("the script engine could not start");
  } else {
    std::string text(source);
    GObjectPtr<JSCValue> result(
        jsc_value_function_call(runner.get(), G_TYPE_STRING, text.c_str(), G_TYPE_NONE));
    // Checked first because a script stopped by the limit also leaves an exception behind; the
    // limit is the reason reported.
    if (impl.stop != EngineOutcome::End::Returned) {
      outcome.end = impl.stop;
    } else if (JSCException* e = jsc_context_get_exception(ctx)) {
      failed(takeString(jsc_exception_to_string(e)));
    } else if (result && jsc_value_is_string(result.get())) {
      // The runner answers JSON shaped like {"ok": bool, "error": {"name", "message"}}. With ok
      // true the outcome keeps its default Returned.
      auto parsed = parseJson(takeString(jsc_value_to_string(result.get())));
      if (!parsed.value["ok"].asBool()) {
        outcome.end = EngineOutcome::End::Threw;
        outcome.errorName = parsed.value["error"]["name"].asString();
        outcome.message = parsed.value["error"]["message"].asString();
      }
    } else {
      failed("the script engine stopped without an answer");
    }
  }
  jsc_context_clear_exception(ctx);
  JSContextGroupClearExecutionTimeLimit(group);
  impl.call = nullptr;
  // A script stopped by a limit may leave a large heap behind: the next run
  // starts on a new machine rather than inherit it.
  bool stopped = outcome.end == EngineOutcome::End::TimeLimit ||
                 outcome.end == EngineOutcome::End::MemoryLimit;
  runner.reset();
  nameArray.reset();
  nativeFn.reset();
  factory.reset();
  context.reset();
  if (stopped) impl.vm.reset();
  return outcome;
}

}  // namespace vexa::script
