#include "base/files.h"

#include <glib.h>

#include <fcntl.h>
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

Status writeAtomically(const std::string& path, std::string_view data, Permissions permissions) {
  namespace fs = std::filesystem;
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail(ec.message());
  }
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
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(systemError(error));
  };
  // Keep the target's permissions when replacing it.
  struct stat st {};
  if (ownerOnly) {
    ::fchmod(fd, 0600);
  } else if (::stat(path.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  }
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
