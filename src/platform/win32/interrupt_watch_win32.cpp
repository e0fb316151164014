#include "interrupt_watch.h"

namespace korvane::platform {

// The console's control handler runs on a thread of its own and reaches the one replacement of
// a run on one thread; runs stay on one thread here.
struct InterruptWatch::Saved {};

bool InterruptWatch::Supported() {
  return false;
}

InterruptWatch::InterruptWatch() = default;

InterruptWatch::~InterruptWatch() = default;

bool InterruptWatch::Interrupted() const {
  return false;
}

void InterruptWatch::EndIfInterrupted() {}

}  // namespace korvane::platform
