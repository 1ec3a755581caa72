// The editor shell: the front end's state around the documents. It keeps the
// open tabs and the active one, the page on show, the selection, the undo
// history and the dirty flag; it saves (by the person, by autosave and for
// agents), closes and quits with unsaved changes, notices files that changed
// on disk and brings the last session back at start.
//
// Nothing here knows about widgets. Time, dialogs, the design-file codec, the
// version history and the local key-value storage are handed in, and the host
// is reached only through its named commands, so every rule can be driven by a
// test without a window.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "editor/shell/fix_list.h"

namespace vexa {

class Dispatcher;
class Libraries;

// ---------------------------------------------------------------------------
// What the shell is given

// Time and timers. `now` is in milliseconds on a clock that never goes back.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual double now() const = 0;
  // Runs `task` once after `ms`; the id cancels it.
  virtual std::uint64_t after(int ms, std::function<void()> task) = 0;
  virtual void cancel(std::uint64_t id) = 0;
};
// Timers on the GLib main loop.
Timers& mainLoopTimers();

enum class UnsavedAnswer { Save, DontSave, Cancel };

inline constexpr const char* kUnsavedTitle = "Unsaved changes";
inline constexpr const char* kSaveButton = "Save";
inline constexpr const char* kDontSaveButton = "Don’t Save";
inline constexpr const char* kCancelButton = "Cancel";

// The questions the shell asks the person. Each returns when answered.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // "Do you want to save the changes you made to “name”?" with the title and
  // buttons above.
  virtual UnsavedAnswer askUnsaved(const std::string& question) = 0;
  // The save dialog: a file path, or nothing when cancelled.
  virtual std::optional<std::string> chooseSavePath(const std::string& folder,
                                                    const std::string& suggestedName) = 0;
};

struct LoadedDocument {
  Value doc;
  std::shared_ptr<const Libraries> libraries;
  std::vector<std::string> report;  // reader notes ("where: what")
};

struct EncodedDocument {
  std::string bytes;
  std::string documentId;  // the id the file was written with; the document takes it
};

enum class SaveKind { Autosave, Save };

// Design files in and out (the .vexa format). The shell reads and writes the
// bytes through the host; this only converts.
class DocumentCodec {
 public:
  virtual ~DocumentCodec() = default;
  virtual Result<LoadedDocument> load(const std::string& path, std::string_view bytes) = 0;
  virtual Result<EncodedDocument> save(const Value& doc, const Libraries* libraries,
                                       const std::string& path, SaveKind kind) = 0;
};

// Where versions of a file are kept. The store itself is another module's;
// the shell only asks it to keep one before a reload replaces the document.
class VersionHistory {
 public:
  virtual ~VersionHistory() = default;
  virtual void recordVersion(const std::string& path, const Value& doc,
                             const Libraries* libraries) = 0;
};

// The front end's small key-value memory ("vexa.session", "vexa.recentFiles",
// "vexa.theme.…").
class LocalStorage {
 public:
  virtual ~LocalStorage() = default;
  virtual std::optional<std::string> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
  virtual void remove(const std::string& key) = 0;
};

// Kept in memory only (tests, and when there is no app data folder).
class MemoryStorage final : public LocalStorage {
 public:
  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;
  const std::map<std::string, std::string>& items() const { return items_; }

 private:
  std::map<std::string, std::string> items_;
};

// A JSON object file; every change rewrites it whole through a temporary file
// beside it, so a crash leaves the old contents or the new ones.
class FileStorage final : public LocalStorage {
 public:
  explicit FileStorage(std::string path);
  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;
  const std::string& path() const { return path_; }

 private:
  void write() const;
  std::string path_;
  Value items_;
};

// ---------------------------------------------------------------------------
// The records

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct View {
  double zoom = 1;
  Point pan;
  friend bool operator==(const View&, const View&) = default;
};

inline constexpr double kMinZoom = 0.02;
inline constexpr double kMaxZoom = 64;

struct UndoStep {
  Value doc;
  std::vector<std::string> selection;  // the selection when this document was left
  std::string label;                   // what the change that left it did ("Move", "Delete")
};

inline constexpr std::size_t kUndoLimit = 100;
inline constexpr std::size_t kClosedTabsKept = 3;
inline constexpr std::size_t kRecentFilesKept = 10;

struct Tab {
  std::string id;    // "tab-N"
  std::string name;  // unique among the open tabs
  std::optional<std::string> filePath;
  Value doc;
  std::shared_ptr<const Libraries> libraries;
  bool dirty = false;
  std::uint64_t version = 0;
  std::vector<std::string> selection;  // uids, or uid paths into instances
  std::optional<std::string> page;     // none: the first page
  std::map<std::string, View> pageViews;
  std::deque<UndoStep> past;
  std::deque<UndoStep> future;
  Value theme = Value::object({});  // axis -> value shown
  bool forceTheme = false;
  View view;
  std::set<std::string> expanded;
  std::string scope;
  bool showVariables = false;
  bool viewed = false;
  bool reload = false;  // closed after its file was saved: reopening reads the file
  // The page on show has no remembered view: the canvas fits it to its content.
  bool fitPending = true;
  // The review findings last sent to the chat; none until some are sent.
  std::optional<FixList> fixList;
};

struct Toast {
  enum class Kind { Info, Success, Error };
  std::string text;
  Kind kind = Kind::Info;
  std::uint64_t serial = 0;  // grows with every toast, so the same text shows again
};

// The bar offered when the active file changed on disk under unsaved edits.
struct DiskBar {
  std::string path;
  std::string
      text;  // "<file> changed on disk. Your unsaved edits here are not saved until you choose."
};

// What the editor remembers about a file it read or wrote.
struct DiskRecord {
  std::optional<double> modifiedMs;
  std::string signature;
  std::optional<double> flaggedMs;  // the time last shown to the person
};

// ---------------------------------------------------------------------------
// Helpers the rules are made of

// "<bytes>:<a><b>": the byte count and two 32-bit hashes in base 36.
std::string fileSignature(std::string_view bytes);
// "<name> — Vexa", with " •" after the name while dirty.
std::string windowTitle(const std::string& documentName, bool dirty);
// The last part of a path, split at slashes or backslashes.
std::string fileNameOf(std::string_view path);
// The name a file gives its tab: the file name without ".vexa".
std::string documentNameOf(std::string_view path);
// "file://" + percent-encoded path segments, or "vexa://tab/" + the tab id.
std::string documentUri(const Tab& tab);
// The view that shows `bounds` (x, y, width, height) centred in a viewport.
View fitView(double x, double y, double width, double height, double viewportWidth,
             double viewportHeight);
double clampZoom(double zoom);

// ---------------------------------------------------------------------------
// The editor

struct ShellServices {
  Dispatcher& commands;
  Timers& timers;
  Dialogs& dialogs;
  DocumentCodec& codec;
  LocalStorage& storage;
  VersionHistory* history = nullptr;
};

struct OpenRequest {
  Value doc;
  std::optional<std::string> path;
  std::shared_ptr<const Libraries> libraries;
  bool dirty = false;
  std::optional<std::string> name;  // default: from the path, else "Untitled"
};

// Why a file could not be opened for a tool: it could not be read, or it is
// not a design file (with the reader's message).
struct OpenFailure {
  bool unreadable = false;
  std::string message;
};

enum class Direction { Next, Previous };
enum class SaveMode { Save, SaveAs };
enum class SaveOutcome { Saved, Cancelled, Failed };

class Editor {
 public:
  explicit Editor(ShellServices services);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // --- Observing. Called after every change, on the same thread.
  std::uint64_t subscribe(std::function<void()> observer);
  void unsubscribe(std::uint64_t id);

  // --- Tabs
  const std::vector<Tab>& tabs() const { return tabs_; }
  const Tab& active() const;
  const std::string& activeTabId() const { return activeTabId_; }
  std::uint64_t tabSeq() const { return tabSeq_; }
  const Tab* findTab(std::string_view id) const;
  const std::deque<Tab>& closedTabs() const { return closedTabs_; }

  // Opens a document in a tab and returns the tab id (see the replace and
  // activate rules); a component that contains itself is repaired on the way.
  std::string openDocument(OpenRequest request);
  // Reads the file through the host and opens it; an open file's tab is just
  // activated. Failures are shown as a toast; false then.
  bool openFile(const std::string& path);
  // A file the host handed over (`OpenedFile`: path and content).
  bool openHandedFile(const Value& openedFile);
  // Opens a file as `openFile` does but shows nothing: the tool that asked
  // reports the failure. None when the file is open (or was already).
  std::optional<OpenFailure> openFileForTool(const std::string& path);
  void newDocument();

  void switchTab(std::string_view id);
  void moveTab(std::string_view id, std::size_t index);
  void cycleTab(Direction direction);
  // Closes a tab, asking about unsaved changes; false when the person cancelled.
  bool closeTab(std::string_view id);
  bool reopenClosedTab();
  // The tab a tool's reference names (id, path, name, file name; uris first
  // rewritten), made active. False when no tab matches.
  bool activateByReference(std::string_view reference);
  const Tab* findByReference(std::string_view reference) const;

  // --- Changes to the active document
  // One undo step, or part of the previous one inside a pointer gesture or a
  // group (the step keeps its first label). `label` names the change for the
  // undo history ("Move", "Delete"); `selection`, when given, becomes the
  // selection (references that do not exist are dropped), else the selection
  // keeps what still exists.
  void commit(Value doc, std::string label = {},
              std::optional<std::vector<std::string>> selection = std::nullopt);
  void beginGesture();
  void endGesture();
  void beginGroup();
  void endGroup();
  bool undo();
  bool redo();
  bool canUndo() const { return !active().past.empty(); }
  bool canRedo() const { return !active().future.empty(); }
  // The labels of the steps undo and redo would take back ("" when none or unnamed).
  std::string undoLabel() const;
  std::string redoLabel() const;

  void select(std::vector<std::string> references);
  void setPage(std::string_view pageId);
  // The page on show: the tab's page, else the first page.
  std::string currentPage() const;
  void setView(View view);
  // Zoom about a point of the canvas viewport, keeping it still.
  void zoomAt(double zoom, Point anchor);
  void setExpanded(std::string_view uid, bool expanded);

  // The tab's fix list, replacing any earlier one (none drops it). While a
  // tab has one, every change of its document opens again the findings whose
  // layer an undo took back.
  void setFixList(std::string_view tabId, std::optional<FixList> list);
  // The libraries linked to a tab's document, replaced (a library an agent's
  // script created is registered under its alias).
  void setLibraries(std::string_view tabId, std::shared_ptr<const Libraries> libraries);

  void setTheme(const Value& values);      // merged over what is shown
  void replaceTheme(const Value& values);  // the whole map; empty ends a forced preview

  // The tab takes the path, its name and a clean state; theme memory follows
  // a changed path.
  void markSaved(std::string_view tabId, const std::string& path);
  // Renames a saved document's file (or only the name of an unsaved one).
  bool renameDocument(const std::string& name);

  // --- Saving and closing
  SaveOutcome save(SaveMode mode = SaveMode::Save);
  // The host's quit request: asks about each unsaved tab, then `quit_confirmed`.
  void quitRequested();
  // Agents editing through the tools call this on every edit; autosave waits
  // for them to be quiet.
  void noteAgentActivity();
  // The on-disk change test: true when the file changed since the editor last
  // read or wrote it (and the prompt is armed for a dirty document).
  bool changedOnDisk(const std::string& path);
  // Writes a tab's document to `path` and marks it saved; the agent tools'
  // save uses this after choosing the target. The failure is the host's text.
  Status writeTab(std::string_view tabId, const std::string& path, SaveKind kind = SaveKind::Save);
  // The save dialog as the editor's own saves ask it; none when cancelled.
  std::optional<std::string> chooseSavePath(const std::string& folder,
                                            const std::string& suggestedName);

  // --- Changed on disk
  void checkDisk();
  void windowFocused();
  // Whether the window can be seen (mapped and not minimised). The 30 s
  // re-check only looks while it can; coming back into view looks at once.
  // Without a window (headless) the editor counts as visible.
  void setWindowVisible(bool visible);
  bool windowVisible() const;
  void filesChanged(std::string_view watchKey);
  // The bar about the active file, when one is up.
  std::optional<DiskBar> diskBar() const;
  void keepMine();
  void reloadFromDisk();
  const DiskRecord* diskRecord(const std::string& path) const;

  // --- Session
  // Reopens the files of the last session quietly and activates its active one.
  void restoreSession();
  std::vector<std::string> recentFiles() const;

  // --- Notices
  const std::optional<Toast>& toast() const { return toast_; }
  void showToast(std::string text, Toast::Kind kind = Toast::Kind::Info);
  std::string title() const;
  bool anyDirty() const;

  // Local-storage keys.
  static constexpr const char* kSessionKey = "vexa.session";
  static constexpr const char* kRecentKey = "vexa.recentFiles";
  static std::string themeKey(const std::optional<std::string>& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;

  Tab& activeTab();
  Tab* tabById(std::string_view id);
  Tab makeTab(std::string name);
  std::string uniqueName(const std::string& wanted, std::string_view exceptId) const;
  void activate(std::string_view id);
  void removeTab(std::string_view id);
  void changed();
  void afterChange();
  void sendDirty();
  void writeSession();
  void noteRecent();
  void scheduleAutosave();
  void autosaveTick(std::uint64_t generation, double changedAt);
  void rearmDiskWatch();
  bool saveTab(Tab& tab, SaveMode mode);
  void loadThemeMemory(Tab& tab);
  void storeThemeMemory(const Tab& tab);
  void rememberDisk(const std::string& path, std::string_view bytes);
  std::optional<std::string> readFileBytes(const std::string& path);
  bool openBytes(const std::string& path, std::string_view bytes, bool quiet);
  // None when opened, else why not.
  std::optional<std::string> openDesignBytes(const std::string& path, std::string_view bytes);
  bool askAndSave(Tab& tab);
  // Undo and redo: the top of `from` becomes the document, the document goes on `to`.
  bool travel(std::deque<UndoStep> Tab::*from, std::deque<UndoStep> Tab::*to);

  ShellServices services_;
  std::vector<Tab> tabs_;
  std::string activeTabId_;
  std::uint64_t tabSeq_ = 0;
  std::deque<Tab> closedTabs_;
  std::optional<Toast> toast_;
  std::optional<DiskBar> diskBar_;
};

}  // namespace vexa
