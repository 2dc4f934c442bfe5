// native-specs.h: the specs of the 107 natives: their doc strings, parameters with the type blocks
// their calls are checked by, and refinements, written in the language's own notation.
#pragma once

#include <string_view>

namespace qel {

struct NativeSpec {
  std::string_view name;
  std::string_view spec;
};

// The natives in slot order (slot n at n - 1).
extern const NativeSpec kNativeSpecs[107];

}  // namespace qel
