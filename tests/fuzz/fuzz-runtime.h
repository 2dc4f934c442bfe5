// fuzz-runtime.h: what every fuzz target shares: the runtime started once per process as the
// program starts it, and Qel code run on each input with language errors trapped.
//
// A target is one source in targets/ defining LLVMFuzzerTestOneInput. Built with clang and the
// fuzzing option it links libFuzzer's driver; in an ordinary build it links replay-main.cpp,
// which runs each file of the seed corpus once. Both call LLVMFuzzerInitialize (fuzz-runtime.cpp)
// first, so the runtime is up before the first input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/cell.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qel::fuzz {

// The most pixels an image target lets an input declare, far below the codecs' own limit (2^28):
// under the address checker an image that large costs up to a second in its allocation alone,
// while every seed and the layouts that reach the decoders' code are small.
inline constexpr int64_t kMostPixels = int64_t{1} << 20;

// Qel code, loaded once, that each input runs: the input is the binary! held by the global word
// `fuzz-bytes`. What the code raises is trapped (a refusal is a decoder's ordinary answer); a
// crash, a sanitizer report or a hang is what the fuzzer looks for.
class QelProbe {
 public:
  explicit QelProbe(std::string_view code);
  // Binds the input and evaluates the code; the stacks are as before afterwards.
  void run(std::span<const uint8_t> input) const;

 private:
  Cell code_;
  Cell input_word_;
};

}  // namespace qel::fuzz
