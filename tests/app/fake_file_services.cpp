/*
 * Implements the platform file services in memory, so that tests can run the program's code
 * without touching real files. A test fills in System(), and the services then read and change its
 * named byte strings through numbered handles that hold a name and a position. Failures are set by
 * call number, read offset or output write, and a process exit arrives as an exception. The state
 * is one global object: Reset clears it between tests, and a mutex guards the reads that worker
 * threads make at the same time.
 */
#include "fake_file_services.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/file_services.h"

namespace vrk::fake {
namespace {

constexpr std::intptr_t InputHandle = 0;
constexpr std::intptr_t OutputHandle = 1;
constexpr std::intptr_t ErrorHandle = 2;
// Files are numbered after the standard streams, so handle 3 is entry 0 of the handle list.
constexpr std::intptr_t FirstFileHandle = 3;

struct OpenFile {
  // Contents are looked up by this name at each use, which is why RenameFile has to update open
  // handles.
  std::string name;
  std::size_t position = 0;
  bool open = false;
};

struct State {
  FakeSystem system;
  std::vector<OpenFile> handles;
};

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

State& TheState() {
  static State state;
  return state;
}

// Every call advances the counter, so an operation must ask just once. Counting from 0, a
// failingCall of 2 makes the third counted operation fail and lets those before and after it
// through.
bool FailsNow() {
  FakeSystem& system = TheState().system;
  return system.ioCalls++ == system.failingCall;
}

// A standard stream gives a negative index, which turns into a huge one and makes at() throw.
OpenFile& Handle(platform::File file) {
  return TheState().handles.at(static_cast<std::size_t>(file.native - FirstFileHandle));
}

// Closed entries stay in the list, so a handle number is not reused before Reset.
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

// Drops the handle list too, so files opened before this must not be used afterwards.
void Reset() {
  TheState() = State{};
}

}  // namespace vrk::fake

namespace vrk::platform {

using fake::FakeFile;

std::optional<File> OpenFile(std::string_view name) {
  const std::scoped_lock lock(fake::Lock());
  const FakeFile* file = fake::Find(name);
  if (file == nullptr || file->directory) {
    return std::nullopt;
  }
  return fake::NewHandle(name);
}

std::optional<File> OpenRegularFile(std::string_view name, Access /*access*/) {
  return OpenFile(name);
}

// Fails if the name is taken. The new file starts empty with mode 0600 and gets the original's
// mode only in FinishNewFileLike.
std::optional<File> CreateNewFileLike(std::string_view name, File like) {
  const std::scoped_lock lock(fake::Lock());
  const FakeFile* original = fake::Find(fake::Handle(like).name);
  if (fake::Find(name) != nullptr || original == nullptr) {
    return std::nullopt;
  }
  fake::System().files[std::string(name)] = FakeFile{{}, 0600U, false};
  return fake::NewHandle(name);
}

int FinishNewFileLike(File created, File like) {
  FakeFile* file = fake::Find(fake::Handle(created).name);
  const FakeFile* original = fake::Find(fake::Handle(like).name);
  if (fake::FailsNow()) {
    return fake::System().failingError;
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
  return File{fake::InputHandle};
}
File StandardOutput() {
  return File{fake::OutputHandle};
}
File StandardError() {
  return File{fake::ErrorHandle};
}

ReadResult ReadBlock(File file, std::span<unsigned char> buffer) {
  const std::scoped_lock lock(fake::Lock());
  fake::State& state = fake::TheState();
  // Pointing at the bytes and position lets standard input and opened files share the code below.
  const std::string* bytes = &state.system.standardInput;
  std::size_t* position = &state.system.standardInputPosition;
  if (file.native >= fake::FirstFileHandle) {
    fake::OpenFile& handle = fake::Handle(file);
    bytes = &fake::Find(handle.name)->bytes;
    position = &handle.position;
  }
  // FailsNow stands first so that the call is counted in either case. The offset matches only a
  // read that starts exactly there, not one that passes over it.
  if (fake::FailsNow() || fake::System().failingReadOffset == *position) {
    return {0, fake::System().failingError};
  }
  // The inner min keeps the subtraction from wrapping when a seek went past the end. With 10
  // bytes, position 8, a buffer of 4 and a readChunk of 3, the read returns 2.
  const std::size_t n = std::min(
      {buffer.size(), state.system.readChunk, bytes->size() - std::min(*position, bytes->size())});
  std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(*position), n, buffer.begin());
  *position += n;
  return {n, 0};
}

int WriteAll(File file, std::span<const unsigned char> bytes) {
  const std::scoped_lock lock(fake::Lock());
  // An empty write returns before FailsNow and so does not use up a call number.
  if (bytes.empty()) {
    return 0;
  }
  if (fake::FailsNow()) {
    return fake::System().failingError;
  }
  // The order of the tests matters: only writes to standard output advance outputWrites.
  if (file.native == fake::OutputHandle &&
      fake::System().outputWrites++ == fake::System().failingOutputWrite) {
    return fake::System().failingError;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (file.native == fake::OutputHandle) {
    fake::System().standardOutput += text;
  } else if (file.native == fake::ErrorHandle) {
    fake::System().standardError += text;
  } else {
    fake::OpenFile& handle = fake::Handle(file);
    std::string& content = fake::Find(handle.name)->bytes;
    // Grows the file only when the write passes its end: 3 bytes at position 4 of a 10-byte file
    // leave its length at 10.
    if (content.size() < handle.position + text.size()) {
      content.resize(handle.position + text.size());
    }
    content.replace(handle.position, text.size(), text);
    handle.position += text.size();
  }
  return 0;
}

std::optional<RegularExtent> RegularFileExtent(File file) {
  const std::scoped_lock lock(fake::Lock());
  // Standard input has an extent only when the test declares it a file; otherwise it behaves like
  // a pipe.
  if (file.native == fake::InputHandle && fake::System().standardInputIsFile) {
    return RegularExtent{fake::System().standardInputPosition, fake::System().standardInput.size()};
  }
  if (file.native < fake::FirstFileHandle) {
    return std::nullopt;
  }
  const fake::OpenFile& handle = fake::Handle(file);
  return RegularExtent{handle.position, fake::System().files.at(handle.name).bytes.size()};
}

// Leaves the handle's position alone, so several threads can read through one handle.
ReadResult ReadAt(File file, std::uint64_t offset, std::span<unsigned char> buffer) {
  const std::scoped_lock lock(fake::Lock());
  if (fake::FailsNow() || fake::System().failingReadOffset == offset) {
    return {0, fake::System().failingError};
  }
  const std::string& bytes = file.native >= fake::FirstFileHandle
                                 ? fake::System().files.at(fake::Handle(file).name).bytes
                                 : fake::System().standardInput;
  const std::size_t at = std::min(static_cast<std::size_t>(offset), bytes.size());
  const std::size_t n = std::min({buffer.size(), fake::System().readChunk, bytes.size() - at});
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
  return {n, 0};
}

int WriteAllAt(File file, std::uint64_t offset, std::span<const unsigned char> bytes) {
  {
    // The lock is released at the end of this block because WriteAll takes the same non-recursive
    // mutex. Unlike ReadAt, this moves the handle's position.
    const std::scoped_lock lock(fake::Lock());
    fake::Handle(file).position = static_cast<std::size_t>(offset);
  }
  return WriteAll(file, bytes);
}

// Fixed, so that the default number of workers does not depend on the machine running the tests.
unsigned ProcessorCount() {
  return 4;
}

int SeekTo(File file, std::uint64_t offset) {
  const std::scoped_lock lock(fake::Lock());
  if (fake::FailsNow()) {
    return fake::System().failingError;
  }
  if (file.native == fake::InputHandle) {
    fake::System().standardInputPosition = static_cast<std::size_t>(offset);
    return 0;
  }
  fake::Handle(file).position = static_cast<std::size_t>(offset);
  return 0;
}

int CloseFile(File file) {
  const std::scoped_lock lock(fake::Lock());
  if (file.native < fake::FirstFileHandle) {
    return 0;
  }
  fake::OpenFile& handle = fake::Handle(file);
  // The handle counts as closed even when the call then reports a failure.
  handle.open = false;
  --fake::System().openFiles;
  return fake::FailsNow() ? fake::System().failingError : 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::scoped_lock lock(fake::Lock());
  auto& files = fake::System().files;
  const auto from = files.find(std::string(oldName));
  // An existing target is refused, not replaced.
  if (from == files.end() || files.contains(std::string(newName))) {
    return false;
  }
  files[std::string(newName)] = from->second;
  files.erase(from);
  // Puts another file under the old name at once, as if some other program had created it;
  // CreateNewFileLike then fails for that name.
  if (fake::System().plantOnRename) {
    files[std::string(oldName)] = *fake::System().plantOnRename;
  }
  // Open handles follow the file, as they do on a real system.
  for (fake::OpenFile& handle : fake::TheState().handles) {
    // Closed handles keep the old name.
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
  return fake::System().currentDirectory;
}

void StartProcess() {}

void ExitProcess(int status) {
  // Throwing hands control back to the test with the exit status, and the code after the call does
  // not run.
  throw fake::ProcessExit{status};
}

}  // namespace vrk::platform
