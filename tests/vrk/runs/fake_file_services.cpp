/*
 * Every file operation goes through two lookups: a handle number picks an entry in a table, and
 * the name in that entry picks the file in the map. Contents therefore belong to the name, while
 * the read and write position belongs to the handle. Calls that can be made to fail pass through
 * one shared counter, so a test can pick a failure by its place in the run. The helpers in the
 * first namespace take no lock themselves and rely on their caller for it.
 */
#include "fake_file_services.h"
#include "core_words.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "file_services.h"

namespace vrk::fake {
namespace {

constexpr std::intptr_t InputHandle = 0;
constexpr std::intptr_t OutputHandle = 1;
constexpr std::intptr_t ErrorHandle = 2;
// Numbers from here up index the handle table, so handle 5 is entry 2; the lower ones are the
// standard streams and have no entry.
constexpr std::intptr_t FirstFileHandle = 3;

struct OpenFile {
  std::string name;
  std::size_t position = 0;
  bool open = false;
};

struct State {
  FakeSystem system;
  // Entries are never removed before Reset, so a number is not reused after a close.
  std::vector<OpenFile> handles;
};

// The mutex is not recursive: a function that holds it must not call another one that takes it.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

State& TheState() {
  static State state;
  return state;
}

// The count advances on success too, so exactly one call fails: with failingCall 2 the third call
// does and the fourth works again. The default of -1 is never reached, since counting starts at 0.
bool FailsNow() {
  FakeSystem& system = TheState().system;
  return system.ioCalls++ == system.failingCall;
}

// A standard stream gives a negative difference, which becomes a huge index, and at() throws.
// Callers sort those streams out first where they accept them.
OpenFile& Handle(platform::File file) {
  return TheState().handles.at(static_cast<std::size_t>(file.native - FirstFileHandle));
}

// Adding an entry may move the table, so a reference obtained from Handle must not be kept across
// this call.
platform::File NewHandle(std::string_view name) {
  State& state = TheState();
  state.handles.push_back({std::string(name), 0, true});
  ++state.system.openFiles;
  return platform::File{FirstFileHandle + static_cast<std::intptr_t>(state.handles.size() - 1)};
}

FakeFile* Find(std::string_view name) {
  auto& files = TheState().system.files;
  const auto it = files.find(std::string(name));
  return it == files.end() ? nullptr : &it->second;
}

}  // namespace

FakeSystem& System() {
  return TheState().system;
}

void Reset() {
  TheState() = State{};
}

}  // namespace vrk::fake

namespace korvane::platform {

using vrk::fake::FakeFile;

// A missing name and a directory give the same empty result, and opening is not counted as an I/O
// call.
std::optional<File> OpenFile(std::string_view name) {
  const std::scoped_lock lock(vrk::fake::Lock());
  const FakeFile* file = vrk::fake::Find(name);
  if (file == nullptr || file->directory) {
    return std::nullopt;
  }
  return vrk::fake::NewHandle(name);
}

// The lock is left to OpenFile, as taking it here as well would block.
std::optional<File> OpenRegularFile(std::string_view name, Access /*access*/) {
  return OpenFile(name);
}

std::optional<File> CreateNewFileLike(std::string_view name, File like) {
  const std::scoped_lock lock(vrk::fake::Lock());
  // The handle's name follows a rename, so after f.txt becomes f.bak the original is still found
  // here.
  const FakeFile* original = vrk::fake::Find(vrk::fake::Handle(like).name);
  if (vrk::fake::Find(name) != nullptr || original == nullptr) {
    return std::nullopt;
  }
  vrk::fake::System().files[std::string(name)] = FakeFile{{}, 0600U, false};
  return vrk::fake::NewHandle(name);
}

int FinishNewFileLike(File created, File like) {
  FakeFile* file = vrk::fake::Find(vrk::fake::Handle(created).name);
  const FakeFile* original = vrk::fake::Find(vrk::fake::Handle(like).name);
  // Checked before the mode is copied, so an injected failure leaves the new file at 0600.
  if (vrk::fake::FailsNow()) {
    return vrk::fake::System().failingError;
  }
  if (file == nullptr || original == nullptr) {
    return 5;
  }
  file->mode = original->mode;
  return 0;
}

bool IsSameRegularFile(File /*a*/, File /*b*/) {
  return false;
}

File StandardInput() {
  return File{vrk::fake::InputHandle};
}
File StandardOutput() {
  return File{vrk::fake::OutputHandle};
}
File StandardError() {
  return File{vrk::fake::ErrorHandle};
}

ReadResult ReadBlock(File file, std::span<unsigned char> buffer) {
  const std::scoped_lock lock(vrk::fake::Lock());
  vrk::fake::State& state = vrk::fake::TheState();
  const std::string* bytes = &state.system.standardInput;
  std::size_t* position = &state.system.standardInputPosition;
  if (file.native >= vrk::fake::FirstFileHandle) {
    vrk::fake::OpenFile& handle = vrk::fake::Handle(file);
    bytes = &vrk::fake::Find(handle.name)->bytes;
    position = &handle.position;
  }
  // An unset failingReadOffset equals no position. A failed read leaves the position where it was.
  if (vrk::fake::FailsNow() || vrk::fake::System().failingReadOffset == *position) {
    return {0, vrk::fake::System().failingError};
  }
  // With 19 bytes, a chunk of 7 and position 14, the result is 5 bytes, and the next read returns
  // 0, which marks the end. The inner minimum keeps the unsigned subtraction from wrapping when
  // the position lies past the end.
  const std::size_t n = std::min(
      {buffer.size(), state.system.readChunk, bytes->size() - std::min(*position, bytes->size())});
  std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(*position), n, buffer.begin());
  *position += n;
  return {n, 0};
}

int WriteAll(File file, std::span<const unsigned char> bytes) {
  const std::scoped_lock lock(vrk::fake::Lock());
  // An empty write returns before the counters, so it does not shift the numbers of later calls.
  if (bytes.empty()) {
    return 0;
  }
  if (vrk::fake::FailsNow()) {
    return vrk::fake::System().failingError;
  }
  // This second counter moves only for standard output, and only when the general one has not
  // already failed the call.
  if (file.native == vrk::fake::OutputHandle &&
      vrk::fake::System().outputWrites++ == vrk::fake::System().failingOutputWrite) {
    return vrk::fake::System().failingError;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (file.native == vrk::fake::OutputHandle) {
    vrk::fake::System().standardOutput += text;
  } else if (file.native == vrk::fake::ErrorHandle) {
    vrk::fake::System().standardError += text;
  } else {
    vrk::fake::OpenFile& handle = vrk::fake::Handle(file);
    std::string& content = vrk::fake::Find(handle.name)->bytes;
    // Writing 7 bytes at position 7 of a 10-byte file first grows it to 14. A write inside the
    // file keeps its length and the bytes after it.
    if (content.size() < handle.position + text.size()) {
      content.resize(handle.position + text.size());
    }
    content.replace(handle.position, text.size(), text);
    handle.position += text.size();
  }
  return 0;
}

std::optional<RegularExtent> RegularFileExtent(File file) {
  const std::scoped_lock lock(vrk::fake::Lock());
  if (file.native == vrk::fake::InputHandle && vrk::fake::System().standardInputIsFile) {
    return RegularExtent{vrk::fake::System().standardInputPosition,
                         vrk::fake::System().standardInput.size()};
  }
  // Standard input that is not a file ends up here too and has no extent.
  if (file.native < vrk::fake::FirstFileHandle) {
    return std::nullopt;
  }
  const vrk::fake::OpenFile& handle = vrk::fake::Handle(file);
  return RegularExtent{handle.position, vrk::fake::System().files.at(handle.name).bytes.size()};
}

ReadResult ReadAt(File file, std::uint64_t offset, std::span<unsigned char> buffer) {
  const std::scoped_lock lock(vrk::fake::Lock());
  if (vrk::fake::FailsNow() || vrk::fake::System().failingReadOffset == offset) {
    return {0, vrk::fake::System().failingError};
  }
  const std::string& bytes = file.native >= vrk::fake::FirstFileHandle
                                 ? vrk::fake::System().files.at(vrk::fake::Handle(file).name).bytes
                                 : vrk::fake::System().standardInput;
  // An offset past the end is clamped, giving 0 bytes without an error. Unlike ReadBlock, no
  // position is used or moved.
  const std::size_t at = std::min(static_cast<std::size_t>(offset), bytes.size());
  const std::size_t n = std::min({buffer.size(), vrk::fake::System().readChunk, bytes.size() - at});
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
  return {n, 0};
}

int WriteAllAt(File file, std::uint64_t offset, std::span<const unsigned char> bytes) {
  {
    // The inner scope releases the lock before WriteAll takes it again.
    const std::scoped_lock lock(vrk::fake::Lock());
    vrk::fake::Handle(file).position = static_cast<std::size_t>(offset);
  }
  return WriteAll(file, bytes);
}

unsigned ProcessorCount() {
  return 4;
}

int SeekTo(File file, std::uint64_t offset) {
  const std::scoped_lock lock(vrk::fake::Lock());
  if (vrk::fake::FailsNow()) {
    return vrk::fake::System().failingError;
  }
  if (file.native == vrk::fake::InputHandle) {
    vrk::fake::System().standardInputPosition = static_cast<std::size_t>(offset);
    return 0;
  }
  vrk::fake::Handle(file).position = static_cast<std::size_t>(offset);
  return 0;
}

int CloseFile(File file) {
  const std::scoped_lock lock(vrk::fake::Lock());
  if (file.native < vrk::fake::FirstFileHandle) {
    return 0;
  }
  vrk::fake::OpenFile& handle = vrk::fake::Handle(file);
  handle.open = false;
  --vrk::fake::System().openFiles;
  // The handle is already closed and uncounted when a failure is reported, so a failed close must
  // not be repeated.
  return vrk::fake::FailsNow() ? vrk::fake::System().failingError : 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::scoped_lock lock(vrk::fake::Lock());
  auto& files = vrk::fake::System().files;
  const auto from = files.find(std::string(oldName));
  if (from == files.end() || files.contains(std::string(newName))) {
    return false;
  }
  // Inserting into a map leaves the iterator valid, so the contents can be copied before the old
  // entry is erased.
  files[std::string(newName)] = from->second;
  files.erase(from);
  if (vrk::fake::System().plantOnRename) {
    // The old name is taken again at once, which makes a following CreateNewFileLike for it return
    // nothing.
    files[std::string(oldName)] = *vrk::fake::System().plantOnRename;
  }
  // Open handles follow the file, as they do on a real system.
  for (vrk::fake::OpenFile& handle : vrk::fake::TheState().handles) {
    // Closed entries keep their old name.
    if (handle.open && handle.name == oldName) {
      handle.name = newName;
    }
  }
  return true;
}

char CurrentDrive() {
  return 'C';
}

std::string CurrentDirectory(char /*drive*/) {
  return vrk::fake::System().currentDirectory;
}

void StartProcess() {}

void ExitProcess(int status) {
  // Throwing unwinds the stack, so destructors run on the way to the catcher.
  throw vrk::fake::ProcessExit{status};
}

}  // namespace korvane::platform
