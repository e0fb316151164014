// Windows: the walk and the names work on paths; a link met in a walk is followed only to a file
// below the walked folder's resolved path.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "tree_walk.h"
#include "win32/open_input_win32.h"
#include "win32/utf16_names.h"

namespace korvane::platform {

struct HeldFolder {
  std::string prefix;  // the folder's path as names below it begin, or empty
  std::string within;  // a walk's root, resolved; empty for a named file
};

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparators = "/\\:";

// Names go in and out of std::filesystem as UTF-8: a narrow string would be the ANSI code page,
// where most Lithuanian letters have no byte.
fs::path PathOf(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return {utf8.begin(), utf8.end()};
}

std::string Prefix(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
    return folder;
  }
  return folder + '\\';
}

void WalkFolder(const std::string& folder, const std::string& within,
                const std::function<void(const TreeEntry&)>& visit) {
  const auto held = std::make_shared<const HeldFolder>(HeldFolder{Prefix(folder), within});
  std::error_code ec;
  // Each name with the type the listing gave, or none where it must be looked up.
  std::vector<std::pair<std::string, fs::file_status>> entries;
  for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code unknown;
    entries.emplace_back(Utf8Of(it->path().filename()), it->symlink_status(unknown));
    if (unknown) {
      entries.back().second = fs::file_status(fs::file_type::none);
    }
  }
  if (ec) {
    TreeEntry failed;
    failed.path = folder;
    failed.kind = EntryKind::Error;
    failed.error = ec.message();
    visit(failed);
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, listed] : entries) {
    TreeEntry entry;
    entry.path = held->prefix + name;
    entry.folder = held;
    entry.name = name;
    const fs::path native = PathOf(entry.path);
    fs::file_status own = listed;
    if (own.type() == fs::file_type::none || own.type() == fs::file_type::unknown) {
      own = fs::symlink_status(native, ec);
      if (ec) {
        entry.kind = EntryKind::Error;
        entry.error = ec.message();
        visit(entry);
        continue;
      }
    }
    if (fs::is_directory(own)) {
      WalkFolder(entry.path, within, visit);
      continue;
    }
    fs::file_status status = own;
    if (fs::is_symlink(own)) {
      entry.link = true;
      status = fs::status(native, ec);
      if (ec) {
        entry.kind = EntryKind::Error;
        entry.error = "a symbolic link to nothing: " + ec.message();
        visit(entry);
        continue;
      }
      if (fs::is_directory(status)) {
        continue;
      }
    }
    entry.kind = fs::is_regular_file(status) ? EntryKind::File : EntryKind::Other;
    visit(entry);
  }
}

}  // namespace

TreeEntry NamedPaths::Find(std::string_view name) {
  TreeEntry entry;
  entry.path = std::string(name);
  const DWORD attributes = GetFileAttributesW(WideName(entry.path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    entry.kind = EntryKind::Error;
    entry.error = ErrorText(static_cast<int>(GetLastError()));
    return entry;
  }
  bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // What the link leads to decides.
    OpenedInput input = OpenInput(entry.path, {});
    folder = input.kind == InputKind::Directory;
    CloseInput(input);
  }
  if (folder) {
    entry.kind = EntryKind::Folder;
    entry.target =
        std::make_shared<const HeldFolder>(HeldFolder{entry.path, ResolvedFolder(entry.path)});
    return entry;
  }
  const auto slash = name.find_last_of(kSeparators);
  const std::string directory =
      slash == std::string_view::npos ? "" : std::string(name.substr(0, slash + 1));
  if (!held_ || directory != lastFolder_) {
    held_ = std::make_shared<const HeldFolder>(HeldFolder{directory, {}});
    lastFolder_ = directory;
  }
  entry.folder = held_;
  entry.name = slash == std::string_view::npos ? entry.path : std::string(name.substr(slash + 1));
  return entry;
}

void WalkTree(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit) {
  WalkFolder(root.path, root.target ? root.target->within : std::string(), visit);
}

// Names here are Unicode already: nothing renames them (the program refuses --names).
void WalkTreeAndFolders(const TreeEntry& root, const std::function<void(const TreeEntry&)>& visit) {
  WalkTree(root, visit);
}

int RenameEntry(const TreeEntry& /*entry*/, std::string_view /*name*/) {
  return ERROR_NOT_SUPPORTED;
}

OpenedInput OpenEntry(const TreeEntry& entry, InputUse /*use*/) {
  OpenedInput input;
  switch (entry.kind) {
    case EntryKind::Folder:
      input.kind = InputKind::Directory;
      return input;
    case EntryKind::Other:
      input.kind = InputKind::Other;
      return input;
    case EntryKind::Error:
      input.error = ERROR_INVALID_DATA;
      return input;
    case EntryKind::File:
      break;
  }
  return OpenInput(entry.path, entry.folder ? entry.folder->within : std::string());
}

bool NameExistsBesideEntry(const TreeEntry& entry, std::string_view name) {
  return entry.folder && NameExists(entry.folder->prefix + std::string(name));
}

}  // namespace korvane::platform
