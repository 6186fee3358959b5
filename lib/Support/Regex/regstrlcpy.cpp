// The bounded copy of a NUL-terminated text.

#include "Engine.h"

#include "vorn/ADT/StringRef.h"

namespace vorn {

size_t vorn_strlcpy(char* Destination, const char* Source, size_t Size) {
  const StringRef Text = Source;
  if (Size != 0)
    Destination[Text.copy(Destination, Size - 1)] = '\0';
  return Text.size();
}

} // namespace vorn
