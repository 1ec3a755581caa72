// A small world for the shell's rules: fake time, a fake disk behind the
// host's real command table, scripted dialogs and a JSON "design file" codec.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/shell/shell.h"
#include "host/host.h"

namespace vexa::test {

// Time moves only when advance is called. after() stores a task under a new id, and cancel removes
// it before it runs.
class FakeTimers final : public Timers {
 public:
  double now() const override { return now_; }
  std::uint64_t after(int ms, std::function<void()> task) override {
    // The id is incremented before use, so ids start at 1 and never repeat, and cancelling an old
    // id cannot remove a later task.
    tasks_[++last_] = {now_ + ms, std::move(task)};
    return last_;
  }
  void cancel(std::uint64_t id) override { tasks_.erase(id); }
  // Moves time on, running every task that falls due, in time order.
  void advance(double ms) {
    double end = now_ + ms;
    while (true) {
      // Each round rescans for the earliest due task rather than walking the map, because a
      // running task may schedule or cancel others.
      auto next = tasks_.end();
      for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
        if (it->second.at <= end && (next == tasks_.end() || it->second.at < next->second.at))
          next = it;
      if (next == tasks_.end()) break;
      // max keeps the clock from going backwards if a task's time is before now.
      now_ = std::max(now_, next->second.at);
      // The task is moved out and erased before it runs, so it cannot run twice, and anything it
      // schedules is seen by the next scan. For example, an autosave rescheduled for within this
      // advance still runs in it.
      auto task = std::move(next->second.task);
      tasks_.erase(next);
      task();
    }
    // The clock ends at the requested time even if the last task was due earlier or none fell due.
    now_ = end;
  }

 private:
  struct Task {
    double at;
    std::function<void()> task;
  };
  // The clock starts at 1000, not at 0.
  double now_ = 1000;
  std::uint64_t last_ = 0;
  std::map<std::uint64_t, Task> tasks_;
};

class ScriptedDialogs final : public Dialogs {
 public:
  // answers and savePaths are queues taken one per call; an empty queue means Cancel or nullopt.
  // questions and saveRequests log every call.
  std::deque<UnsavedAnswer> answers;
  std::deque<std::optional<std::string>> savePaths;
  std::vector<std::string> questions;
  std::vector<std::pair<std::string, std::string>> saveRequests;  // folder, suggested name
  std::function<void()> whileAsking;  // runs inside the question, as a nested loop would
  UnsavedAnswer askUnsaved(const std::string& question) override {
    questions.push_back(question);
    // The question is logged before this runs, so a nested request sees it already counted.
    if (whileAsking) whileAsking();
    if (answers.empty()) return UnsavedAnswer::Cancel;
    UnsavedAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> chooseSavePath(const std::string& folder,
                                            const std::string& name) override {
    saveRequests.emplace_back(folder, name);
    if (savePaths.empty()) return std::nullopt;
    auto p = savePaths.front();
    savePaths.pop_front();
    return p;
  }
};

// Documents as JSON text; "design files" that do not parse fail to load.
class JsonCodec final : public DocumentCodec {
 public:
  // The path is ignored; any bytes that parse as JSON load, and anything else fails with "not a
  // design file".
  Result<LoadedDocument> load(const std::string&, std::string_view bytes) override {
    JsonParse parsed = parseJson(bytes);
    if (!parsed.ok()) return fail("not a design file");
    return LoadedDocument{parsed.value, nullptr, {}};
  }
  Result<EncodedDocument> save(const Value& doc, const Libraries*, const std::string&,
                               SaveKind kind) override {
    // The kind is logged before the failure check, so failed saves also appear in kinds.
    kinds.push_back(kind);
    if (failWith) return fail(*failWith);
    return EncodedDocument{toJson(doc), ""};
  }
  std::optional<std::string> failWith;
  std::vector<SaveKind> kinds;
};

class RecordingHistory final : public VersionHistory {
 public:
  void recordVersion(const std::string& path, const Value& doc, const Libraries*) override {
    versions.emplace_back(path, doc);
  }
  std::vector<std::pair<std::string, Value>> versions;
};

// g_base64_encode returns a newly allocated string, which is copied and then released with g_free.
inline std::string base64(std::string_view bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

// The decoded length is passed explicitly, so zero bytes inside the data survive the copy.
inline std::string decode64(const std::string& text) {
  gsize n = 0;
  guchar* data = g_base64_decode(text.c_str(), &n);
  std::string out(reinterpret_cast<char*>(data), n);
  g_free(data);
  return out;
}

// The host's file commands over an in-memory disk with a clock of its own.
struct FakeHost {
  struct File {
    std::string bytes;
    double mtime;
  };
  std::map<std::string, File> disk;
  // The clock starts at a large fixed value, and each writeFile adds 1000, so every write gets a
  // later, distinct mtime.
  double clock = 1'700'000'000'000;
  bool watching = true;
  std::vector<bool> dirtyCalls;
  std::vector<std::vector<std::string>> recentCalls;
  std::vector<std::pair<std::string, std::vector<std::string>>> watchCalls;
  int quitConfirmed = 0;
  int writes = 0;
  int mtimeCalls = 0;  // how often the editor looked at a file's time
  std::optional<std::string> writeFailure;
  Dispatcher commands;

  // Another program writes the file.
  void writeFile(const std::string& path, std::string bytes) {
    // Each write, from the editor or from the test, moves the clock on and stamps the file with
    // the new value.
    disk[path] = {std::move(bytes), clock += 1000};
  }

  FakeHost() {
    commands.add(
        {"read_file",
         {{"path", ArgType::String}, {"remember", ArgType::Boolean, true}},
         Runs::Main,
         [this](const Request& r) -> Reply {
           std::string path = r.args["path"].asString();
           auto it = disk.find(path);
           // A missing file answers null rather than failing, which the editor reports as "cannot
           // be read".
           if (it == disk.end()) return Value::null();
           // This is a case-insensitive ".vexa" suffix test, and the length check excludes a bare
           // ".vexa". Only such files come back as Base64; others come back as raw text.
           bool vexa =
               path.size() > 5 && g_ascii_strcasecmp(path.c_str() + path.size() - 5, ".vexa") == 0;
           return Value::object(
               {{"path", path}, {"content", vexa ? base64(it->second.bytes) : it->second.bytes}});
         }});
    commands.add({"write_base64",
                  {{"path", ArgType::String}, {"base64", ArgType::String}},
                  Runs::Main,
                  [this](const Request& r) -> Reply {
                    // The failure returns before counting, so writes counts only successful
                    // writes.
                    if (writeFailure) return Reply::failure(*writeFailure);
                    ++writes;
                    writeFile(r.args["path"].asString(), decode64(r.args["base64"].asString()));
                    return r.args["path"];
                  }});
    commands.add(
        {"file_mtime", {{"path", ArgType::String}}, Runs::Main, [this](const Request& r) -> Reply {
           ++mtimeCalls;
           auto it = disk.find(r.args["path"].asString());
           return it == disk.end() ? Value::null() : Value(it->second.mtime);
         }});
    commands.add(
        {"watch_paths",
         {{"key", ArgType::String}, {"paths", ArgType::StringList}, {"folder", ArgType::Boolean}},
         Runs::Main,
         [this](const Request& r) -> Reply {
           // Clearing watching makes every watch_paths call fail.
           if (!watching) return Reply::failure("no watcher");
           std::vector<std::string> paths;
           for (const Value& p : r.args["paths"].asArray()) paths.push_back(p.asString());
           watchCalls.emplace_back(r.args["key"].asString(), paths);
           return Value::null();
         }});
    commands.add({"rename_file",
                  {{"from", ArgType::String}, {"to", ArgType::String}},
                  Runs::Main,
                  [this](const Request& r) -> Reply {
                    std::string from = r.args["from"].asString(), to = r.args["to"].asString();
                    // The target is checked before the source, so an existing target is reported
                    // even when the source is missing.
                    if (disk.count(to))
                      return Reply::failure("a file named " + fileNameOf(to) +
                                            " is already in that folder");
                    auto it = disk.find(from);
                    if (it == disk.end()) return Reply::failure("No such file or directory");
                    // The entry is copied and the old one erased, so the renamed file keeps its
                    // bytes and mtime.
                    disk[to] = it->second;
                    disk.erase(from);
                    return Value::null();
                  }});
    commands.add(
        {"last_dir", {}, Runs::Main, [](const Request&) -> Reply { return Value("/docs"); }});
    commands.add(
        {"set_dirty", {{"dirty", ArgType::Boolean}}, Runs::Main, [this](const Request& r) -> Reply {
           dirtyCalls.push_back(r.args["dirty"].asBool());
           return Value::null();
         }});
    commands.add({"set_recent_files",
                  {{"paths", ArgType::StringList}},
                  Runs::Main,
                  [this](const Request& r) -> Reply {
                    std::vector<std::string> paths;
                    for (const Value& p : r.args["paths"].asArray()) paths.push_back(p.asString());
                    recentCalls.push_back(paths);
                    return Value::null();
                  }});
    commands.add({"quit_confirmed", {}, Runs::Main, [this](const Request&) -> Reply {
                    ++quitConfirmed;
                    return Value::null();
                  }});
  }
};

// A document with one screen per uid given.
inline Value docWith(std::initializer_list<const char*> uids) {
  Array children;
  for (const char* uid : uids)
    children.push_back(Value::object({{"uid", uid}, {"type", "frame"}, {"name", uid}}));
  return Value::object({{"version", "3.0"}, {"children", Value(std::move(children))}});
}

struct ShellWorld {
  FakeTimers timers;
  ScriptedDialogs dialogs;
  JsonCodec codec;
  MemoryStorage storage;
  RecordingHistory history;
  FakeHost host;
  std::unique_ptr<Editor> editor;

  ShellWorld() { restart(); }
  // A fresh editor over the same storage and disk, as at the next start.
  void restart() {
    // The old editor is destroyed before the new one is built, so the two never run at once over
    // the shared storage and disk.
    editor.reset();
    editor = std::make_unique<Editor>(
        ShellServices{host.commands, timers, dialogs, codec, storage, &history});
  }
  // A design file on the fake disk holding `doc`.
  std::string file(const std::string& path, const Value& doc = docWith({"aaaaaaaa00000001"})) {
    // Goes through writeFile, so the file gets a fresh mtime as if another program had written it.
    host.writeFile(path, toJson(doc));
    return path;
  }
};

}  // namespace vexa::test
