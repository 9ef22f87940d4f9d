#include "platform/cpu_features.h"

namespace zuv {

bool cpuHasAvx2() {
#if defined(__x86_64__)
  // Asked once, on first use (after the start-up code has filled in what
  // the processor reports).
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
  return have;
#else
  return false;
#endif
}

}  // namespace zuv
