// --names: the names of files and folders that are not UTF-8 renamed to it, after the contents,
// so that no rename moves a name a worker holds. Each folder given is a tree whose names share a
// page, and so are the files given; the page of each is decided apart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "convert_file.h"
#include "convert_records.h"
#include "options.h"
#include "transcoder.h"
#include "tree_walk.h"

namespace korvane::cli {

class NamesConversion {
 public:
  // emit sends a record out.
  NamesConversion(const Options& options, const ConvertRecords& records, const RunControl& control,
                  std::function<void(const Rendered&)> emit)
      : options_(options), records_(records), control_(control), emit_(std::move(emit)) {}

  void Run();

 private:
  void Convert(const std::vector<std::string>& paths, const std::string& shown);
  void Rename(const korvane::platform::TreeEntry& entry, Encoding page);
  void ForEachName(const std::vector<std::string>& paths,
                   const std::function<void(const korvane::platform::TreeEntry&)>& visit) const;
  bool Stopping() const { return !control_.StopReason().empty(); }

  const Options& options_;
  const ConvertRecords& records_;
  const RunControl& control_;
  std::function<void(const Rendered&)> emit_;
};

}  // namespace korvane::cli
