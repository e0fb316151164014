// What the POSIX backend's files share: a held folder and a file's stamp from its status.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "replace_file.h"
#include "tree_walk.h"

namespace korvane::platform {

struct HeldFolder {
  HeldFolder(int descriptor, std::string shownPath, const struct stat& status)
      : fd(descriptor),
        shown(std::move(shownPath)),
        device(static_cast<std::uint64_t>(status.st_dev)),
        inode(static_cast<std::uint64_t>(status.st_ino)) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() { ::close(fd); }

  int fd;
  std::string shown;  // its path for the lines, ending in a separator, or empty
  std::uint64_t device;
  std::uint64_t inode;
};

inline std::int64_t Nanoseconds(const struct timespec& when) {
  return static_cast<std::int64_t>(when.tv_sec) * 1000000000 + when.tv_nsec;
}

inline FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = Nanoseconds(st.st_mtim);
  stamp.changed = Nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace korvane::platform
