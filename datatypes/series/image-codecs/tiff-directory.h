// tiff-directory.h: what a TIFF's first directory stores, read from the bytes themselves, for the
// fields the library repairs as it reads them (it takes a palette image whose colour map it
// cannot use for grey or RGB).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qel {

// The Photometric field of the first directory as stored; none when the header, the directory or
// the field is not there.
std::optional<uint16_t> tiff_stored_photometric(std::span<const uint8_t> bytes);

}  // namespace qel
