// The host's history commands as a store: files travel as Base64.
#include "document/vexa_file/version_history.h"
#include "document/vexa_file/vexa_file.h"
#include "editor/history/history.h"
#include "host/host.h"

namespace vexa::versions {

namespace {

// Maps each HistoryStore method onto one host command. The method sends its arguments as an object
// and turns the reply into a result.
class CommandStore final : public file::HistoryStore {
 public:
  explicit CommandStore(Dispatcher& commands) : commands_(commands) {}

  Result<std::optional<std::string>> read(const std::string& doc,
                                          const std::string& name) override {
    Reply reply = call("history_read", Value::object({{"doc", doc}, {"name", name}}));
    if (!reply.ok()) return fail(reply.error());
    // A successful reply whose result is not a string reads as no stored file.
    if (!reply.result().isString()) return std::optional<std::string>();
    // Bytes that are not Base64 cannot be read, like a missing file.
    auto bytes = file::fromBase64(reply.result().asString());
    // Text that fails to decode gives the same empty result as a missing file, not an error.
    if (!bytes) return std::optional<std::string>();
    return std::optional<std::string>(std::move(*bytes));
  }

  // The bytes are Base64-encoded so they can travel as a string inside the command arguments.
  Status write(const std::string& doc, const std::string& name, std::string_view bytes) override {
    return status(
        call("history_write",
             Value::object({{"doc", doc}, {"name", name}, {"base64", file::toBase64(bytes)}})));
  }

  Status remove(const std::string& doc, const std::vector<std::string>& names) override {
    Array list;
    for (const std::string& name : names) list.push_back(Value(name));
    return status(
        call("history_remove", Value::object({{"doc", doc}, {"names", Value(std::move(list))}})));
  }

  Status copy(const std::string& from, const std::string& to) override {
    return status(call("history_copy", Value::object({{"from", from}, {"to", to}})));
  }

  double usage() override {
    Reply reply = call("history_usage", Value::object({}));
    // A failed call or a non-numeric result reports zero usage instead of an error.
    return reply.ok() && reply.result().isNumber() ? reply.result().asNumber() : 0;
  }

 private:
  Reply call(const std::string& name, Value args) {
    return commands_.invoke(name, Request(std::move(args)));
  }
  // Only the reply's success or failure counts; any result value is ignored.
  static Status status(const Reply& reply) {
    if (!reply.ok()) return fail(reply.error());
    return done();
  }
  // This is held by reference, so the dispatcher must outlive the store.
  Dispatcher& commands_;
};

}  // namespace

std::unique_ptr<file::HistoryStore> commandStore(Dispatcher& commands) {
  return std::make_unique<CommandStore>(commands);
}

}  // namespace vexa::versions
