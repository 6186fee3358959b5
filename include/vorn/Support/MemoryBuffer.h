// The whole contents of one input, read from a file or from standard input.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Support/ErrorOr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

/// A read-only text with the name that diagnostics print for it. A NUL follows the text unless its
/// reader said that none is needed, so a lexer can stop at it without comparing pointers.
class MemoryBuffer {
public:
  enum BufferKind { HeapBuffer, MappedFile };

  /// The file size that makes the readers ask the system.
  static constexpr int64_t UnknownSize = -1;

  /// Reads a file. A large one is mapped unless `IsVolatileSize` says that it may shrink while the
  /// buffer lives; a pipe or a device is read to its end.
  static ErrorOr<std::unique_ptr<MemoryBuffer>> getFile(const Twine& Name,
                                                        int64_t FileSize = UnknownSize,
                                                        bool RequiresNullTerminator = true,
                                                        bool IsVolatileSize = false);

  /// As `getFile`, except that the name "-" reads standard input into a buffer named "<stdin>".
  static ErrorOr<std::unique_ptr<MemoryBuffer>> getFileOrSTDIN(const Twine& Name,
                                                               int64_t FileSize = UnknownSize,
                                                               bool RequiresNullTerminator = true);

  /// Reads the `MapSize` bytes from `Offset` on of a file that is open, and leaves it open. An
  /// unknown `MapSize` stands for the size of the file.
  static ErrorOr<std::unique_ptr<MemoryBuffer>> getOpenFileImpl(int FD, const Twine& Name,
                                                                int64_t FileSize, int64_t MapSize,
                                                                uint64_t Offset,
                                                                bool RequiresNullTerminator,
                                                                bool IsVolatileSize);

  /// A buffer of `Size` uninitialised bytes; null when there is no memory for it.
  static std::unique_ptr<MemoryBuffer> getNewUninitMemBuffer(size_t Size, const Twine& Name);

  /// A buffer holding a copy of `Text`; null when there is no memory for it.
  static std::unique_ptr<MemoryBuffer> copyToNewBuffer(StringRef Text, const Twine& Name);

  MemoryBuffer(const MemoryBuffer&) = delete;
  MemoryBuffer& operator=(const MemoryBuffer&) = delete;
  virtual ~MemoryBuffer() = default;

  const char* getTextStart() const { return TextStart; }
  const char* getTextEnd() const { return TextEnd; }
  size_t getTextSize() const { return TextEnd - TextStart; }
  StringRef getContents() const { return StringRef(TextStart, getTextSize()); }

  const char* getBufferIdentifier() const { return Identifier.c_str(); }
  virtual BufferKind getBufferKind() const = 0;

protected:
  explicit MemoryBuffer(const Twine& Name) : Identifier(Name.str()) {}

  /// Tells where the derived class keeps the text.
  void init(const char* Start, const char* End, bool RequiresNullTerminator);

private:
  const char* TextStart = nullptr;
  const char* TextEnd = nullptr;
  std::string Identifier;
};

} // namespace vorn
