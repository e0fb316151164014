#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include "posix/held_folder_posix.h"
#include "tree_walk.h"
#include "unopened_entry.h"

namespace korvane::platform {
namespace {

// As many links as the kernel follows in one name.
constexpr int kMaxLinks = 40;
// Not an errno: a link whose owner does not own what it reaches.
constexpr int kOwnerDiffers = -2;
// The name of a folder itself, as the last part of a path.
constexpr std::string_view kItself = ".";
// The folders above a link's target looked at before it counts as outside the walk.
constexpr int kMaxDepth = 4096;

#ifdef O_PATH
constexpr int kSearchOnly = O_PATH;  // a folder that may be searched but not read
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

// A descriptor owned here, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset(std::exchange(other.fd_, -1));
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(-1); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  void Reset(int fd) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }
  int fd_ = -1;
};

int OpenAt(int at, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(at, name, flags | O_CLOEXEC | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A folder entry opened as a folder, never through a link: to be read (listed, flushed), or
// only searched where it may not be read and `searchOnly` allows that.
int OpenFolderAt(int at, const char* name, bool read, bool searchOnly) {
  if (read) {
    const int fd = OpenAt(at, name, O_RDONLY | O_DIRECTORY);
    if (fd >= 0 || errno != EACCES || !searchOnly) {
      return fd;
    }
  }
  return OpenAt(at, name, kSearchOnly | O_DIRECTORY);
}

#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
int OpenWithoutLinks(const char* path, int flags) {
  struct open_how how {};
  how.flags = static_cast<decltype(how.flags)>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  do {
    fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  return static_cast<int>(fd);
}

// Whether the kernel has openat2 (Linux 5.6) and lets this process call it.
bool HaveOpenat2() {
  static const bool kHave = [] {
    const int fd = OpenWithoutLinks("/", kSearchOnly | O_DIRECTORY);
    if (fd < 0) {
      return false;  // ENOSYS, or a filter that refuses the call
    }
    ::close(fd);
    return true;
  }();
  return kHave;
}
#endif

std::vector<std::string> PartsOf(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    at = end + 1;
  }
  return parts;
}

std::string ReadLink(int at, const char* name, int& error) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(at, name, text.data(), text.size());
    if (n < 0) {
      error = errno;
      return {};
    }
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// Where a path leads: the folder holding its last part, and that part ("." for the folder).
struct Reached {
  Descriptor folder;
  std::string name;
  int error = 0;  // an errno, or kOwnerDiffers
};

Reached Resolve(int at, std::string_view path, int& hops);

// One step from folder `at` into `part`; a link there is followed only where its owner owns the
// folder it reaches. The new folder, or an invalid one with `error` set.
Descriptor StepInto(int at, const std::string& part, bool read, int& hops, int& error) {
  Descriptor next(OpenFolderAt(at, part.c_str(), read, true));
  if (next.Valid()) {
    return next;
  }
  error = errno;
  if (error != ELOOP && error != ENOTDIR) {
    return {};
  }
  struct stat link {};
  if (::fstatat(at, part.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    return {};
  }
  if (--hops < 0) {
    error = ELOOP;
    return {};
  }
  const std::string text = ReadLink(at, part.c_str(), error);
  if (text.empty()) {
    return {};
  }
  Reached reached = Resolve(at, text, hops);
  if (reached.error != 0) {
    error = reached.error;
    return {};
  }
  next = Descriptor(OpenFolderAt(reached.folder.Get(), reached.name.c_str(), read, true));
  struct stat folder {};
  if (!next.Valid() || ::fstat(next.Get(), &folder) != 0) {
    error = errno;
    return {};
  }
  if (folder.st_uid != link.st_uid) {
    error = kOwnerDiffers;
    return {};
  }
  error = 0;
  return next;
}

// Resolves `path` from folder `at` (from the root when it is absolute): every folder on the way
// stepped into, a link at the end followed to what it leads to.
Reached Resolve(int at, std::string_view path, int& hops) {
  Reached reached;
  if (path.empty()) {
    reached.error = ENOENT;
    return reached;
  }
  const bool absolute = path.front() == '/';
  reached.folder =
      Descriptor(OpenFolderAt(absolute ? AT_FDCWD : at, absolute ? "/" : ".", false, true));
  if (!reached.folder.Valid()) {
    reached.error = errno;
    return reached;
  }
  std::vector<std::string> parts = PartsOf(path);
  if (parts.empty()) {
    reached.name = std::string(kItself);
    return reached;
  }
  std::string last = std::move(parts.back());
  parts.pop_back();
  if (last == "..") {
    parts.push_back(last);
    last = std::string(kItself);
  }
  for (const std::string& part : parts) {
    Descriptor next = StepInto(reached.folder.Get(), part, false, hops, reached.error);
    if (!next.Valid()) {
      return reached;
    }
    reached.folder = std::move(next);
  }
  struct stat st {};
  if (::fstatat(reached.folder.Get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    reached.error = errno;
    return reached;
  }
  if (!S_ISLNK(st.st_mode)) {
    reached.name = std::move(last);
    return reached;
  }
  if (--hops < 0) {
    reached.error = ELOOP;
    return reached;
  }
  const std::string text = ReadLink(reached.folder.Get(), last.c_str(), reached.error);
  if (text.empty()) {
    return reached;
  }
  return Resolve(reached.folder.Get(), text, hops);
}

// A held folder: the descriptor given (taken over), its identity and its path for the lines.
FolderRef Held(Descriptor fd, std::string shown, int& error) {
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    error = errno;
    return {};
  }
  return std::make_shared<const HeldFolder>(fd.Release(), std::move(shown), st);
}

// Is the folder the walk's root or below it? Decided by going up from it, folder by folder,
// comparing each one's identity with the root's.
bool Inside(int folder, const HeldFolder& root) {
  Descriptor at(OpenFolderAt(folder, ".", false, true));
  struct stat st {};
  if (!at.Valid() || ::fstat(at.Get(), &st) != 0) {
    return false;
  }
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (static_cast<std::uint64_t>(st.st_dev) == root.device &&
        static_cast<std::uint64_t>(st.st_ino) == root.inode) {
      return true;
    }
    Descriptor up(OpenFolderAt(at.Get(), "..", false, true));
    struct stat above {};
    if (!up.Valid() || ::fstat(up.Get(), &above) != 0 ||
        (above.st_dev == st.st_dev && above.st_ino == st.st_ino)) {
      return false;  // the top of the file system
    }
    at = std::move(up);
    st = above;
  }
  return false;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') {
    return folder + name;
  }
  return folder + '/' + name;
}

// A folder's path with the separator that names below it follow.
std::string AsFolder(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + '/';
}

// The folder part of a path, ending in a separator, or empty.
std::string DirectoryOf(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
}

// Where the link's text leads, for the lines: relative to the link's folder unless absolute.
std::string TargetDirectory(const std::string& linkFolder, const std::string& text) {
  return text.front() == '/' ? DirectoryOf(text) : linkFolder + DirectoryOf(text);
}

// The entry of a link at `name` in `folder`, resolved once: what it leads to, held.
TreeEntry LinkEntry(TreeEntry entry, const HeldFolder* root) {
  const int at = entry.folder->fd;
  struct stat link {};
  int error = 0;
  std::string text;
  if (::fstatat(at, entry.name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
  } else {
    text = ReadLink(at, entry.name.c_str(), error);
  }
  int hops = kMaxLinks;
  Reached reached;
  if (error == 0) {
    reached = Resolve(at, text, hops);
    error = reached.error;
  }
  entry.link = true;
  entry.linkOwner = static_cast<std::int64_t>(link.st_uid);
  if (error == kOwnerDiffers) {
    entry.refused = InputKind::LinkOwnerDiffers;
    return entry;
  }
  struct stat st {};
  if (error == 0 &&
      ::fstatat(reached.folder.Get(), reached.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
  }
  if (error != 0) {
    entry.kind = EntryKind::Error;
    // A name given says only why it cannot be reached, as for any name.
    entry.error =
        root != nullptr ? "a symbolic link to nothing: " + ErrorText(error) : ErrorText(error);
    return entry;
  }
  if (S_ISDIR(st.st_mode)) {
    entry.kind = EntryKind::Folder;
    if (root == nullptr && st.st_uid != link.st_uid) {
      entry.kind = EntryKind::File;
      entry.refused = InputKind::LinkOwnerDiffers;
    }
    if (root == nullptr && !entry.refused) {
      Descriptor fd(OpenFolderAt(reached.folder.Get(), reached.name.c_str(), true, false));
      if (!fd.Valid()) {
        entry.error = ErrorText(errno);
      } else {
        entry.target = Held(std::move(fd), AsFolder(entry.path), error);
      }
    }
    return entry;
  }
  if (!S_ISREG(st.st_mode)) {
    entry.kind = EntryKind::Other;
    return entry;
  }
  entry.targetDirectory = TargetDirectory(entry.folder->shown, text);
  // The folder is flushed after the rename: read access where the process has it.
  Descriptor folder(OpenFolderAt(reached.folder.Get(), ".", true, true));
  entry.target = folder.Valid() ? Held(std::move(folder), entry.targetDirectory, error) : nullptr;
  if (!entry.target) {
    entry.kind = EntryKind::Error;
    entry.error = ErrorText(error != 0 ? error : errno);
    return entry;
  }
  entry.targetName = reached.name;
  if (root != nullptr && !Inside(entry.target->fd, *root)) {
    entry.refused = InputKind::OutsideFolder;
  }
  return entry;
}

// The type of a folder entry as DT_ letters, looked at without following a link.
unsigned char TypeAt(int folder, const std::string& name, int& error) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return DT_UNKNOWN;
  }
  return S_ISLNK(st.st_mode)   ? DT_LNK
         : S_ISDIR(st.st_mode) ? DT_DIR
         : S_ISREG(st.st_mode) ? DT_REG
                               : DT_FIFO;
}

EntryKind KindOf(mode_t mode) {
  return S_ISDIR(mode) ? EntryKind::Folder : S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

void WalkFolder(const FolderRef& folder, const std::string& path, const HeldFolder& root,
                const std::function<void(const TreeEntry&)>& visit, bool folders) {
  TreeEntry failed;
  failed.path = path;
  failed.kind = EntryKind::Error;
  // Listed through a descriptor of its own (the held one stays for the entries).
  DIR* listing = nullptr;
  if (const int fd = ::fcntl(folder->fd, F_DUPFD_CLOEXEC, 0); fd >= 0) {
    listing = ::fdopendir(fd);
    if (listing == nullptr) {
      const int error = errno;
      ::close(fd);
      errno = error;
    }
  }
  if (listing == nullptr) {
    failed.error = ErrorText(errno);
    visit(failed);
    return;
  }
  // The copy shares the held descriptor's place in the listing: from the start, always.
  ::rewinddir(listing);
  std::vector<std::pair<std::string, unsigned char>> entries;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      break;
    }
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") {
      entries.emplace_back(name, entry->d_type);
    }
  }
  const int listError = errno;
  ::closedir(listing);
  if (listError != 0) {
    failed.error = ErrorText(listError);
    visit(failed);
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, listed] : entries) {
    TreeEntry entry;
    entry.path = Joined(path, name);
    entry.folder = folder;
    entry.name = name;
    int error = 0;
    unsigned char type = listed == DT_UNKNOWN ? TypeAt(folder->fd, name, error) : listed;
    if (type == DT_DIR) {
      Descriptor fd(OpenFolderAt(folder->fd, name.c_str(), true, false));
      error = fd.Valid() ? 0 : errno;
      if (error == ELOOP || error == ENOTDIR) {
        // Replaced since it was listed: what is there now is what counts.
        error = 0;
        type = TypeAt(folder->fd, name, error);
        error = type == DT_DIR ? ENOTDIR : error;
      } else {
        const FolderRef sub =
            error == 0 ? Held(std::move(fd), AsFolder(entry.path), error) : nullptr;
        if (sub) {
          WalkFolder(sub, entry.path, root, visit, folders);
          if (folders) {
            entry.kind = EntryKind::Folder;
            entry.target = sub;
            visit(entry);
          }
          continue;
        }
      }
    }
    if (error != 0) {
      entry.kind = EntryKind::Error;
      entry.error = ErrorText(error);
    } else if (type == DT_LNK) {
      entry = LinkEntry(std::move(entry), &root);
      if (entry.kind == EntryKind::Folder) {
        continue;  // a walk never follows a link to a folder
      }
    } else {
      entry.kind = type == DT_REG ? EntryKind::File : EntryKind::Other;
    }
    visit(entry);
  }
}

// The folder part of a name given, opened: in one call where the kernel can refuse every link
// on the way, else one part at a time (a link followed only where its owner owns the folder).
Descriptor OpenNamedFolder(const std::string& folder, int& error) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  if (HaveOpenat2()) {
    Descriptor fd(OpenWithoutLinks(folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (fd.Valid()) {
      return fd;
    }
  }
#endif
  const bool absolute = folder.front() == '/';
  Descriptor at(OpenFolderAt(AT_FDCWD, absolute ? "/" : ".", false, true));
  if (!at.Valid()) {
    error = errno;
    return at;
  }
  const std::vector<std::string> parts = PartsOf(folder);
  int hops = kMaxLinks;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Descriptor next = StepInto(at.Get(), parts[i], i + 1 == parts.size(), hops, error);
    if (!next.Valid()) {
      return next;
    }
    at = std::move(next);
  }
  if (parts.empty()) {
    // The starting folder itself: for reading too.
    at = Descriptor(OpenFolderAt(at.Get(), ".", true, true));
    error = at.Valid() ? 0 : errno;
  }
  return at;
}

// A name that leads nowhere; or through another user's link, which is refused as at the end.
TreeEntry ErrorEntry(TreeEntry entry, int error) {
  entry.folder = nullptr;
  if (error == kOwnerDiffers) {
    entry.kind = EntryKind::File;
    entry.refused = InputKind::LinkOwnerDiffers;
  } else {
    entry.kind = EntryKind::Error;
    entry.error = ErrorText(error);
  }
  return entry;
}

}  // namespace

TreeEntry NamedPaths::Find(std::string_view name) {
  TreeEntry entry;
  entry.path = std::string(name);
  std::string_view path = name;
  const bool trailingSlash = path.size() > 1 && path.back() == '/';
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  if (path.empty()) {
    return ErrorEntry(std::move(entry), ENOENT);
  }
  const auto slash = path.rfind('/');
  std::string folder = slash == std::string_view::npos ? "."
                       : slash == 0                    ? "/"
                                                       : std::string(path.substr(0, slash));
  std::string base =
      slash == std::string_view::npos ? std::string(path) : std::string(path.substr(slash + 1));
  if (path == "/") {
    base = std::string(kItself);
  }
  if (!held_ || folder != lastFolder_) {
    held_ = nullptr;
    int error = 0;
    Descriptor fd = OpenNamedFolder(folder, error);
    const FolderRef held =
        fd.Valid()
            ? Held(std::move(fd),
                   slash == std::string_view::npos ? "" : std::string(name.substr(0, slash + 1)),
                   error)
            : nullptr;
    if (!held) {
      return ErrorEntry(std::move(entry), error != 0 ? error : EIO);
    }
    held_ = held;
    lastFolder_ = std::move(folder);
  }
  entry.folder = held_;
  entry.name = base;
  struct stat st {};
  if (::fstatat(held_->fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return ErrorEntry(std::move(entry), errno);
  }
  if (S_ISLNK(st.st_mode)) {
    entry = LinkEntry(std::move(entry), nullptr);
  } else {
    entry.kind = KindOf(st.st_mode);
    if (entry.kind == EntryKind::Folder) {
      Descriptor fd(OpenFolderAt(held_->fd, base.c_str(), true, false));
      int error = fd.Valid() ? 0 : errno;
      entry.target = fd.Valid() ? Held(std::move(fd), AsFolder(entry.path), error) : nullptr;
      if (!entry.target) {
        entry.error = ErrorText(error);
      }
    }
  }
  if (trailingSlash && entry.kind != EntryKind::Folder && entry.kind != EntryKind::Error) {
    return ErrorEntry(std::move(entry), ENOTDIR);
  }
  return entry;
}

void WalkTree(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit) {
  if (!root.target) {
    TreeEntry failed;
    failed.path = root.path;
    failed.kind = EntryKind::Error;
    failed.error = root.error;
    visit(failed);
    return;
  }
  WalkFolder(root.target, root.path, *root.target, visit, false);
}

void WalkTreeAndFolders(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit) {
  if (!root.target) {
    WalkTree(root, visit);
    return;
  }
  WalkFolder(root.target, root.path, *root.target, visit, true);
}

int RenameEntry(const TreeEntry& entry, std::string_view name) {
  if (!entry.folder) {
    return EINVAL;
  }
#ifdef RENAME_NOREPLACE
  const std::string to(name);
  // Both names are in the one folder held: nothing between them is looked up by path.
  if (::renameat2(entry.folder->fd, entry.name.c_str(), entry.folder->fd, to.c_str(),
                  RENAME_NOREPLACE) != 0) {
    return errno;
  }
  return 0;
#else
  (void)name;
  return ENOSYS;  // no rename that refuses to replace
#endif
}

OpenedInput OpenEntry(const TreeEntry& entry, InputUse use) {
  if (std::optional<OpenedInput> unopened = UnopenedEntry(entry, EIO)) {
    return std::move(*unopened);
  }
  OpenedInput input;
  const HeldFolder& folder = entry.link ? *entry.target : *entry.folder;
  input.name = entry.link ? entry.targetName : entry.name;
  input.directory = folder.shown;
  const int fd = OpenAt(folder.fd, input.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    input.error = errno;
    return input;
  }
  input.file = File{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    input.error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    input.kind = InputKind::Other;
  } else if (entry.link && static_cast<std::int64_t>(st.st_uid) != entry.linkOwner) {
    input.kind = InputKind::LinkOwnerDiffers;
  } else {
    // Its own descriptor of the folder, closed with the input.
    const int held = use == InputUse::Replace ? ::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0) : -2;
    if (held == -1) {
      input.error = errno;
    } else {
      input.folder = File{held < 0 ? -1 : held};
      input.kind = InputKind::Regular;
      input.stamp = StampOf(st);
      return input;
    }
  }
  CloseInput(input);
  return input;
}

bool NameExistsBesideEntry(const TreeEntry& entry, std::string_view name) {
  struct stat st {};
  return entry.folder &&
         ::fstatat(entry.folder->fd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace korvane::platform
