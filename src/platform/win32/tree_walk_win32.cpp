// Windows: the walk and the names work on paths; a link met in a walk is followed only to a file
// below the walked folder's resolved path.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tree_walk.h"
#include "unopened_entry.h"
#include "win32/open_input_win32.h"
#include "win32/utf16_names.h"

namespace korvane::platform {

struct HeldFolder {
  std::string prefix;  // the folder's path as names below it begin, or empty
  std::string within;  // a walk's root, resolved; empty for a named file
};

namespace {

constexpr std::string_view kSeparators = "/\\:";

std::string Prefix(const std::string& folder) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
    return folder;
  }
  return folder + '\\';
}

TreeEntry Failed(TreeEntry entry, std::string why) {
  entry.kind = EntryKind::Error;
  entry.error = std::move(why);
  return entry;
}

std::string SystemError() {
  return ErrorText(static_cast<int>(GetLastError()));
}

// The listing goes through the wide calls with the long-path form where the path needs it: the
// C runtime's folder calls fail on a long path in ways that list another folder.
void WalkFolder(const std::string& folder, const std::string& within,
                const std::function<void(const TreeEntry&)>& visit) {
  const auto held = std::make_shared<const HeldFolder>(HeldFolder{Prefix(folder), within});
  struct Listed {
    std::string name;
    DWORD attributes = 0;
  };
  std::vector<Listed> entries;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(SystemPath(held->prefix + '*').c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    TreeEntry failed;
    failed.path = folder;
    visit(Failed(std::move(failed), SystemError()));
    return;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") {
      entries.push_back({Utf8Name(name), found.dwFileAttributes});
    }
  } while (FindNextFileW(search, &found) != 0);
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    TreeEntry failed;
    failed.path = folder;
    visit(Failed(std::move(failed), ErrorText(static_cast<int>(ended))));
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  for (const Listed& listed : entries) {
    TreeEntry entry;
    entry.path = held->prefix + listed.name;
    entry.folder = held;
    entry.name = listed.name;
    const bool reparse = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((listed.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !reparse) {
      WalkFolder(entry.path, within, visit);
      continue;
    }
    if (reparse) {
      // A link or junction: what it leads to, looked at once; a folder is never followed.
      entry.link = true;
      const DWORD target = GetFileAttributesW(SystemPath(entry.path).c_str());
      if (target == INVALID_FILE_ATTRIBUTES) {
        visit(Failed(std::move(entry), "a symbolic link to nothing: " + SystemError()));
        continue;
      }
      if ((target & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        continue;
      }
    }
    // A device or pipe is known once opened (OpenInput): a listing holds files and folders.
    entry.kind = EntryKind::File;
    visit(entry);
  }
}

}  // namespace

TreeEntry NamedPaths::Find(std::string_view name) {
  TreeEntry entry;
  entry.path = std::string(name);
  const DWORD attributes = GetFileAttributesW(SystemPath(entry.path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    // A wildcard that matched nothing is left as typed (command_line_wildcards.h): a name that
    // is not there, as a POSIX shell leaves it, not a name Windows cannot hold.
    const std::size_t last = name.find_last_of(kSeparators);
    if (error == ERROR_INVALID_NAME &&
        name.find_first_of("*?", last == std::string_view::npos ? 0 : last + 1) !=
            std::string_view::npos) {
      error = ERROR_FILE_NOT_FOUND;
    }
    entry.kind = EntryKind::Error;
    entry.error = ErrorText(static_cast<int>(error));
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
  if (std::optional<OpenedInput> unopened = UnopenedEntry(entry, ERROR_INVALID_DATA)) {
    return std::move(*unopened);
  }
  return OpenInput(entry.path, entry.folder ? entry.folder->within : std::string());
}

bool NameExistsBesideEntry(const TreeEntry& entry, std::string_view name) {
  return entry.folder && NameExists(entry.folder->prefix + std::string(name));
}

}  // namespace korvane::platform
