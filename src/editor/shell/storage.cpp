// The front end's key-value memory: in memory, or one JSON file in the app data folder.
#include "base/files.h"
#include "editor/shell/shell.h"

namespace vexa {

std::optional<std::string> MemoryStorage::get(const std::string& key) const {
  auto it = items_.find(key);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

void MemoryStorage::set(const std::string& key, const std::string& value) {
  items_[key] = value;
}

void MemoryStorage::remove(const std::string& key) {
  items_.erase(key);
}

FileStorage::FileStorage(std::string path) : path_(std::move(path)), items_(Value::object({})) {
  auto text = files::read(path_);
  if (!text) return;
  // A file that does not parse is left alone until the next change rewrites
  // it; reading starts from nothing rather than failing the start.
  JsonParse parsed = parseJson(*text);
  if (parsed.ok() && parsed.value.isObject()) items_ = parsed.value;
}

std::optional<std::string> FileStorage::get(const std::string& key) const {
  const Value& v = items_[key];
  if (!v.isString()) return std::nullopt;
  return v.asString();
}

void FileStorage::set(const std::string& key, const std::string& value) {
  if (items_[key].isString() && items_[key].asString() == value) return;
  items_ = items_.with(key, value);
  write();
}

void FileStorage::remove(const std::string& key) {
  if (!items_.has(key)) return;
  items_ = items_.without(key);
  write();
}

void FileStorage::write() const {
  // Losing a remembered choice is not worth interrupting the person for.
  (void)files::writeAtomically(path_, toJson(items_, 1));
}

}  // namespace vexa
