// image-check.h: the checks the boot images pass before the build takes them, run in a fresh
// runtime of their own: a child process of the generator, started as the program starts, which
// also takes the census of what the groups of modules define.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/bootgen/image-files.h"

namespace qel::bootgen {

// Prints the generator's failure and ends the process with status 1.
[[noreturn]] void fail(const std::string& message);

// Where the generator writes and the check reads: the sources' root, the output folder (the
// images as OUTPUT/<image file>.new, the census as OUTPUT/boot-census.new), the allow-list of
// unset words and the manifests.
struct CheckRequest {
  std::string root, output, allow_list;
  std::vector<std::string> manifests;
};

// In this process: starts the runtime from the images as start-up does, then requires one
// literal per module in each image, the same bytes when the literals are encoded again, an
// eager boot that ends, the boot check of the library's words (the allow-list's words may stay
// unset) and no word or field set by two groups; then writes the census. Answers the process
// status: 0 when every check passed, else 1 after printing what failed.
int check_images(const CheckRequest& request, int argc, char** argv);

// Runs check_images in a child process of this program; when it passed, reads the census into
// the parts (their words and fields) and answers the global words; nothing when it failed.
std::optional<std::vector<std::string>> checked_census(const CheckRequest& request, std::span<ImagePart> parts);

}  // namespace qel::bootgen
