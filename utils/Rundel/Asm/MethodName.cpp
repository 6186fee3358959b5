// Checks the names of the consumer's methods that the output calls.

#include "Asm/MethodName.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"

#include <optional>
#include <string>

namespace vorn {

void checkMethodName(StringRef Name, const Record* Owner, StringRef Field) {
  // Most names are the one checked just before, which is not checked again.
  thread_local std::optional<std::string> LastAccepted;
  if (LastAccepted && Name == *LastAccepted)
    return;
  const StringRef Head = Name.substr(0, Name.find('<'));
  const bool HasArguments = Head.size() != Name.size();
  if (!isCppIdentifier(Head) || (HasArguments && !Name.ends_with(">")))
    PrintFatalError(Owner, Twine(Field) + " '" + Name + "' is not a valid C++ identifier");
  LastAccepted = Name.str();
}

} // namespace vorn
