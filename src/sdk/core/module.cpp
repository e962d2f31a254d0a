/*
 * Holds the one shared module state, built on the first igm() call, and the ownership moves of
 * player lists and descriptors.
 */
#include "sdk/core/module.h"

#include <unistd.h>

PlayerList& PlayerList::operator=(PlayerList&& other) noexcept {
  // A self-move would otherwise free the nodes it should keep.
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

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 here, a repeated reset closes nothing.
  fd_ = -1;
}
