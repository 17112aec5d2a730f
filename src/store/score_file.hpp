#pragma once

#include <memory>
#include <optional>

#include "console/text.hpp"
#include "store/score_line.hpp"

namespace tavrin::store {

// HISCORE.DAT while it is open for writing. Destroying it without writing
// releases the file and leaves its old contents.
class OpenScoreFile {
 public:
  virtual ~OpenScoreFile() = default;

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
  // could not be opened, read or closed.
  virtual bool Read(FirstItemScanner& scanner) = 0;

  // Opens the file for writing, creating it when it is missing.
  virtual Opening OpenForWriting() = 0;
};

}  // namespace tavrin::store
