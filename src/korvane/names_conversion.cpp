/*
 * Renames names that are not UTF-8 in two passes over the same paths. Run sorts the paths into one
 * group of files and a group for each folder; for each group Convert gathers the names into one
 * text, decides their page from it, and walks again to have Rename transcode and rename each.
 * Every result goes out through emit_ as a record, and a stop request is looked at between folders
 * and before each rename.
 */
#include "names_conversion.h"

#include <cerrno>
#include <optional>
#include <span>

#include "charset_names.h"
#include "convert_words.h"
#include "file_verdict.h"
#include "json_output.h"
#include "reading_difference.h"
#include "verdict_words.h"

namespace korvane::cli {
namespace {

using korvane::platform::EntryKind;
using korvane::platform::TreeEntry;

std::span<const unsigned char> BytesOf(std::string_view text) {
  // Only a view: the text must outlive the span.
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};  // NOLINT
}

// Why no page was decided for names, with where the two likeliest readings of them differ.
std::string UndecidedWords(const InputVerdict& verdict, std::string_view names) {
  std::string words = "names not UTF-8: " + VerdictName(verdict) + " (" + VerdictDetail(verdict) +
                      "), nothing renamed";
  // Two different pages are needed to show a difference; without a runner-up or a rival, or when
  // both are the same page, the words go without an example.
  const std::optional<DifferingWords> differ =
      verdict.runner_up < 0 || verdict.rival < 0 || verdict.rival == verdict.runner_up
          ? std::nullopt
          : FirstDifference(BytesOf(names), verdict.runner_up, verdict.rival);
  if (differ) {
    words += "; \"" + differ->first + "\" in " + std::string(CodepageName(verdict.runner_up)) +
             ", \"" + differ->second + "\" in " + std::string(CodepageName(verdict.rival));
  }
  return words + "; name their code page with --names-from CHARSET";
}

}  // namespace

void NamesConversion::Run() {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  korvane::platform::NamedPaths named;
  // Whatever is not a folder goes with the files, a path that could not be found too; ForEachName
  // passes over those of kind Error.
  for (const std::string& path : options_.paths) {
    (named.Find(path).kind == EntryKind::Folder ? folders : files).push_back(path);
  }
  if (!files.empty()) {
    Convert(files, "");
  }
  for (const std::string& folder : folders) {
    if (Stopping()) {
      break;
    }
    Convert({folder}, folder);
  }
}

// The names looked at in the paths given: the names below a folder walked (a folder after the
// names in it) and the names given of files; never a folder given itself.
void NamesConversion::ForEachName(const std::vector<std::string>& paths,
                                  const std::function<void(const TreeEntry&)>& visit) const {
  korvane::platform::NamedPaths named;
  for (const std::string& path : paths) {
    const TreeEntry entry = named.Find(path);
    if (entry.kind == EntryKind::Folder) {
      if (options_.recursive) {
        // Names in a folder have to be renamed before the folder itself, or the paths met below it
        // would no longer lead anywhere.
        korvane::platform::WalkTreeAndFolders(entry, [&visit](const TreeEntry& met) {
          if (met.kind != EntryKind::Error) {
            visit(met);
          }
        });
      }
    } else if (entry.kind != EntryKind::Error && entry.folder) {
      visit(entry);
    }
  }
}

// The names that are not UTF-8 are one text for the verdict, a line each: each holds too few
// letters to tell the page alone. When the verdict names no page, nothing is renamed.
void NamesConversion::Convert(const std::vector<std::string>& paths, const std::string& shown) {
  std::string names;
  ForEachName(paths, [&names](const TreeEntry& entry) {
    if (!IsValidUtf8(entry.name)) {
      names += entry.name;
      names += '\n';
    }
  });
  // With all names valid UTF-8 there is nothing to decide, and no record is sent.
  if (names.empty()) {
    return;
  }
  const InputVerdict verdict = VerdictOfStart(BytesOf(names), false);
  const std::string from = options_.namesFrom.empty() ? "auto" : options_.namesFrom;
  // The plan is asked for even when --names-from gives the page, so a given page and a decided one
  // take the same way through the check below.
  const std::optional<korvane::Plan> plan = korvane::PlanFor(verdict, from.c_str(), "utf-8", 0);
  if (!plan || plan->action != KORVANE_PLAN_CONVERT) {
    emit_(records_.Error(shown, UndecidedWords(verdict, names), Outcome::Left));
    return;
  }
  const Encoding page{plan->source};
  // The names are walked afresh, not kept from the first pass, so each is tested again and those
  // already UTF-8 are passed over. After a stop the walk still runs to its end but renames
  // nothing.
  ForEachName(paths, [this, page](const TreeEntry& entry) {
    if (!Stopping() && !IsValidUtf8(entry.name)) {
      Rename(entry, page);
    }
  });
}

// Transcodes one name whole and renames the entry only if every byte converted. From windows-1257,
// the byte 0xE0 followed by ".txt" becomes 0xC4 0x85 and ".txt", six bytes for five.
void NamesConversion::Rename(const TreeEntry& entry, Encoding page) {
  Transcoder transcoder(page, kUtf8, false);
  std::span<const unsigned char> out;
  Stop stop = transcoder.Feed(BytesOf(entry.name), out);
  std::string name(reinterpret_cast<const char*>(out.data()), out.size());  // NOLINT
  // Finish is asked only when Feed got through, so the stop reported is the first one met.
  if (stop.kind == StopKind::None) {
    stop = transcoder.Finish();
  }
  if (stop.kind != StopKind::None) {
    emit_(records_.Name(entry, "", "not renamed: " + StopText(stop, page, kUtf8), Outcome::Left));
    return;
  }
  int error = 0;
  if (options_.dryRun) {
    // A dry run gives a taken name the same error a rename reports, so both runs share the
    // branches below.
    error = korvane::platform::NameExistsBesideEntry(entry, name) ? EEXIST : 0;
  } else {
    error = korvane::platform::RenameEntry(entry, name);
  }
  const std::string shownName = records_.Shown(name);
  // A taken name is left as it is and told as a name record, while other errors become error
  // records.
  if (error == EEXIST) {
    emit_(records_.Name(entry, name, "not renamed: " + shownName + " exists", Outcome::Left));
  } else if (error != 0) {
    emit_(records_.Error(
        entry.path, "not renamed to " + shownName + ": " + korvane::platform::ErrorText(error)));
  } else {
    const std::string done = "renamed to " + shownName + ", " + NameOf(page) + " -> utf-8";
    emit_(records_.Name(entry, name, options_.dryRun ? done + " (dry run)" : done, Outcome::Done));
  }
}

}  // namespace korvane::cli
