// facet-bits.h: the change bits of a face's facets, as every back end reads them in the state
// facet's second value: bit n for the facet at 0-based position n of face!.
#pragma once

#include <cstdint>

namespace qel {

inline constexpr uint32_t kOffsetChanged = 1u << 1;
inline constexpr uint32_t kSizeChanged = 1u << 2;
inline constexpr uint32_t kTextChanged = 1u << 3;
inline constexpr uint32_t kImageChanged = 1u << 4;
inline constexpr uint32_t kColorChanged = 1u << 5;
inline constexpr uint32_t kMenuChanged = 1u << 6;
inline constexpr uint32_t kDataChanged = 1u << 7;
inline constexpr uint32_t kEnabledChanged = 1u << 8;
inline constexpr uint32_t kVisibleChanged = 1u << 9;
inline constexpr uint32_t kSelectedChanged = 1u << 10;
inline constexpr uint32_t kFlagsChanged = 1u << 11;
inline constexpr uint32_t kOptionsChanged = 1u << 12;
inline constexpr uint32_t kPaneChanged = 1u << 14;
inline constexpr uint32_t kRateChanged = 1u << 16;
inline constexpr uint32_t kParaChanged = 1u << 18;
inline constexpr uint32_t kFontChanged = 1u << 19;
inline constexpr uint32_t kDrawChanged = 1u << 22;

}  // namespace qel
