// Huge pages for the client's large buffers.
//
// A message is held whole in memory on its way through the store, the
// parser and the decoders, so a 50 MB attachment touches several hundred
// megabytes of fresh pages. Where the system hands out transparent huge
// pages only on request ("madvise" mode), glibc's allocator asks for them
// only when its hugetlb tunable is set, and tunables are read only when a
// program starts. Measured on zuv save of a 68 MB message: 1.5 s without,
// 0.3 s with (page faults dominated).
#pragma once

namespace zuv {

// Restarts the running program once (same process, same arguments) with
// GLIBC_TUNABLES extended by glibc.malloc.hugetlb=1 when the system's
// transparent huge pages are in "madvise" mode and the tunable is not set
// yet. Returns (doing nothing) when no restart is needed or it fails.
void RestartWithHugePages(char** argv);

}  // namespace zuv
