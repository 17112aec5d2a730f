#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/text/text.hpp"
#include "store/score_file.hpp"
#include "store/score_line.hpp"

namespace tavrin::testing {

// HISCORE.DAT in memory: its bytes, failures to order, and counts that show
// whether the store wrote and whether it let go of every opening. Like the
// real file, a failed write leaves the old contents.
class MemoryScoreFile : public store::ScoreFile {
 public:
  // No file at all.
  MemoryScoreFile() = default;
  explicit MemoryScoreFile(std::string content) : content_(std::move(content)) {}

  void SetContent(std::string content) { content_ = std::move(content); }
  void Remove() { content_.reset(); }
  bool Exists() const { return content_.has_value(); }
  // The bytes of the file; empty when there is none.
  std::string Content() const { return content_.value_or(""); }

  // The file is there but cannot be read.
  void FailReading() { read_fails_ = true; }
  void FailOpenForWriting(console::Text message) { open_failure_ = std::move(message); }
  void FailWriting(console::Text message) { write_failure_ = std::move(message); }
  // Another game makes the file hold `content` just before the next opening
  // for writing gets it.
  void WriteBeforeNextOpening(std::string content) { written_meanwhile_ = std::move(content); }

  // Lines stored.
  int Writes() const { return writes_; }
  // Openings for reading or writing, and how many of them are not released.
  int Opens() const { return opens_; }
  int OpenNow() const { return open_now_; }

  bool Read(store::FirstItemScanner& scanner) override {
    if (!content_ || read_fails_) return false;
    ++opens_;
    scanner.Feed(*content_);
    return true;
  }

  store::Opening OpenForWriting() override {
    if (open_failure_) return {nullptr, *open_failure_};
    if (written_meanwhile_) content_ = std::exchange(written_meanwhile_, std::nullopt);
    ++opens_;
    if (!content_) content_.emplace();
    return {std::make_unique<Handle>(*this), {}};
  }

 private:
  class Handle : public store::OpenScoreFile {
   public:
    explicit Handle(MemoryScoreFile& file) : file_(file) { ++file_.open_now_; }
    ~Handle() override { Release(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool ReadCurrent(store::FirstItemScanner& scanner) override { return file_.Read(scanner); }

    std::optional<console::Text> WriteAndClose(const console::Text& line) override {
      Release();
      if (file_.write_failure_) return file_.write_failure_;
      file_.content_ = line;
      ++file_.writes_;
      return std::nullopt;
    }

   private:
    void Release() {
      if (open_) --file_.open_now_;
      open_ = false;
    }

    MemoryScoreFile& file_;
    bool open_ = true;
  };

  std::optional<std::string> content_;
  bool read_fails_ = false;
  std::optional<console::Text> open_failure_;
  std::optional<console::Text> write_failure_;
  std::optional<std::string> written_meanwhile_;
  int writes_ = 0;
  int opens_ = 0;
  int open_now_ = 0;
};

}  // namespace tavrin::testing
