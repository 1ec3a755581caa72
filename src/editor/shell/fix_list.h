// The fix list of a tab: the review findings the person last sent to the chat
// with "Fix in chat", numbered from 1, each remembering the layer (else the
// screen) as it was when sent. The chat's agent marks them fixed with the
// script function MarkFixed, which marks a finding only when its layer has
// changed since; undoing that change opens the finding again.
//
// The findings themselves live in the document (`reviews`: screen uid ->
// reviewer id -> {findings: [{title, done?, …}]}); the list only points at
// them. It lives in memory, with the tab.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"

namespace vexa {

struct FixEntry {
  std::string screen;     // the screen's uid
  std::string reviewer;   // "lead", "art", "motion" or "critic"
  std::size_t index = 0;  // in the stored review's findings
  std::string title;
  std::string layer;  // as the finding names it; "" when it names none that exists
  Value node;         // the layer's (else the screen's) node when the list was sent
};

struct FixList {
  std::vector<FixEntry> entries;  // finding n is entries[n - 1]
  std::set<int> marked;           // the numbers marked fixed
  bool turnStarted = false;       // a chat turn of the tab has started since
};

inline constexpr std::size_t kFixListLimit = 40;

// A finding the person chose: where it is stored.
struct ChosenFinding {
  std::string screen;
  std::string reviewer;
  std::size_t index = 0;
};

// The list for the chosen findings in the order chosen: open findings only,
// the first 40. A finding's layer is kept when it names a layer of the
// document (a uid, a readable id or path); the node remembered is that layer,
// else the screen.
FixList makeFixList(const Value& document, const std::vector<ChosenFinding>& chosen);

// MarkFixed(n) on `document` (the script's working copy): the line it answers
// and, when the finding was marked, the document with its `done` set to
// "fixed" (the number then joins the marked set).
struct MarkOutcome {
  std::string line;
  std::optional<Value> document;
};
MarkOutcome markFixed(FixList& list, const Value& document, int number);
// The line for a number that is not a whole number of the list.
std::string noFinding(const std::string& number);

// After a change of the document: every marked finding whose layer (else
// screen) is back to the node it was when the list was sent (an undo) is
// opened again and leaves the marked set. The document with those findings
// open (the same value when none was reopened).
Value reopenUndone(FixList& list, const Value& document);

}  // namespace vexa
