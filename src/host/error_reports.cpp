/*
 * Keeps a short trail of breadcrumb messages and writes error reports as JSON files into an
 * error-reports folder under the home folder. Reporting is off when the marker file
 * error-reports-off exists in the marker folder at construction time. setEnabled only creates or
 * removes that marker and does not touch enabled_.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "base/files.h"
#include "host/host.h"

namespace vexa {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxBreadcrumbs = 100;
}

ErrorReports::ErrorReports(const HostFolders& folders)
    : release_(std::string("vexa@") + kAppVersion) {
  enabled_ = !switchedOff(folders.marker);
  if (!folders.home.empty()) folder_ = (fs::path(folders.home) / "error-reports").string();
}

bool ErrorReports::switchedOff(const std::string& markerFolder) {
  std::error_code ec;
  return !markerFolder.empty() && fs::exists(fs::path(markerFolder) / "error-reports-off", ec);
}

void ErrorReports::breadcrumb(std::string message) {
  if (!enabled_) return;
  std::lock_guard guard(lock_);
  breadcrumbs_.push_back(std::move(message));
  // Only the last 100 messages are kept; the oldest is dropped from the front.
  if (breadcrumbs_.size() > kMaxBreadcrumbs) breadcrumbs_.erase(breadcrumbs_.begin());
}

std::string ErrorReports::capture(std::string_view kind, std::string_view message) {
  // An empty string means no report was written: reports are off, there is no home folder, or the
  // write failed.
  if (!enabled_ || folder_.empty()) return "";
  std::lock_guard guard(lock_);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  Array crumbs;
  for (const auto& b : breadcrumbs_) crumbs.emplace_back(b);
  Value report = Value::object({{"release", release_},
                                {"environment", environment()},
                                {"timestamp", static_cast<double>(ms)},
                                {"kind", std::string(kind)},
                                {"message", std::string(message)},
                                {"breadcrumbs", Value(std::move(crumbs))}});
  // The name joins the time in milliseconds with the process id, so ms 1234 and pid 56 give
  // 1234-56.json.
  std::string path =
      (fs::path(folder_) / (std::to_string(ms) + "-" + std::to_string(::getpid()) + ".json"))
          .string();
  return files::writeAtomically(path, toJson(report, 2)) ? path : "";
}

void ErrorReports::setEnabled(const std::string& markerFolder, bool on) {
  if (markerFolder.empty()) return;
  std::error_code ec;
  fs::path marker = fs::path(markerFolder) / "error-reports-off";
  if (on) {
    fs::remove(marker, ec);
    return;
  }
  fs::create_directories(markerFolder, ec);
  (void)files::writeAtomically(marker.string(), "");
}

}  // namespace vexa
