// torture-space.h: address space for the torture mode's frames, and the quarantine of the ranges
// its moves and releases leave behind: inaccessible for some collections, so that a pointer kept
// into a frame across a safe point faults, then given back to the system.
//
// Every torture collection moves every frame, so ranges kept out of use for good would spend any
// reservation in a long script and, under a limit on the address space, soon pass it. A
// quarantine of a fixed number of collections keeps what is held to that many times the frames'
// size.
#pragma once

#include <cstdint>

namespace qel {

// A released range stays inaccessible until this many collections have ended since (the one that
// released it counted): a pointer kept across several safe points still faults, and what is held
// stays a small multiple of the frames.
inline constexpr uint32_t kQuarantineCollections = 16;

// Inaccessible address space of `size` bytes on a huge-page boundary, for frames to be made or
// moved into. Where the system refuses it, the quarantine gives its ranges back early and the
// request is made again; raises no-memory when it is still refused (inside a collection, where
// frames are half moved, that ends the process with runtime error 94).
uint8_t* torture_space_take(uint64_t size);

// A frame's range, released: its contents are dropped and it stays inaccessible for the
// quarantine (given back at once where the list of ranges cannot grow).
void torture_space_quarantine(uint8_t* start, uint64_t size);

// A collection ended: the ranges that have stayed their collections are given back.
void torture_space_age();

// Gives every quarantined range back (when address space runs short, and at exit).
void torture_space_release_all();

// The bytes of address space quarantined now.
uint64_t torture_space_quarantined();

}  // namespace qel
