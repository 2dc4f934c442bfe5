// address-space.cpp: the limit read from the OS, the share of it, and the start-up refusal.
#include "runtime/address-space.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "runtime/memory-pages.h"
#include "runtime/os.h"
#include "runtime/quit.h"

namespace qel {

std::optional<uint64_t> address_space_limit() {
  rlimit limit{};
  // A failed getrlimit and an unlimited soft limit both count as no limit, so reservations take
  // what they want.
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<uint64_t>(limit.rlim_cur);
}

uint64_t address_space_share(uint64_t wanted, uint64_t divisor) {
  std::optional<uint64_t> limit = address_space_limit();
  if (!limit) return wanted;
  // The limit's share is rounded down to a page boundary by the mask. For example, a 4 GB limit
  // with divisor 4 caps the reservation at 1 GB.
  return std::min(wanted, *limit / divisor & ~uint64_t{kPageSize - 1});
}

void fit_malloc_to_address_limit() {
  if (address_space_limit()) mallopt(M_ARENA_MAX, 1);
}

void quit_unreserved(const char* what, uint64_t bytes) {
  constexpr uint64_t kMegabyte = uint64_t{1} << 20;
  // Rounds up to whole megabytes, so even one byte reports 1 MB.
  write_standard_error("*** cannot reserve " + std::to_string((bytes + kMegabyte - 1) / kMegabyte) +
                       " MB of address space for " + what + "\n");
  quit_with_runtime_error(kErrorOutOfMemory, 0);
}

}  // namespace qel
