// The list of the managed statics that exist.

#include "vorn/Support/ManagedStatic.h"

#include "vorn/Support/Mutex.h"

#include <cassert>
#include <mutex>
#include <utility>

namespace vorn {
namespace {

/// The static that was created last.
const ManagedStaticBase* StaticList = nullptr;

/// Recursive, because the constructor of one static may use another.
sys::SmartMutex<false>& getManagedStaticMutex() {
  static sys::SmartMutex<false> ManagedStaticMutex;
  return ManagedStaticMutex;
}

} // namespace

void ManagedStaticBase::RegisterManagedStatic(void* (*Creator)(), void (*Deleter)(void*)) const {
  assert(Creator && Deleter);
  const std::lock_guard Guard(getManagedStaticMutex());
  if (isConstructed())
    return;

  void* const Object = Creator();
  sys::MemoryFence();
  Ptr = Object;
  DeleterFn = Deleter;
  Next = std::exchange(StaticList, this);
}

void vorn_shutdown() {
  const std::lock_guard Guard(getManagedStaticMutex());
  while (const ManagedStaticBase* Newest = StaticList) {
    assert(Newest->DeleterFn && "ManagedStatic not initialized correctly!");
    StaticList = std::exchange(Newest->Next, nullptr);
    // The pointer goes first, so that a signal handler never sees a half-destroyed object.
    void* const Object = Newest->Ptr.exchange(nullptr);
    std::exchange(Newest->DeleterFn, nullptr)(Object);
  }
}

} // namespace vorn
