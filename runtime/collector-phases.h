// collector-phases.h: the collector's own steps, shared between its files (not for other
// subsystems: they use runtime/collector.h).
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/series-buffer.h"

namespace qel {

// The mark bits, one per node id, beside the buffers rather than in their headers: marking a
// buffer does not touch it, and nothing needs clearing in the frames afterwards. Invariant:
// outside a collection every bit is clear.
extern uint64_t* mark_bits;
inline bool node_marked(NodeId node) { return (mark_bits[node / 64] >> (node % 64)) & 1; }

// The old generation: one bit per node id for the series that lived at the end of the last
// collection and whose buffers have not moved since (a growth clears its node's bit). A minor
// collection keeps every old series without marking its buffers where a text, binary, bitset or
// vector value refers to them, and compacts only what was bumped into each frame since (from the
// frame's old_end on); it still marks every block, context and table it reaches, old or not, for
// what they may have come to hold. A major collection clears the bits first and marks everything.
extern uint64_t* old_bits;
extern size_t old_word_count;
inline bool node_old(NodeId node) { return node / 64 < old_word_count && ((old_bits[node / 64] >> (node % 64)) & 1); }

// Forgets the old generation, and the mark stack's and the moved nodes' room beyond the least (a
// fresh heap). Sizes the bits for every id made so far (within the room made for them) and sets
// the frames' mark counts to 0 (before marking); a major collection also forgets the old generation
// and takes every frame's buffers as new. After marking, counts the old series among the marked
// ones, so that the mark bits tell every series that lives.
void mark_bits_reset();
void mark_bits_prepare(bool major);
void mark_bits_count_old_as_marked();
// Makes everything that lives the old generation and clears the mark bits (at the cycle's end).
void mark_bits_promote();

// Marks what the nodes pushed by the marking primitives hold, until none is left.
void mark_stack_drain();
// In a minor collection, marks the old series that grew since the last one (after the roots).
void mark_moved_nodes();

// The write watch of big blocks of texts (collector-watch.cpp): whether the block is watched
// (unchanged since the collection that found it so); a block the drain found holding texts only,
// to be watched when the collection ends; the end of the collection.
bool block_watched(const SeriesBuffer* buffer);
void watch_candidate(SeriesBuffer* buffer);
void watch_candidates();

// Slides the live buffers of every series frame, from its old_end on, down (first into the room
// of an earlier frame), or leaves them in place where few bytes died, and releases emptied
// frames. A frame where nothing died is not walked, nor one where nothing marked lies past its
// old_end. Dead buffers' nodes are not freed here: node_free_unmarked frees every dead node at
// once from the mark bits.
void compact_frames();

// The torture mode's compaction: every frame's pages moved to fresh addresses (every buffer
// moves, the old ranges fault), then compacted.
void evacuate_frames();

}  // namespace qel
