#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace vc_testkit {

// Sets this process's file-creation mask for the life of the object, and so the
// mask of every program it starts meanwhile; the previous mask comes back after.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) noexcept : previous_(::umask(mask)) {}
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

}  // namespace vc_testkit
