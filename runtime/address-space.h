// address-space.h: how much address space a reservation made ahead of use may take. Without a
// limit on the process's address space (ulimit -v) a reservation takes what it wants; under one
// it takes at most a share of the limit, so that what start-up and growing series set aside
// leaves the rest of the limit to the program's data.
#pragma once

#include <cstdint>
#include <optional>

namespace qel {

// The soft limit on the process's address space in bytes; none when there is none.
std::optional<uint64_t> address_space_limit();

// `wanted` bytes, or under a limit at most limit / divisor, in whole pages.
uint64_t address_space_share(uint64_t wanted, uint64_t divisor);

// Under a limit, malloc keeps to one arena: another thread's arena reserves 64 MB of its own,
// and where the limit refuses that, each of the thread's later allocations asks for it again
// (thousands of refused mappings made a start take seconds). Called before any thread starts.
void fit_malloc_to_address_limit();

// Start-up cannot go on without this reservation: one line on standard error says what could
// not be reserved and how much, then the process ends with runtime error 94 (out of memory).
[[noreturn]] void quit_unreserved(const char* what, uint64_t bytes);

}  // namespace qel
