#pragma once

#include <sys/stat.h>

#include "platform/posix/file_descriptor.hpp"
#include "platform/posix/file_place.hpp"

namespace tavrin::platform {

inline constexpr const char* kLockFileSuffix = ".lock";

// Anyone who can open a file can hold a lock on it, and a reader's shared lock
// keeps every save waiting for the exclusive one. Where the score file has
// readers that may not write it, the games lock a file of its own beside it,
// which only those who may write the score can open.
//
// Opens that lock file for the score at `place`, described by `score`, making
// it when it is missing: the score's name with kLockFileSuffix, in the score's
// own directory. Closed when the score's mode calls for none (its readers may
// all write it) or when none can be had (the directory cannot be written, the
// name is taken by a link or by something not a regular file, access is
// refused); the save then locks the score alone. It is never removed: a lock
// file removed while another game waits on it would let two games in at once.
FileDescriptor OpenLockFile(const FilePlace& place, const struct stat& score);

}  // namespace tavrin::platform
