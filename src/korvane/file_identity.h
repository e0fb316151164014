// Files known by what they are (device and inode), not by their names: the files the run's own
// output goes to, and in convert the files in flight and done, so that a file met again under
// another name is decided by what became of it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "replace_file.h"

namespace korvane::cli {

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

inline FileIdentity IdentityOf(const korvane::platform::FileStamp& stamp) {
  return {stamp.device, stamp.inode};
}

// The regular files standard output and standard error write to: a run that read one would read
// what it writes, and one that rewrote its own log would lose the lines written after the rename.
class OwnOutputs {
 public:
  OwnOutputs();
  bool Holds(const FileIdentity& identity) const;

 private:
  std::vector<FileIdentity> identities_;
};

// The files of a convert run. In flight (asked on any thread): as read, and as converted once the
// temporary is made, so that the main thread waits for a file's outcome before it meets the file
// again. Done (on the main thread): each file converted or needing nothing, its converted form
// too, with its name. (A name of the file as read is done once it holds the converted file; a
// name that still holds the file as read keeps the old content, as another hard link or a backup
// does.)
class FilesInHand {
 public:
  struct Done {
    std::string name;
    bool replaced = false;  // the file as read, which the rename replaced
  };

  // What became of a file in flight, met as `old`.
  struct Finish {
    FileIdentity old;
    std::optional<FileIdentity> made;  // the converted file, when one was made
    std::string path;
    bool remember = false;  // done (converted or needing nothing)
    bool split = false;     // converted under one of its several names
    bool renamed = false;   // the converted file took the name
  };
  // Lets the file go, and notes it done (a file split from its other names is not done under
  // those: they still hold the old); splitOffCounted: a dry run counts the names it would split
  // off instead.
  void Finished(const Finish& finish, bool splitOffCounted);

  bool InFlight(const FileIdentity& identity) const;
  void Claim(const FileIdentity& identity);
  void LetGo(const FileIdentity& identity);

  const Done* DoneAs(const FileIdentity& identity) const;
  void NoteDone(const FileIdentity& identity, Done done);
  // In a dry run, how many names of a file its conversion under another name would split off.
  std::uint64_t NamesSplitOff(const FileIdentity& identity) const;
  void NoteSplitOff(const FileIdentity& identity);

 private:
  mutable std::mutex flightMutex_;
  std::set<FileIdentity> inFlight_;
  std::map<FileIdentity, Done> done_;
  std::map<FileIdentity, std::uint64_t> namesSplitOff_;
};

}  // namespace korvane::cli
