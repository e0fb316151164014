#include "tree_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Names go in and out of std::filesystem as UTF-8 on every host: a narrow string would be the
// ANSI code page on Windows, where most Lithuanian letters have no byte.
fs::path PathOf(const std::string& utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return {utf8.begin(), utf8.end()};
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == fs::path::preferred_separator)) {
    return folder + name;
  }
  return folder + static_cast<char>(fs::path::preferred_separator) + name;
}

void WalkFolder(const std::string& folder, const std::function<void(const WalkEntry&)>& visit) {
  std::error_code ec;
  // Each name with the type the listing gave (the folder entry's, with no call per name where
  // the file system tells it); none where it does not, to be looked up.
  std::vector<std::pair<std::string, fs::file_status>> entries;
  for (fs::directory_iterator it(PathOf(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code unknown;
    entries.emplace_back(Utf8Of(it->path().filename()), it->symlink_status(unknown));
    if (unknown) {
      entries.back().second = fs::file_status(fs::file_type::none);
    }
  }
  if (ec) {
    visit({folder, WalkKind::Error, ec.message()});
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, listed] : entries) {
    const std::string path = Joined(folder, name);
    const fs::path native = PathOf(path);
    fs::file_status own = listed;
    if (own.type() == fs::file_type::none || own.type() == fs::file_type::unknown) {
      own = fs::symlink_status(native, ec);
      if (ec) {
        visit({path, WalkKind::Error, ec.message()});
        continue;
      }
    }
    if (fs::is_directory(own)) {
      WalkFolder(path, visit);
      continue;
    }
    fs::file_status status = own;
    if (fs::is_symlink(own)) {
      status = fs::status(native, ec);
      if (ec) {
        visit({path, WalkKind::Error, "a symbolic link to nothing: " + ec.message()});
        continue;
      }
      if (fs::is_directory(status)) {
        continue;
      }
    }
    visit({path, fs::is_regular_file(status) ? WalkKind::File : WalkKind::Other, ""});
  }
}

}  // namespace

void WalkTree(const std::string& root, const std::function<void(const WalkEntry&)>& visit) {
  WalkFolder(root, visit);
}

}  // namespace korvane::cli
