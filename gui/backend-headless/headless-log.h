// headless-log.h: the headless back end's record of what the engine asked of it: one block per
// routine call, its word and its arguments summarised, appended to headless/log.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "runtime/cell.h"

namespace qel {

// The face a view handle stands for; none when no view has that id.
using FaceOfView = std::function<Cell(uint32_t view)>;

// The summary of a value: a face its type word (type/extra when `extra` is a word); a handle
// its face's summary (none for the null handle, `screen` for a monitor); a font!, para! or
// scroller! object the word font, para or scroller; a block its values' summaries; an image its
// size; anything else the value itself.
Cell log_summary(const Cell& value, const FaceOfView& face_of);

// The record of a call: [word summaries...]; update-view adds each face's change bits after
// its summary ([update-view text 8], [update-view [window 16384]]).
Cell log_record(std::string_view routine, std::span<const Cell> arguments, const FaceOfView& face_of);

}  // namespace qel
