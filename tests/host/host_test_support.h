#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace vexa::test {

// Runs the main loop until `done` or the time limit; true when done.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// Runs what is queued on the main loop now.
inline void pump() {
  for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
    g_main_context_iteration(nullptr, FALSE);
}

// A fresh folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vexa-test-XXXXXX";
    path_ = g_mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vexa::test
