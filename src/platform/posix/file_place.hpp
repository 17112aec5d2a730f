#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/posix/file_descriptor.hpp"

namespace tavrin::platform {

// Where a name leads once every symbolic link on its way has been followed: the
// directory that holds the file itself, open, and the file's name in it. Every
// later step starts from that descriptor, so nothing on the way can be swapped
// for something else between one step and the next.
struct FilePlace {
  FileDescriptor directory;
  std::string name;
};

// Finds the place of `path`, taken from the working directory. A link is
// followed only as the kernel's protected_symlinks rule would follow it, and in
// more directories: in one that other users may write (sticky, or writable by
// its group or by others), only a link of the process's own user or of the
// directory's owner; another user's link there gives EACCES. Gives 0 or the
// errno value of the failure. A missing file is no failure: its place is where
// it would be made.
int FindPlace(std::string_view path, FilePlace& place);

// True while the place's name, itself no link, leads to the file that `status`
// describes.
bool StillNamed(const FilePlace& place, const struct stat& status);

}  // namespace tavrin::platform
