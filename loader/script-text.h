// script-text.h: a script's bytes as the lexer reads its code, so that a script loads alike
// whichever way it is read (do, load, #include): from a file or a url, with CR LF or LF line ends,
// with or without an interpreter line, and its syntax errors name the file's own lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "runtime/text/string-unit.h"

namespace qel {

// Where the interpreter line of an executable script ends (its LF, or the end), in units from
// the text's start, or 0 when there is none: a first line of "#!" and a path ("#!/usr/bin/qel",
// "#! /usr/bin/env qel"). Text such as "#!a" is an issue!, data that save may have written, and
// stays. The one rule that do, load of a file and load of text or binary follow.
size_t interpreter_line_end(UnitText text);

// The code of a script whose bytes start at `bytes` and whose code starts `start` bytes in: each
// byte before the code gives way to the line ends among them, and so does a first line of "#!" and
// a path (the interpreter line of an executable script), so the lexer counts the file's own lines;
// in the code each CR LF is one LF, as a text file reads.
std::vector<uint8_t> script_code_bytes(std::span<const uint8_t> bytes, size_t start);

// Adds to the routine table (once):
//   script-code [code [binary!]]: a new binary! of script_code_bytes over the binary's bytes from
//     its head, its code starting at its index;
//   interpreter-line-end [text [any-type!]]: interpreter_line_end over the units from the
//     index of a string! or binary! (an integer!).
void register_script_text_routines();

}  // namespace qel
