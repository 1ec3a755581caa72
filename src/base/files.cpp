#include "base/files.h"

#include <glib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/js.h"

namespace vexa::files {

std::string systemError(int error) {
  return std::strerror(error);
}

Result<std::string> read(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(systemError(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(systemError(EISDIR));
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(systemError(e));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

namespace {

// Writes all of `data` to `fd`, flushes it, closes it and renames `temp` over
// `path`; on any failure the temporary file is removed.
Status finishWrite(int fd, const std::string& temp, const std::string& path,
                   std::string_view data) {
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(systemError(error));
  };
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return fail(systemError(e));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(temp.c_str());
    return fail(systemError(e));
  }
  return done();
}

Status makeParent(const std::filesystem::path& target) {
  std::error_code ec;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
  return done();
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether the process `pid` is gone. A process we may not signal still runs.
bool processGone(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::size_t sweep(const std::string& folder, std::optional<std::string_view> target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? "." : folder, ec);
  if (ec) return 0;
  std::size_t removed = 0;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    auto parsed = parseTemporaryName(name);
    if (!parsed || (target && parsed->target != *target)) continue;
    std::error_code kind;
    if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
    if (!processGone(parsed->pid)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace

std::optional<TemporaryName> parseTemporaryName(std::string_view name) {
  // ".<target>.tmp-<pid>-<n>"
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  std::string_view tail = name.substr(mark + 5);
  std::size_t dash = tail.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view pid = tail.substr(0, dash), n = tail.substr(dash + 1);
  if (!allDigits(pid) || !allDigits(n) || pid.size() > 9) return std::nullopt;
  return TemporaryName{std::string(name.substr(1, mark - 1)), std::stol(std::string(pid))};
}

std::size_t removeStaleTemporaries(const std::string& folder) {
  return sweep(folder, std::nullopt);
}

std::size_t removeStaleTemporariesOf(const std::string& path) {
  std::filesystem::path target(path);
  return sweep(target.parent_path().string(), target.filename().string());
}

Status writeAtomically(const std::string& path, std::string_view data, Permissions permissions) {
  namespace fs = std::filesystem;
  fs::path target(path);
  if (Status made = makeParent(target); !made) return made;
  // What earlier processes killed in the middle of a write left in this folder.
  removeStaleTemporaries(target.parent_path().string());
  // A hidden name beside the target, so the rename stays on one file system and
  // folder listings and watchers pass over it.
  std::random_device random;
  fs::path hidden =
      target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                              std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::string temp = hidden.string();
  bool ownerOnly = permissions == Permissions::OwnerOnly;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
  if (fd < 0) return fail(systemError(errno));
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (ownerOnly) {
    ::fchmod(fd, 0600);
  } else if (::stat(path.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  }
  return finishWrite(fd, temp, path, data);
}

Status writeVia(const std::string& path, const std::string& temporary, std::string_view data) {
  if (Status made = makeParent(std::filesystem::path(path)); !made) return made;
  // What an interrupted write left under this name goes first; never written
  // through, in case it is a link to somewhere else.
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(systemError(errno));
  return finishWrite(fd, temporary, path, data);
}

}  // namespace vexa::files

namespace vexa::files {

namespace {

bool isPathCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7f || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

// The length of the white space at `i` as a JavaScript \s sees it (0: none).
std::size_t whiteSpaceAt(std::string_view s, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  gunichar ch = g_utf8_get_char_validated(s.data() + i, static_cast<gssize>(s.size() - i));
  if (ch == static_cast<gunichar>(-1) || ch == static_cast<gunichar>(-2)) return 0;
  if (ch == 0xA0 || ch == 0xFEFF || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) ||
      ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F || ch == 0x3000)
    return static_cast<std::size_t>(g_utf8_skip[c]);
  return 0;
}

std::string trimEnds(std::string_view s) {
  auto trimmed = [](char c) { return c == ' ' || c == '.' || c == '-'; };
  std::size_t start = 0;
  while (start < s.size() && trimmed(s[start])) ++start;
  std::size_t end = s.size();
  while (end > start && trimmed(s[end - 1])) --end;
  return std::string(s.substr(start, end - start));
}

}  // namespace

std::string cleanFileName(std::string_view name, std::string_view fallback) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    if (isPathCharacter(static_cast<unsigned char>(name[i]))) {
      while (i < name.size() && isPathCharacter(static_cast<unsigned char>(name[i]))) ++i;
      out.push_back('-');
      continue;
    }
    if (std::size_t n = whiteSpaceAt(name, i)) {
      // Tabs and line breaks are path characters first: they end the run.
      while (i < name.size() && !isPathCharacter(static_cast<unsigned char>(name[i])) &&
             (n = whiteSpaceAt(name, i)))
        i += n;
      out.push_back(' ');
      continue;
    }
    out.push_back(name[i++]);
  }
  // Cut after trimming, and trim once more so that the cut never leaves a
  // name ending in a space or a full stop, which some file systems refuse.
  std::string cleaned = trimEnds(js::cut(trimEnds(out), 120));
  return cleaned.empty() ? std::string(fallback) : cleaned;
}

}  // namespace vexa::files
