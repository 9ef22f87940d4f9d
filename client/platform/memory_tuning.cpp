#include "platform/memory_tuning.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace zuv {

namespace {

constexpr const char* kHugePageTunable = "glibc.malloc.hugetlb=";

bool hugePagesOnRequest() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

}  // namespace

void RestartWithHugePages(char** argv) {
  const char* current = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = current ? current : "";
  // The tunable already set (by the user, or by the restart itself) ends
  // the matter, so the program restarts at most once.
  if (tunables.find(kHugePageTunable) != std::string::npos || !hugePagesOnRequest()) return;
  const std::string extended = (tunables.empty() ? "" : tunables + ":") + kHugePageTunable + "1";
  if (setenv("GLIBC_TUNABLES", extended.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the restart failed; run on as we are.
  if (current)
    setenv("GLIBC_TUNABLES", current, 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace zuv
