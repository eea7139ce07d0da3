/// @file observer_ptr.h A pointer that reads as null once its object is gone.
#pragma once

#include <memory>

namespace Rml {

template <typename T>
class EnableObserverPtr;

/// Observes an object that derives from EnableObserverPtr<T>; get() gives
/// null after the object was destroyed.
template <typename T>
class ObserverPtr {
 public:
  ObserverPtr() = default;
  T* get() const { return block_ ? *block_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { block_.reset(); }
  bool operator==(const ObserverPtr& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  friend class EnableObserverPtr<T>;
  explicit ObserverPtr(std::shared_ptr<T*> block) : block_(std::move(block)) {}
  std::shared_ptr<T*> block_;
};

template <typename T>
class EnableObserverPtr {
 public:
  ObserverPtr<T> GetObserverPtr() {
    if (!block_) block_ = std::make_shared<T*>(static_cast<T*>(this));
    return ObserverPtr<T>(block_);
  }

 protected:
  EnableObserverPtr() = default;
  EnableObserverPtr(const EnableObserverPtr&) {}
  EnableObserverPtr& operator=(const EnableObserverPtr&) { return *this; }
  ~EnableObserverPtr() {
    if (block_) *block_ = nullptr;
  }

 private:
  std::shared_ptr<T*> block_;
};

}  // namespace Rml
