// Global objects that are created on first use and destroyed at a known time.

#pragma once

#include <atomic>
#include <memory>

namespace vorn {

/// Destroys every managed static, newest first. One that is used afterwards is created afresh.
void vorn_shutdown();

/// The part of `ManagedStatic` that does not depend on the object's type. It needs no dynamic
/// initialisation, so it is usable from any static constructor.
class ManagedStaticBase {
public:
  /// Tells whether the object exists, without creating it. Safe in a signal handler.
  bool isConstructed() const { return Ptr.load(std::memory_order_acquire) != nullptr; }

protected:
  /// Creates the object, unless another thread just has, and queues it for `vorn_shutdown`.
  void RegisterManagedStatic(void* (*Creator)(), void (*Deleter)(void*)) const;

  mutable std::atomic<void*> Ptr = nullptr;

private:
  friend void vorn_shutdown();

  mutable void (*DeleterFn)(void*) = nullptr;
  mutable const ManagedStaticBase* Next = nullptr; ///< The static created just before this one.
};

/// A default-constructed `T` that comes into being when it is first dereferenced.
template <class T>
class ManagedStatic : public ManagedStaticBase {
public:
  T& operator*() const {
    if (!isConstructed())
      RegisterManagedStatic(object_creator, object_deleter);
    return *static_cast<T*>(Ptr.load(std::memory_order_acquire));
  }

  T* operator->() const { return &**this; }

private:
  static void* object_creator() { return std::make_unique<T>().release(); }
  static void object_deleter(void* Object) { std::default_delete<T>()(static_cast<T*>(Object)); }
};

} // namespace vorn
