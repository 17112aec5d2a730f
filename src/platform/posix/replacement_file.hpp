#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>

#include "console/text/text.hpp"
#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/file_place.hpp"

namespace tavrin::platform {

// The new version of a regular file, written beside it and renamed over it, so
// that the file holds its old or its new contents at every moment, even when
// the process is killed halfway.
class ReplacementFile {
 public:
  static constexpr const char* kSuffix = ".new";

  // kFixed: the file's own name with kSuffix, so that a game killed halfway
  // leaves at most that one twin behind, which the next save removes before it
  // makes its own; only for the holder of the file's lock. kUnique: that name
  // with a unique ending, where other games may be making theirs at the same
  // time (a file system without locks).
  enum class TwinName { kFixed, kUnique };

  // Prepares the new version of the file at `place`, open as `original` and
  // described by `target`: in the same directory (that of the file itself, so a
  // link to it stays a link), with the same owner, permissions, access ACL and
  // user attributes. Nothing when such a twin cannot be made: the directory is
  // not writable, the owner or an attribute cannot be kept, other hard links
  // would be split off from the file, or something that is not a left-over of
  // this user's stands under the twin's name. `place` must outlive the
  // replacement.
  static std::optional<ReplacementFile> Beside(const FilePlace& place, int original,
                                               const struct stat& target, TwinName twin_name);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  // Removes a new version that was never put in place.
  ~ReplacementFile();

  // Writes `contents` into the new version, stores it on the device and puts it
  // in the file's place; the failure's message when any of it failed, with the
  // file left as it was.
  std::optional<console::Text> Commit(const console::Text& contents);

 private:
  ReplacementFile(const FilePlace& place, std::string new_name, FileDescriptor new_version)
      : place_(place), new_name_(std::move(new_name)), new_version_(std::move(new_version)) {}

  bool TakeOverOwnerAndMode(const struct stat& target) const;
  std::optional<console::Text> SyncDirectory() const;

  const FilePlace& place_;
  // Empty once there is nothing left to remove.
  std::string new_name_;
  FileDescriptor new_version_;
};

}  // namespace tavrin::platform
