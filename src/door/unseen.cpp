// A kit for work nobody watches: a link that carries everything away and never brings a key, on a clock
// that moves only when someone sleeps.
#include <utility>

#include "door/door.h"
#include "door/kit.h"
#include "door/link.h"

namespace door {
namespace {

class NowhereLink final : public Link {
 public:
  explicit NowhereLink(VirtualClock& clock) : clock_(clock) {}
  void send(const char*, size_t) override {}
  // No key ever comes: a wait passes its time (a wait without a limit, a second at a time).
  int receive(char*, size_t, int timeout_ms) override {
    clock_.sleep_ms(timeout_ms < 0 ? 1000 : timeout_ms);
    return 0;
  }

 private:
  VirtualClock& clock_;
};

// Puts the kit back as it stood, however the work ended.
class KitSwap {
 public:
  KitSwap(Link* link, Clock* clock) : saved_(std::move(kit())) { kit_attach(link, clock); }
  ~KitSwap() { kit() = std::move(saved_); }
  KitSwap(const KitSwap&) = delete;
  KitSwap& operator=(const KitSwap&) = delete;

 private:
  Kit saved_;
};

}  // namespace
}  // namespace door

void od_run_unseen(const std::function<void()>& work) {
  bool planned = door::kit().unseen_frames_planned;
  door::VirtualClock clock;
  door::NowhereLink link(clock);
  door::KitSwap swap(&link, &clock);
  door::kit().unseen = !planned;
  door::kit().unseen_frames_planned = planned;
  work();
}
