#include "platform/web/web_score_file.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/page.hpp"
#include "store/failure_texts.hpp"

namespace tavrin::platform {

namespace {

// Taken in pieces, like a file, so that a huge stored value costs the game's
// memory no more than the scanner keeps.
constexpr std::size_t kReadChunk = 4096;

bool ReadStored(store::FirstItemScanner& scanner) {
  const std::optional<std::size_t> size = page::FetchStoredFile();
  if (!size) return false;
  for (std::size_t offset = 0; offset < *size && scanner.NeedsMore(); offset += kReadChunk) {
    scanner.Feed(page::FetchedBytes(offset, kReadChunk, *size));
  }
  return true;
}

// The value of a file's first item, as the store reads it; nothing when the
// file cannot be read or holds no item.
std::optional<float> StoredValue() {
  store::FirstItemScanner scanner;
  if (!ReadStored(scanner)) return std::nullopt;
  return scanner.Value();
}

float LineValue(const console::Text& line) {
  store::FirstItemScanner scanner;
  scanner.Feed(line);
  return scanner.Value().value_or(0);
}

// Other tabs storing a score between this one's tries: far more than two
// players could manage.
constexpr int kStoreAttempts = 16;

// Holds the lock from the opening until the line is stored or given up.
class WebOpenScoreFile : public store::OpenScoreFile {
 public:
  WebOpenScoreFile() = default;
  ~WebOpenScoreFile() override { Release(); }
  WebOpenScoreFile(const WebOpenScoreFile&) = delete;
  WebOpenScoreFile& operator=(const WebOpenScoreFile&) = delete;

  bool ReadCurrent(store::FirstItemScanner& scanner) override {
    read_ = true;
    return ReadStored(scanner);
  }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    const page::StoreOutcome outcome = Store(line);
    Release();
    switch (outcome) {
      case page::StoreOutcome::kDone:
        return std::nullopt;
      case page::StoreOutcome::kStorageFull:
        return store::kDiskFull;
      case page::StoreOutcome::kFailed:
      case page::StoreOutcome::kChanged:
        break;
    }
    return store::kDeviceIoError;
  }

 private:
  // A line written after a read was chosen against what the read found. The
  // lock keeps that so where the browser gives locks; where it gives none (and
  // when a first visit makes the file, which the page does unlocked), another
  // tab may have stored a score since, which stands unless the line beats it.
  // A line written with no read (a reset) replaces whatever is there.
  page::StoreOutcome Store(const console::Text& line) {
    page::StoreOutcome outcome = page::StoreFile(line, read_);
    for (int attempt = 1; outcome == page::StoreOutcome::kChanged; ++attempt) {
      if (attempt == kStoreAttempts) return page::StoreOutcome::kFailed;
      const std::optional<float> stored = StoredValue();
      if (stored && !(LineValue(line) > *stored)) return page::StoreOutcome::kDone;
      outcome = page::StoreFile(line, true);
    }
    return outcome;
  }

  void Release() {
    if (held_) page::UnlockStoredFile();
    held_ = false;
  }

  bool held_ = true;
  bool read_ = false;
};

}  // namespace

bool WebScoreFile::Read(store::FirstItemScanner& scanner) {
  return ReadStored(scanner);
}

store::Opening WebScoreFile::OpenForWriting() {
  // Another tab keeps the lock only while it stores a few bytes; one that
  // cannot be had is a file held by another program.
  if (!page::LockStoredFile()) return {nullptr, store::kPermissionDenied};
  return {std::make_unique<WebOpenScoreFile>(), {}};
}

}  // namespace tavrin::platform
