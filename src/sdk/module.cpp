#include "sdk/module.h"

PlayerList& PlayerList::operator=(PlayerList&& other) noexcept {
  if (this != &other) {
    Clear();
    head_ = other.head_;
    other.head_ = nullptr;
  }
  return *this;
}

// Freed one by one: a long list must not unwind through recursion.
void PlayerList::Clear() {
  while (head_) {
    PlayerListNode* next = head_->next;
    delete head_;
    head_ = next;
  }
}

Module& igm() {
  static Module module;
  return module;
}
