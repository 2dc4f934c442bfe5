// conditional-natives.h: the conditionals: if, unless, either, any, all, switch and case.
//
// Truth: none! and logic! false are false, every other value true. either and case test their
// condition as condition-true? does (an unset! one raises script no-return); if, unless, all and
// any take an unset! value as true.
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

struct Code;

Status native_if(const int32_t* refinements);
Status native_unless(const int32_t* refinements);
Status native_either(const int32_t* refinements);
Status native_any(const int32_t* refinements);
Status native_all(const int32_t* refinements);
Status native_switch(const int32_t* refinements);
Status native_case(const int32_t* refinements);

// if, unless or either by its native slot (kIfSlot, kUnlessSlot, kEitherSlot), its arguments in
// the current frame: what its entry does.
Status run_conditional(uint32_t slot);

// Where the expressions of an any or all block are taken up: before the next one, with an
// expression's own frame open and nothing evaluated in it yet, or with its value pushed there.
enum class AnyAllPoint : uint8_t { next, begun, valued };

// The expressions of an any (`stop_when` true) or all block (false) from the code's index on, as
// those natives evaluate them: each under a frame of its own (eval_range), its value pushed at
// `mark`, until one's truth is `stop_when`; then the native's answer in its frame's result cell.
// `so_far` is the value of the expression before the code's index (none before the first): the
// answer of an all whose block ends there. Compiled code hands its run of such a block over here.
Status continue_any_all(Code& code, bool stop_when, Cell* mark, AnyAllPoint point, const Cell& so_far);

}  // namespace qel
