/*
 * Tracks files by identity, not by name: those the run's own streams write to, those in hand and
 * those finished. A file is claimed, worked on, then passed to Finished, which notes the result
 * and releases the claim. The mutex guards only the set of claims; the done and split-off maps are
 * used without it, so they must stay on one thread.
 */
#include "file_identity.h"

#include <algorithm>

#include "standard_streams.h"

namespace korvane::cli {

OwnOutputs::OwnOutputs() {
  for (const korvane::platform::File stream :
       {korvane::platform::StandardOutput(), korvane::platform::StandardError()}) {
    if (const auto identity = korvane::platform::RegularFileIdentity(stream)) {
      identities_.push_back(*identity);
    }
  }
}

bool OwnOutputs::Holds(const FileIdentity& identity) const {
  return std::find(identities_.begin(), identities_.end(), identity) != identities_.end();
}

void FilesInHand::Finished(const Finish& finish, bool splitOffCounted) {
  if (finish.remember) {
    // A split file's old identity is not noted as done here, so its other names are not skipped as
    // repeats on its account; the split is tallied only when splitOffCounted is set.
    if (!finish.split) {
      NoteDone(finish.old, {finish.path, finish.renamed});
    } else if (splitOffCounted) {
      NoteSplitOff(finish.old);
    }
    if (finish.made) {
      NoteDone(*finish.made, {finish.path, false});
    }
  }
  LetGo(finish.old);
  if (finish.made) {
    LetGo(*finish.made);
  }
}

bool FilesInHand::InFlight(const FileIdentity& identity) const {
  const std::scoped_lock lock(flightMutex_);
  return inFlight_.contains(identity);
}

void FilesInHand::Claim(const FileIdentity& identity) {
  const std::scoped_lock lock(flightMutex_);
  inFlight_.insert(identity);
}

void FilesInHand::LetGo(const FileIdentity& identity) {
  const std::scoped_lock lock(flightMutex_);
  inFlight_.erase(identity);
}

const FilesInHand::Done* FilesInHand::DoneAs(const FileIdentity& identity) const {
  const auto found = done_.find(identity);
  return found == done_.end() ? nullptr : &found->second;
}

void FilesInHand::NoteDone(const FileIdentity& identity, Done done) {
  // emplace leaves an existing entry alone, so the first name noted for an identity is the one
  // DoneAs keeps giving.
  done_.emplace(identity, std::move(done));
}

std::uint64_t FilesInHand::NamesSplitOff(const FileIdentity& identity) const {
  const auto found = namesSplitOff_.find(identity);
  return found == namesSplitOff_.end() ? 0 : found->second;
}

void FilesInHand::NoteSplitOff(const FileIdentity& identity) {
  ++namesSplitOff_[identity];
}

}  // namespace korvane::cli
