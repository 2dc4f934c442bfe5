// image-files.h: what the boot image generator writes: the images (the boot's own and one for
// each group of modules left for their first use), the C++ source that embeds them with their
// module paths and what the census found, and the dependency file the build reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "boot/boot-source.h"

namespace qel::bootgen {

// One image: the boot's own (no name: the language's definitions, then its modules) or a
// group's, with the library words and system fields its modules define.
struct ImagePart {
  std::string name;
  std::vector<std::string> paths;
  std::vector<uint8_t> bytes;
  std::vector<std::string> words;
  std::vector<std::string> fields;
};

// The parts of the sources, the boot's own first, then the groups in the order the manifests
// name them first; no bytes yet.
std::vector<ImagePart> image_parts(const BootSources& sources);

// The number of the group's part (0: the boot's own).
uint32_t part_number(std::span<const ImagePart> parts, const std::string& group);

// The file of a part in the output folder: boot.qelbin, or boot-NAME.qelbin for a group.
std::string image_file_name(const std::string& group);

// Writes the bytes to the file, whole, or raises std::runtime_error naming it.
void write_file(const std::string& file, std::span<const uint8_t> bytes);

// The C++ source defining qel_boot_image, its size and module paths, the evaluation order, the
// groups and the global words (runtime/boot-image.h).
std::string boot_image_source(std::span<const ImagePart> parts, const BootSources& sources,
                              std::span<const std::string> global_words);

// A make-style rule: the target depends on every file listed.
std::string dependency_rule(const std::string& target, std::span<const std::string> files);

}  // namespace qel::bootgen
