// sort-request.cpp: reading and checking the refinements of sort.
#include "datatypes/series/sort-request.h"

#include <algorithm>
#include <array>

#include "datatypes/scalars/none.h"
#include "datatypes/series/series.h"
#include "runtime/action-lookup.h"
#include "runtime/callback-bits.h"
#include "runtime/error-raise.h"
#include "runtime/runtime-symbols.h"
#include "runtime/series.h"
#include "runtime/services.h"

namespace qel {

// Checks the refinements in a fixed order, /part, /skip, /all and then /compare, so with several
// bad refinements the first one in that order is the one reported.
SortRequest sort_request(Cell& series, bool case_, Cell* skip, Cell* compare, Cell* part, bool all, bool reverse,
                         bool stable) {
  // The count starts as the units from the index, the record size as 1 and the offset as 0, with
  // the comparison code chosen by /case and no function yet.
  SortRequest request{series_length_after(series), 1, 0, case_ ? kCompareSortCase : kCompareSort, all, reverse,
                      stable, nullptr};
  if (part) {
    // A negative count selects the units before the index, so the index moves back to the start of
    // the range. For example, index 5 with /part -3 gives start 2 and count 3.
    const SeriesRange range = series_part_range(series, *part);
    series_set_index(series, range.start);
    request.count = range.count;
  }
  // An empty range returns before /skip and /compare are read, so bad values there raise nothing.
  if (request.count == 0) return request;  // nothing to sort: the rest goes unchecked
  if (skip) {
    if (cell_type(*skip) != Type::integer) raise_invalid_refine_arg(ref_skip, *skip);
    request.size = payload_i32(*skip, 2);
    // The size must divide the count: a count of 6 with /skip 4 raises, while /skip 3 makes 2
    // records.
    if (request.size < 1 || request.size > request.count || request.count % request.size != 0)
      raise_invalid_refine_arg(ref_skip, *skip);
  }
  if (all && !skip) raise_error(error_id("script", "bad-refines"));
  if (compare && cell_type(*compare) == Type::integer) {
    // An integer /compare gives a unit inside each record, so it needs /skip and cannot be used
    // with /all. For example, /skip 3 /compare 2 gives offset 1.
    if (all || !skip) raise_error(error_id("script", "bad-refines"));
    int64_t i = payload_i32(*compare, 2);
    if (i < 1 || i > request.size) raise_error(error_id("script", "out-of-range"), *compare);
    request.offset = i - 1;
  } else if (compare && cell_type(*compare) != Type::function) {
    raise_invalid_refine_arg(ref_compare, *compare);
  } else {
    // This branch is also taken when /compare is absent, which leaves the function null.
    request.function = compare;
  }
  return request;
}

int64_t sort_records(const Cell& series, const SortRequest& request) {
  // The owner's handler may have shrunk the series, so the count is capped by what it still holds.
  // For example, count 6, size 2 and only 3 units held gives 1 record.
  int64_t held = series_total_length(series) - series_clamped_index(series);
  return std::min(request.count, held) / request.size;
}

Cell* sort_series(Cell& series, const SortRequest& request, SortRange by_function, SortRange in_place) {
  if (request.count == 0) return &series;
  // The announced place uses the requested count, but the done place uses the records that were
  // actually sorted, which can be fewer.
  notified_change(series, SeriesChange::sort, kNoneCell, {series_clamped_index(series), request.count}, [&](bool) {
    int64_t start = series_clamped_index(series);
    int64_t records = sort_records(series, request);
    (request.function ? by_function : in_place)(series, start, records, request);
    return ChangePlace{start, records * request.size};
  });
  return &series;
}

Cell sort_range_copy(const Cell& series, int64_t start, int64_t records, const SortRequest& request) {
  // A copy of the cell moves the index without changing the caller's value, and the count is
  // passed as an integer! /part.
  Cell range = series;
  series_set_index(range, start);
  const Cell count = make_cell(Type::integer, 0, static_cast<uint32_t>(records * request.size));
  Cell copy;
  series_copy_into(range, &count, copy);
  return copy;
}

void sort_record_refill(NodeId record, const Cell& source, int64_t first, int64_t units) {
  const uint32_t unit = series_buffer_of(source)->unit();
  const auto bytes = static_cast<uint32_t>(units * unit);
  SeriesBuffer* buffer = series_buffer(record);
  buffer->flags = (buffer->flags & ~kSeriesUnitMask) | unit;  // a text is only ever widened
  // Reset to empty first, so only the space from the head decides whether the buffer must grow.
  // grow_series may move the buffer, which is why the pointer is taken again.
  buffer->tail = buffer->head;
  if (buffer->capacity - buffer->head < bytes) buffer = grow_series(record, bytes);
  std::memcpy(buffer->head_address(), series_unit_address(source, first), bytes);
  buffer->tail = buffer->head + bytes;
}

int32_t sort_function_answer(const Cell& answer) {
  switch (cell_type(answer)) {
    case Type::logic: return answer.w1 ? 1 : -1;
    case Type::integer: return payload_i32(answer, 2);
    case Type::float_: {
      double x = payload_f64(answer);
      // NaN fails both tests and answers 0.
      return x > 0.0 ? 1 : x < 0.0 ? -1 : 0;
    }
    case Type::none: return -1;
    default: return 1;
  }
}

int32_t sort_call_function(const Cell& function, const Cell& x, const Cell& y, bool reverse) {
  // The second element goes first unless /reverse is set.
  std::array<Cell, 2> args = reverse ? std::array{x, y} : std::array{y, x};
  return sort_function_answer(services().eval_function_body(function, args, kSortCallback));
}

}  // namespace qel
