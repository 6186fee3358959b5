// The "Stack dump:" of a crash report, which tells in the program's own terms what it was doing.

#pragma once

namespace vorn {

class raw_ostream;

/// Has a crash print the live entries to standard error, oldest first.
void EnablePrettyStackTrace();

class PrettyStackTraceEntry;

/// The newest entry of the calling thread, or null.
const PrettyStackTraceEntry* currentPrettyStackTrace();

/// Makes the report of the calling thread, for as long as the object lives, go on from the entries
/// of another thread, which must outlive it. The calling thread must have no entries of its own.
class PrettyStackTraceContinuation {
public:
  explicit PrettyStackTraceContinuation(const PrettyStackTraceEntry* Entries);
  PrettyStackTraceContinuation(const PrettyStackTraceContinuation&) = delete;
  PrettyStackTraceContinuation& operator=(const PrettyStackTraceContinuation&) = delete;
  ~PrettyStackTraceContinuation();

private:
  const PrettyStackTraceEntry* Entries;
};

/// One line of the dump, for as long as the object lives. Entries belong on the call stack: they
/// must be destroyed in the reverse order of their construction.
class PrettyStackTraceEntry {
public:
  PrettyStackTraceEntry();
  PrettyStackTraceEntry(const PrettyStackTraceEntry&) = delete;
  PrettyStackTraceEntry& operator=(const PrettyStackTraceEntry&) = delete;
  virtual ~PrettyStackTraceEntry();

  /// Writes the line, with its line break. Runs inside a signal handler.
  virtual void print(raw_ostream& OS) const = 0;

  const PrettyStackTraceEntry* getOlderEntry() const { return Older; }

private:
  const PrettyStackTraceEntry* Older;
};

/// The entry that shows the program's arguments.
class PrettyStackTraceProgram : public PrettyStackTraceEntry {
public:
  PrettyStackTraceProgram(int Argc, const char* const* Argv) : Argc(Argc), Argv(Argv) {}

  void print(raw_ostream& OS) const override;

private:
  int Argc;
  const char* const* Argv;
};

} // namespace vorn
