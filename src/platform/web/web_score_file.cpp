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

// Holds the lock from the opening until the line is stored or given up.
class WebOpenScoreFile : public store::OpenScoreFile {
 public:
  WebOpenScoreFile() = default;
  ~WebOpenScoreFile() override { Release(); }
  WebOpenScoreFile(const WebOpenScoreFile&) = delete;
  WebOpenScoreFile& operator=(const WebOpenScoreFile&) = delete;

  bool ReadCurrent(store::FirstItemScanner& scanner) override { return ReadStored(scanner); }

  std::optional<console::Text> WriteAndClose(const console::Text& line) override {
    const page::StoreOutcome outcome = page::StoreFile(line);
    Release();
    switch (outcome) {
      case page::StoreOutcome::kDone:
        return std::nullopt;
      case page::StoreOutcome::kStorageFull:
        return store::kDiskFull;
      case page::StoreOutcome::kFailed:
        break;
    }
    return store::kDeviceIoError;
  }

 private:
  void Release() {
    if (held_) page::UnlockStoredFile();
    held_ = false;
  }

  bool held_ = true;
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
