/*
 * Registers named commands and runs them on request, giving each result back as a Reply. Before
 * any handler runs, check compares a command's argument specs with the request and produces the
 * same wording of error for every command. call then runs the handler on the main loop or on a
 * detached thread, as its Runs value says, and always hands the Reply to the done callback through
 * postToMain. invoke runs the handler at once on the caller's thread. Exceptions derived from
 * std::exception become failure replies, and wire turns a Reply into the text sent back.
 */
#include <thread>

#include "host/host.h"

namespace vexa {

Request Request::bytes(std::string body, std::map<std::string, std::string> headers) {
  Request r;
  r.args = Value();
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

Reply Reply::value(Value v) {
  Reply r;
  r.kind_ = Kind::Value;
  // Undefined is stored as null, so a handler that returns nothing still yields a JSON null.
  r.value_ = v.isUndefined() ? Value::null() : std::move(v);
  return r;
}

Reply Reply::bytes(std::string data) {
  Reply r;
  r.kind_ = Kind::Bytes;
  r.text_ = std::move(data);
  return r;
}

Reply Reply::failure(std::string message) {
  Reply r;
  r.kind_ = Kind::Failure;
  r.text_ = std::move(message);
  return r;
}

std::string Reply::wire() const {
  switch (kind_) {
    case Kind::Value:
      return toJson(value_);
    case Kind::Bytes:
      return text_;
    case Kind::Failure:
      // A failure's message goes out as a JSON string, while bytes go out unchanged.
      return toJson(Value(text_));
  }
  return "null";
}

namespace {

const char* typeName(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "a string";
    case ArgType::Boolean:
      return "a boolean";
    case ArgType::Number:
      return "a number";
    case ArgType::UnsignedInteger:
      return "an unsigned integer";
    case ArgType::StringList:
      return "a list of strings";
    case ArgType::Object:
      return "an object";
    case ArgType::Any:
      return "a value";
  }
  return "a value";
}

bool matches(const Value& v, ArgType type) {
  switch (type) {
    case ArgType::String:
      return v.isString();
    case ArgType::Boolean:
      return v.isBool();
    case ArgType::Number:
      return v.isNumber();
    case ArgType::UnsignedInteger: {
      // Only a whole, non-negative number survives the round trip through uint64. For example, 3
      // passes, 3.5 becomes 3 and fails the comparison, and -1 fails the sign test.
      double n = v.asNumber(-1);
      return v.isNumber() && n >= 0 && n == static_cast<double>(static_cast<std::uint64_t>(n));
    }
    case ArgType::StringList: {
      // An empty array passes.
      if (!v.isArray()) return false;
      for (const Value& item : v.asArray())
        if (!item.isString()) return false;
      return true;
    }
    case ArgType::Object:
      return v.isObject();
    case ArgType::Any:
      return true;
  }
  return false;
}

Reply runSafely(const Command& command, const Request& request) {
  try {
    return command.handler(request);
  } catch (const std::exception& e) {
    return Reply::failure(e.what());
  }
}

}  // namespace

void Dispatcher::add(Command command) {
  std::lock_guard guard(lock_);
  std::string name = command.name;
  // Adding a name twice replaces the earlier command; a caller still holding the old shared
  // pointer keeps that command alive until it is done.
  commands_[name] = std::make_shared<const Command>(std::move(command));
}

bool Dispatcher::has(std::string_view name) const {
  return find(name) != nullptr;
}

std::shared_ptr<const Command> Dispatcher::find(std::string_view name) const {
  std::lock_guard guard(lock_);
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : it->second;
}

std::optional<std::string> Dispatcher::check(const std::string& name,
                                             const Request& request) const {
  auto command = find(name);
  if (!command) return "Unknown command: " + name;
  // A bytes command judges its own body; the failure text is its own.
  if (command->takesBody) return std::nullopt;
  if (request.body) return "Command " + name + " takes named arguments, not a bytes body.";
  for (const ArgSpec& spec : command->args) {
    const Value& v = request.args[spec.name];
    // Null and undefined both count as absent.
    if (v.isNullish()) {
      if (spec.optional) continue;
      return "Command " + name + " is missing its argument " + spec.name + ".";
    }
    if (!matches(v, spec.type))
      return "Command " + name + " got " + spec.name + " of the wrong type: expected " +
             typeName(spec.type) + ".";
  }
  return std::nullopt;
}

void Dispatcher::call(const std::string& name, Request request, std::function<void(Reply)> done) {
  auto answer = [done = std::move(done)](Reply reply) {
    // Every outcome reaches done on the main loop, argument failures included, and never from
    // inside call itself.
    postToMain([done, reply = std::move(reply)] { done(reply); });
  };
  if (auto problem = check(name, request)) {
    answer(Reply::failure(*problem));
    return;
  }
  auto command = find(name);
  if (command->runs == Runs::Main) {
    postToMain([command, request = std::move(request), done = std::move(answer)]() mutable {
      done(runSafely(*command, request));
    });
    return;
  }
  // Each command not marked Runs::Main gets a detached thread of its own.
  std::thread([command, request = std::move(request), done = std::move(answer)]() mutable {
    done(runSafely(*command, request));
  }).detach();
}

Reply Dispatcher::invoke(const std::string& name, Request request) {
  if (auto problem = check(name, request)) return Reply::failure(*problem);
  // The handler runs on the caller's thread whatever its Runs value is; check has already proved
  // that find succeeds.
  return runSafely(*find(name), request);
}

}  // namespace vexa
