// The two last-resort exits: an error that cannot be handled where it arises, and a broken
// internal invariant.

#pragma once

namespace vorn {

class Twine;

using FatalErrorHandler = void (*)(const Twine& Reason, void* UserData);

/// Makes `report_fatal_error` hand the reason to `Handler` instead of writing it; null undoes that.
/// The run ends all the same.
void setFatalErrorHandler(FatalErrorHandler Handler, void* UserData = nullptr);

/// Writes "VORN ERROR: " and the reason to standard error, deletes the unfinished output files and
/// exits with status 1. No crash report is printed, whatever `WantCrashReport` says.
[[noreturn]] void report_fatal_error(const char* Reason, bool WantCrashReport = false);
[[noreturn]] void report_fatal_error(const Twine& Reason, bool WantCrashReport = false);

/// Reports that control reached a point that it never should, and aborts. `Message` and `File` may
/// be null. Call it through `vorn_unreachable`.
[[noreturn]] void vorn_unreachable_internal(const char* Message, const char* File, unsigned Line);

} // namespace vorn

/// Marks a point that no input can reach.
#define vorn_unreachable(Message) ::vorn::vorn_unreachable_internal(Message, __FILE__, __LINE__)
