// runtime-record.h: the process-wide record shared by start-up, the catch scheme and the OS layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qel {

// A group of the library's modules left for their first use: its own image (one top-level
// record per module, in the order of `paths`), and what an eager boot finds its modules define:
// the library's words and the system object's fields they set.
struct BootGroup {
  std::string_view name;
  std::span<const uint8_t> image;
  std::span<const std::string_view> paths;
  std::span<const std::string_view> words;
  std::span<const std::string_view> fields;
};

// A module in the order an eager boot evaluates them: its path and its group (0: the boot
// image's own modules; n: boot_groups[n - 1]).
struct BootStep {
  std::string_view path;
  uint32_t group;
};

struct RuntimeRecord {
  int argument_count = 0;            // program name included
  char** argument_vector = nullptr;  // the arguments' bytes as given (UTF-8 by convention), NUL-terminated; null-terminated array
  char** environment_vector = nullptr;
  uint32_t thrown_code = 0;          // the code of the last throw, kept after it is handled
  const uint8_t* boot_image = nullptr;  // the serialized library start-up decodes; none in a bare runtime
  size_t boot_image_size = 0;
  std::span<const std::string_view> boot_module_paths;  // the image's modules, in literal order
  std::span<const BootStep> boot_order;  // every module, the groups' too, in evaluation order
  std::span<const BootGroup> boot_groups;
  // the global context's words after a whole boot, from the first the library's boot added on
  std::span<const std::string_view> boot_global_words;
  bool boot_flag = false;            // set while start-up makes words the library will hold
};

extern RuntimeRecord runtime;

}  // namespace qel
