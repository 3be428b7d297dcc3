// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes the file permission bits bind the calling thread even when it runs as root (as CI does):
// drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the thread's effective capabilities and
// raises them again at the end of the scope. The files stay the thread's own, so an owner's bits
// apply to it exactly as to a user who saves into their own folder. The kernel keeps these
// capabilities per thread; the raw system calls touch only this one.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexalon {

class PermissionBitsApply {
 public:
  PermissionBitsApply() {
    if (!Get(saved_)) return;
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) lowered[i] = saved_[i];
    lowered[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
    active_ = Set(lowered);
  }
  ~PermissionBitsApply() {
    if (active_) Set(saved_);
  }
  PermissionBitsApply(const PermissionBitsApply&) = delete;
  PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

  // False when the capabilities could not be read or lowered (the caller skips).
  bool Active() const { return active_; }

 private:
  static constexpr __u32 Bit(int capability) { return __u32(1) << capability; }
  static bool Get(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool Set(const __user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
  bool active_ = false;
};

}  // namespace vexalon
