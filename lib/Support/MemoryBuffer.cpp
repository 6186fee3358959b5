// The three ways to read an input: mapping it, reading a known size, and reading to the end.

#include "vorn/Support/MemoryBuffer.h"

#include "vorn/Support/Errno.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/Process.h"
#include "vorn/Support/Program.h"

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <new>

namespace vorn {
namespace {

using BufferOrError = ErrorOr<std::unique_ptr<MemoryBuffer>>;

/// A text on the heap, always followed by a NUL.
class MemoryBufferMem final : public MemoryBuffer {
public:
  /// Null when there is no memory for the text.
  static std::unique_ptr<MemoryBufferMem> create(size_t Size, const Twine& Name) {
    if (Size == std::numeric_limits<size_t>::max())
      return nullptr;
    std::unique_ptr<char[]> Text(new (std::nothrow) char[Size + 1]);
    return Text ? std::make_unique<MemoryBufferMem>(std::move(Text), Size, Name) : nullptr;
  }

  MemoryBufferMem(std::unique_ptr<char[]> Storage, size_t Size, const Twine& Name)
      : MemoryBuffer(Name), Text(std::move(Storage)) {
    Text[Size] = '\0';
    init(data(), data() + Size, /*RequiresNullTerminator=*/true);
  }

  char* data() { return Text.get(); }
  BufferKind getBufferKind() const override { return HeapBuffer; }

private:
  std::unique_ptr<char[]> Text;
};

/// The bytes of a file that a buffer is to hold.
struct FilePart {
  int FD;
  uint64_t Offset;
  size_t Size;
};

/// A part of a file, mapped into memory.
class MemoryBufferMMapFile final : public MemoryBuffer {
public:
  MemoryBufferMMapFile(const FilePart& Part, const Twine& Name, bool RequiresNullTerminator,
                       std::error_code& Error)
      : MemoryBuffer(Name),
        Lead(Part.Offset % sys::fs::mapped_file_region::alignment()),
        Region(Part.FD, sys::fs::mapped_file_region::ReadOnly, Lead + Part.Size, Part.Offset - Lead,
               Error) {
    if (Error)
      return;
    const char* const Start = Region.const_data() + Lead;
    init(Start, Start + Part.Size, RequiresNullTerminator);
  }

  BufferKind getBufferKind() const override { return MappedFile; }

private:
  const size_t Lead; ///< The bytes mapped before the text, since a mapping starts at a page.
  sys::fs::mapped_file_region Region;
};

bool shouldUseMmap(const FilePart& Part, int64_t FileSize, bool RequiresNullTerminator,
                   bool IsVolatileSize) {
  // Mapping many small files would fragment the address space.
  constexpr size_t SmallestMappedSize = 16 * 1024;
  const size_t PageSize = sys::Process::getPageSize();
  if (IsVolatileSize || Part.Size < std::max(SmallestMappedSize, PageSize))
    return false;
  if (!RequiresNullTerminator)
    return true;

  if (FileSize == MemoryBuffer::UnknownSize) {
    sys::fs::file_status Status;
    if (sys::fs::status(Part.FD, Status))
      return false;
    FileSize = Status.Size;
  }
  // The NUL is the first of the zeros that fill up the file's last page.
  const int64_t End = Part.Offset + Part.Size;
  assert(End <= FileSize && "the part reaches past the end of the file");
  return End == FileSize && FileSize % PageSize != 0;
}

BufferOrError getMemoryBufferForStream(int FD, const Twine& Name) {
  std::string Text;
  std::array<char, 16 * 1024> Chunk;
  while (const ssize_t Count =
             sys::retryIfInterrupted([&] { return ::read(FD, Chunk.data(), Chunk.size()); })) {
    if (Count < 0)
      return sys::lastError();
    Text.append(Chunk.data(), Count);
  }
  if (auto Buffer = MemoryBuffer::copyToNewBuffer(Text, Name))
    return Buffer;
  return std::errc::not_enough_memory;
}

/// If the file has become shorter, zeros stand for the missing bytes.
BufferOrError readOntoHeap(const FilePart& Part, const Twine& Name) {
  auto Buffer = MemoryBufferMem::create(Part.Size, Name);
  if (!Buffer)
    return std::errc::not_enough_memory;

  size_t Done = 0;
  while (Done != Part.Size) {
    const ssize_t Count = sys::retryIfInterrupted([&] {
      return ::pread(Part.FD, Buffer->data() + Done, Part.Size - Done, Part.Offset + Done);
    });
    if (Count < 0)
      return sys::lastError();
    if (Count == 0)
      break;
    Done += Count;
  }
  std::fill_n(Buffer->data() + Done, Part.Size - Done, '\0');
  return Buffer;
}

} // namespace

void MemoryBuffer::init(const char* Start, const char* End,
                        [[maybe_unused]] bool RequiresNullTerminator) {
  assert((!RequiresNullTerminator || *End == '\0') && "Buffer is not null terminated!");
  TextStart = Start;
  TextEnd = End;
}

BufferOrError MemoryBuffer::getOpenFileImpl(int FD, const Twine& Name, int64_t FileSize,
                                            int64_t MapSize, uint64_t Offset,
                                            bool RequiresNullTerminator, bool IsVolatileSize) {
  if (MapSize == UnknownSize && FileSize == UnknownSize) {
    sys::fs::file_status Status;
    if (const std::error_code Error = sys::fs::status(FD, Status))
      return Error;
    // A file that reports no size, as those under /proc do, may still have contents: it is read
    // to its end, as a pipe is.
    if ((Status.Type != sys::fs::FileType::Regular &&
         Status.Type != sys::fs::FileType::BlockDevice) ||
        Status.Size == 0)
      return getMemoryBufferForStream(FD, Name);
    FileSize = Status.Size;
  }

  const FilePart Part = {FD, Offset,
                         static_cast<size_t>(MapSize == UnknownSize ? FileSize : MapSize)};
  if (shouldUseMmap(Part, FileSize, RequiresNullTerminator, IsVolatileSize)) {
    std::error_code Error;
    auto Mapped = std::make_unique<MemoryBufferMMapFile>(Part, Name, RequiresNullTerminator, Error);
    if (!Error)
      return Mapped;
  }
  return readOntoHeap(Part, Name);
}

BufferOrError MemoryBuffer::getFile(const Twine& Name, int64_t FileSize,
                                    bool RequiresNullTerminator, bool IsVolatileSize) {
  int FD = -1;
  if (const std::error_code Error = sys::fs::openFileForRead(Name, FD))
    return Error;
  BufferOrError Result = getOpenFileImpl(FD, Name, FileSize, /*MapSize=*/FileSize, /*Offset=*/0,
                                         RequiresNullTerminator, IsVolatileSize);
  ::close(FD);
  return Result;
}

BufferOrError MemoryBuffer::getFileOrSTDIN(const Twine& Name, int64_t FileSize,
                                           bool RequiresNullTerminator) {
  if (Name.str() != "-")
    return getFile(Name, FileSize, RequiresNullTerminator);
  sys::ChangeStdinToBinary();
  return getMemoryBufferForStream(STDIN_FILENO, "<stdin>");
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::getNewUninitMemBuffer(size_t Size, const Twine& Name) {
  return MemoryBufferMem::create(Size, Name);
}

std::unique_ptr<MemoryBuffer> MemoryBuffer::copyToNewBuffer(StringRef Text, const Twine& Name) {
  auto Buffer = MemoryBufferMem::create(Text.size(), Name);
  if (Buffer)
    std::ranges::copy(Text, Buffer->data());
  return Buffer;
}

} // namespace vorn
