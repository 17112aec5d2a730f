#pragma once

#include <memory>
#include <optional>

#include "console/text/text.hpp"
#include "store/score_line.hpp"

namespace tavrin::store {

// HISCORE.DAT while it is open for writing. Other games cannot open it for
// writing meanwhile, so what ReadCurrent finds stays the file's contents until
// this one writes. Destroying it without writing releases the file and leaves
// its old contents.
class OpenScoreFile {
 public:
  virtual ~OpenScoreFile() = default;

  // Feeds the file's contents as they are now to `scanner`, as
  // ScoreFile::Read does. False when they could not be read.
  virtual bool ReadCurrent(FirstItemScanner& scanner) = 0;

  // Makes `line` the whole contents of the file and closes it. Gives the
  // failure's message when the bytes could not be stored; the file is released
  // either way.
  virtual std::optional<console::Text> WriteAndClose(const console::Text& line) = 0;
};

// The outcome of opening for writing: the open file, or the failure's message
// with the old contents left as they were.
struct Opening {
  std::unique_ptr<OpenScoreFile> file;
  console::Text failure;
};

// The file steps of the high-score store, so that the rules of the store can be
// run against real files and against files in memory alike.
class ScoreFile {
 public:
  virtual ~ScoreFile() = default;

  // Opens the file for reading, feeds it from its start to `scanner` until the
  // scanner needs no more or the file ends, and closes it. False when the file
  // could not be opened, read or closed. A save in progress elsewhere is waited
  // for (within a short time) only when what the file holds is not yet a whole
  // line: a game holding the file costs a reader nothing.
  virtual bool Read(FirstItemScanner& scanner) = 0;

  // Opens the file for writing, creating it when it is missing, and keeps
  // other games from doing the same until the opening is released. One that
  // cannot be had within a short time is a failure like any other.
  virtual Opening OpenForWriting() = 0;
};

}  // namespace tavrin::store
