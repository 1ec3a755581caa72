/*
 * Fills a buffer from getrandom, retrying on EINTR and short reads; on any other error the
 * unfilled tail is read from /dev/urandom, and if that fails too an Error is thrown.
 * secureRandomHex encodes that output as two hexadecimal digits per byte.
 */
#include "base/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"

namespace vexa {

namespace {

// Reads from /dev/urandom where getrandom(2) is missing (old kernels, seccomp).
bool readUrandom(char* out, std::size_t count) {
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error other than EINTR stops the loop, leaving got short and the result
    // false.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == count;
}

}  // namespace

std::string secureRandomBytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::getrandom(out.data() + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Only the part getrandom has not yet filled is read from /dev/urandom.
      if (readUrandom(out.data() + got, count - got)) return out;
      throw Error("No secure random source is available.");
    }
    got += static_cast<std::size_t>(n);
  }
  return out;
}

std::string secureRandomHex(std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string bytes = secureRandomBytes(count);
  std::string hex;
  hex.reserve(count * 2);
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

}  // namespace vexa
