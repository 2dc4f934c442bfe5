// The old generation: what a minor collection keeps without marking it again, what it must still
// find (new values stored into old series, old series that grew), what only a major collection
// frees, the frames a minor collection leaves, and the write watch of big blocks of texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "memory-fixture.h"
#include "runtime/collector-phases.h"
#include "runtime/contexts.h"
#include "runtime/fault-signals.h"
#include "runtime/gc-root.h"
#include "runtime/heap.h"
#include "runtime/node-table.h"
#include "runtime/symbols.h"

namespace qel {
namespace {

// Minor collections are what these cases look at: the torture mode, which makes every other
// collection a major one, stays off.
using Generations = FrameLayoutTest;

// A collection at a safe point, as allocation asks for one: a minor one unless the old generation
// has grown past its share.
void collect_minor() {
  ASSERT_FALSE(memory_major_due());
  collector_request();
  gc_safepoint();
}

// Garbage over whatever ids and frame space the last collection freed, so that a series it freed
// wrongly shows as another's text.
void overwrite_freed_memory() {
  for (int i = 0; i < 2000; ++i) byte_series_of("garbage garbage garbage");
}

Cell text_cell_of(const char* text) { return string_cell(byte_series_of(text)); }
Cell& cell_at(NodeId block, int i) { return series_buffer(block)->head_cell()[i]; }

NodeId old_text = 0, new_text = 0;
bool old_marked = false, new_marked = false, old_lives = false;
void note_marks() {
  old_marked = node_marked(old_text);
  new_marked = node_marked(new_text);
  old_lives = collector_is_marked(old_text);
}

// A minor collection marks what was made since the last collection, and keeps the texts that
// lived then without a mark (it reads neither their slots nor their bits again); for what asks
// (weak tables), they live.
TEST_F(Generations, OldTextsLiveWithoutAMarkAndNewOnesAreMarked) {
  GcRoot<NodeId> list(new_cell_series(4));
  old_text = byte_series_of("old");
  *series_append_fresh_slot(list.get()) = string_cell(old_text);
  ASSERT_TRUE(collect_now());
  new_text = byte_series_of("new");
  *series_append_fresh_slot(list.get()) = string_cell(new_text);
  collector_add_post_mark(note_marks);
  collect_minor();
  collector_remove_post_mark(note_marks);
  EXPECT_FALSE(old_marked);
  EXPECT_TRUE(old_lives);
  EXPECT_TRUE(new_marked);
  EXPECT_EQ(text_of(old_text), "old");
  EXPECT_EQ(text_of(new_text), "new");
}

// What a minor collection must still find: each change made after a collection to what it left,
// then a minor collection, garbage over what it freed, and the value read back.
TEST_F(Generations, AMinorCollectionKeepsWhatChangedInTheOldGeneration) {
  struct Row {
    const char* change;
    std::function<void(NodeId list)> apply;
    std::function<std::string(NodeId list)> read;
    const char* expected;
  };
  const Row rows[] = {
      {"a new text stored into an old block", [](NodeId list) { cell_at(list, 0) = text_cell_of("stored"); },
       [](NodeId list) { return text_of(cell_at(list, 0).w2); }, "stored"},
      {"an old text grown", [](NodeId list) { series_buffer_append_bytes(cell_at(list, 1).w2, "-grown-far-past-its-room", 24); },
       [](NodeId list) { return text_of(cell_at(list, 1).w2); }, "two-grown-far-past-its-room"},
      {"an old block grown by a new text",
       [](NodeId list) {
         for (int i = 0; i < 40; ++i) *series_append_fresh_slot(list) = text_cell_of("appended");
       },
       [](NodeId list) { return text_of(cell_at(list, 42).w2); }, "appended"},
      {"a new text set in an old context only an old block's word leads to",
       [](NodeId list) { *word_value_cell(cell_at(list, 2)) = text_cell_of("in context"); },
       [](NodeId list) { return text_of(word_value_cell(cell_at(list, 2))->w2); }, "in context"},
  };
  for (const Row& row : rows) {
    start_memory_afresh();
    collector_set_torture(false);
    GcRoot<NodeId> list(new_cell_series(3));
    *series_append_fresh_slot(list.get()) = text_cell_of("one");
    *series_append_fresh_slot(list.get()) = text_cell_of("two");
    NodeId context = context_make(1, false, false, 0, kObjectContext);
    *series_append_fresh_slot(list.get()) = context_add_word(symbol_intern_cstring("field"), context);
    ASSERT_TRUE(collect_now());
    row.apply(list.get());
    collect_minor();
    overwrite_freed_memory();
    EXPECT_EQ(row.read(list.get()), row.expected) << row.change;
    collect_minor();
    overwrite_freed_memory();
    EXPECT_EQ(row.read(list.get()), row.expected) << row.change;
  }
}

// A growth of an old series notes it for the next minor collection. Where the heap has no room
// for the note, the growth raises no-memory before it takes a buffer, and the series is as it
// was (the note came after the new buffer, and its refusal was error 94); with room it is noted
// and a minor collection keeps what it grew to.
TEST_F(Generations, AGrowthTheHeapHasNoRoomToNoteRaisesNoMemoryAndChangesNothing) {
  GcRoot<NodeId> text(byte_series_of("old"));
  ASSERT_TRUE(collect_now());
  SeriesBuffer* before = series_buffer(text.get());
  const std::string grown = "-grown-far-past-its-room";
  const auto grow = [&] { series_buffer_append_bytes(text.get(), grown.c_str(), static_cast<int64_t>(grown.size())); };
  heap_refuse_requests(true);
  const bool refused = raises_no_memory(grow);
  heap_refuse_requests(false);
  EXPECT_TRUE(refused);
  EXPECT_EQ(series_buffer(text.get()), before);
  EXPECT_EQ(text_of(text.get()), "old");
  ASSERT_TRUE(collect_now());  // the refusal's: a major one
  grow();
  collect_minor();
  overwrite_freed_memory();
  EXPECT_EQ(text_of(text.get()), "old" + grown);
}

// An old text that died stays until a major collection finds it: a minor one keeps the old
// generation whole; recycle's collection frees it.
TEST_F(Generations, OldGarbageWaitsForAMajorCollection) {
  GcRoot<NodeId> list(new_cell_series(1));
  NodeId text = byte_series_of("dropped later");
  *series_append_fresh_slot(list.get()) = string_cell(text);
  ASSERT_TRUE(collect_now());
  cell_at(list.get(), 0) = make_cell(Type::none);
  collect_minor();
  EXPECT_TRUE(node_is_in_use(text));
  ASSERT_TRUE(collect_now());
  EXPECT_FALSE(node_is_in_use(text));
}

// Frames where a minor collection found a few survivors among new garbage do not pile up. The
// collections allocation asks for come as it starts a frame, so the survivors (what a loop holds
// at that moment) are mostly all that frame holds: moved into the room of an earlier frame, they
// leave it free. (Left in place they would keep it, and each collection would take one more.)
TEST_F(Generations, FramesOfNewGarbageWithAFewSurvivorsAreNotKept) {
  GcRoot<NodeId> live(new_cell_series(16000));  // 16 MB that stays: collections come as frames start
  for (int i = 0; i < 16000; ++i) *series_append_fresh_slot(live.get()) = string_cell(new_byte_series(1000));
  ASSERT_TRUE(collect_now());
  GcRoot<NodeId> in_flight(0);
  uint64_t os_total_after_warm_up = 0;
  for (int i = 0; i < 100000; ++i) {
    new_byte_series(1000);
    in_flight.set(byte_series_of("what the loop holds"));
    gc_safepoint();
    if (i == 20000) os_total_after_warm_up = memory.os_total;
  }
  EXPECT_LE(memory.os_total, os_total_after_warm_up + kMaxFrameSize);  // a frame in the pool or out
  EXPECT_EQ(text_of(in_flight.get()), "what the loop holds");
}

// The protection of the pages at `address`, as /proc/self/maps gives it ("rw-p", "r--p").
std::string protection_at(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    uintptr_t start = 0, end = 0;
    char protection[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, protection) == 3 && at >= start && at < end)
      return protection;
  }
  return "";
}

// A big block of texts is read-only from the collection that found it so, and a minor
// collection does not scan it again: a write makes it writable (the fault handler's first
// question) and the write takes effect; the new text it stored, and an old text that grew while
// the block was watched, live through the next minor collections. The fault leaves errno as it
// was.
TEST_F(Generations, ABigBlockOfTextsIsWatchedForWrites) {
  install_fault_handlers();
  constexpr int kTexts = 200000;  // 3.2 MB of cells: a big series
  GcRoot<NodeId> block(new_cell_series(kTexts));
  for (int i = 0; i < kTexts; ++i) *series_append_fresh_slot(block.get()) = text_cell_of(i % 2 ? "odd" : "even");
  ASSERT_TRUE(series_buffer(block.get())->flags & kSeriesBig);
  ASSERT_TRUE(collect_now());
  EXPECT_EQ(protection_at(series_buffer(block.get())), "r--p");
  collect_minor();
  EXPECT_EQ(protection_at(series_buffer(block.get())), "r--p");
  const std::string grown = "odd and grown past the room it had";
  series_buffer_append_bytes(cell_at(block.get(), 3).w2, grown.c_str() + 3, 31);  // the block unchanged
  collect_minor();
  overwrite_freed_memory();
  EXPECT_EQ(text_of(cell_at(block.get(), 3).w2), grown);
  const Cell stored = text_cell_of("stored");
  errno = EINTR;  // what the interrupted code may be about to read
  cell_at(block.get(), 5) = stored;
  EXPECT_EQ(errno, EINTR);
  EXPECT_EQ(protection_at(series_buffer(block.get())), "rw-p");
  collect_minor();
  overwrite_freed_memory();
  EXPECT_EQ(text_of(cell_at(block.get(), 5).w2), "stored");
  EXPECT_EQ(text_of(cell_at(block.get(), kTexts - 1).w2), "odd");
  EXPECT_EQ(protection_at(series_buffer(block.get())), "r--p");  // watched again
}

// A big block that refers to anything but texts (a block here) is never watched: what it refers
// to may change without a write to it.
TEST_F(Generations, ABigBlockOfBlocksIsNotWatched) {
  install_fault_handlers();
  GcRoot<NodeId> block(new_cell_series(200000));
  for (int i = 0; i < 200000; ++i) *series_append_fresh_slot(block.get()) = text_cell_of("text");
  cell_at(block.get(), 0) = block_cell(new_cell_series(1));
  ASSERT_TRUE(collect_now());
  EXPECT_EQ(protection_at(series_buffer(block.get())), "rw-p");
  *series_append_fresh_slot(cell_at(block.get(), 0).w2) = text_cell_of("inner");
  collect_minor();
  overwrite_freed_memory();
  EXPECT_EQ(text_of(series_buffer(cell_at(block.get(), 0).w2)->head_cell()->w2), "inner");
}

}  // namespace
}  // namespace qel
