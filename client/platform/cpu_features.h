// What the processor offers beyond the x86-64 baseline, for code that
// chooses a wider path at run time. False on other processors.
#pragma once

namespace zuv {

bool cpuHasAvx2();

}  // namespace zuv
