// The chain of exit actions run at every end of the program, most recently linked first.
// A component links its action at the head and keeps the head it replaced; when its action
// runs, or when it unlinks, it puts that head back, and the chain goes on from there.
#pragma once

#include <functional>

namespace molvek {

using ExitAction = std::function<void()>;

class ExitChain {
 public:
  const ExitAction& Head() const { return head_; }
  void SetHead(ExitAction action) { head_ = std::move(action); }

  // Runs the actions until the chain is empty. Each action is taken off the head before it
  // runs, so an action that does not put a head back ends the chain.
  void RunAll() {
    while (head_) {
      ExitAction action = std::move(head_);
      head_ = nullptr;
      action();
    }
  }

 private:
  ExitAction head_;
};

}  // namespace molvek
