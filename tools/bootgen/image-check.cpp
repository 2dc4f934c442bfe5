// image-check.cpp: decoding, re-encoding and booting the boot images in a fresh runtime, and the
// census of what each group of modules defines.
#include "tools/bootgen/image-check.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "boot/boot-census.h"
#include "boot/boot-check.h"
#include "boot/boot-runner.h"
#include "boot/boot-source.h"
#include "datatypes/series/block-core.h"
#include "evaluator/spec-table.h"
#include "loader/qelbin/qelbin.h"
#include "runtime/gc-root.h"
#include "runtime/os.h"
#include "runtime/quit.h"
#include "runtime/root-block.h"
#include "runtime/runtime-record.h"
#include "runtime/startup.h"

// Declared so that posix_spawn can hand the parent's environment to the checking child.
extern char** environ;

namespace qel::bootgen {

namespace {

// check_images writes this census in the child process, and checked_census reads it and then
// deletes it.
constexpr const char* kCensusFile = "boot-census.new";

// A file the check needs, read by `read`; its absence fails the check rather than reading as
// empty.
std::string needed_file(const std::string& file,
                        std::string (*read)(const std::string&, const std::string&) = boot_file_text) {
  // Passes the file name as both arguments of `read`. A BootSourceError becomes fail, which ends
  // the process, so no value is returned on that path.
  try {
    return read(file, file);
  } catch (const BootSourceError& error) {
    fail(error.what());
  }
}

// This is the not-yet-renamed image that the generator wrote before the check.
std::string image_path(const CheckRequest& request, const std::string& group) {
  return (std::filesystem::path(request.output) / (image_file_name(group) + ".new")).string();
}

// The literals the last decoding left: one module block each, encoding back to the image's
// bytes with the definitions before them (the language's for the boot's own image, none for a
// group's).
void check_literals(std::span<const uint8_t> image, size_t modules, const Cell& definitions, const std::string& name) {
  // literal_count reflects the most recent decoding, which must have left exactly one literal per
  // module.
  const uint32_t literals = literal_count();
  if (literals != modules)
    fail(name + " holds " + std::to_string(literals) + " literals for " + std::to_string(modules) + " modules");
  // Re-encodes the modules' literals from slot 0 together with the given definitions. Any byte
  // difference from the image fails.
  const std::vector<uint8_t> again = qelbin_encode_boot_image(definitions, {literal_slot(0), modules});
  if (!std::equal(again.begin(), again.end(), image.begin(), image.end()))
    fail(name + ": the decoded image does not encode to the same bytes");
}

// The groups' images, decoded again after the boot (which read their literals itself).
void check_group_literals(std::span<const BootGroup> groups) {
  // An empty rooted block serves as the definitions for group images, which carry none.
  GcRoot<Cell> none;
  block_make_at(*none, 0);
  for (const BootGroup& group : groups) {
    // Each group is decoded again so that literal_count and literal_slot describe this image
    // before check_literals reads them.
    qelbin_decode(group.image, make_cell(Type::block, 0, root_block()), false, make_cell(Type::none));
    check_literals(group.image, group.paths.size(), *none, "the image of " + std::string(group.name));
  }
}

// The steps that end the program's start-up, up to the library's boot, which is eager and takes
// the census.
void boot_library(const BootPlan& plan, BootCensus& census) {
  // Runs the finish steps in order but stops before "launch", so the program itself never starts.
  // "build-library" is replaced by an eager library boot that fills the census.
  for (const StartStep& step : entry_finish_steps()) {
    const std::string_view name(step.name);
    if (name == "launch") break;
    if (name == "build-library") run_library_boot(plan, BootMode::eager, &census);
    else step.run();
  }
}

// The census as lines: "global WORD", "word GROUP WORD", "field GROUP FIELD".
std::string census_text(const BootCensus& census, std::span<const BootGroup> groups) {
  std::string text;
  for (const std::string& word : census.global_words()) text += "global " + word + "\n";
  // Census group 0 is the boot's own image and is skipped. Census group n belongs to groups[n -
  // 1], so census group 1 is named by groups[0].
  for (size_t n = 1; n < census.groups().size(); ++n) {
    const std::string name(groups[n - 1].name);
    for (const std::string& word : census.groups()[n].words) text += "word " + name + " " + word + "\n";
    for (const std::string& field : census.groups()[n].fields) text += "field " + name + " " + field + "\n";
  }
  return text;
}

}  // namespace

void fail(const std::string& message) {
  // Prints with the generator's prefix, then ends the process with status 1 through quit_return.
  std::fprintf(stderr, "qel-bootgen: %s\n", message.c_str());
  quit_return(1);
}

int check_images(const CheckRequest& request, int argc, char** argv) {
  BootSources sources;
  try {
    sources = read_boot_sources(request.root, request.manifests);
  } catch (const BootSourceError& error) {
    fail(error.what());
  }
  // Part 0 is the boot's own image and the rest are groups. images and paths are filled in the
  // same order, so their indexes match parts.
  const std::vector<ImagePart> parts = image_parts(sources);
  std::vector<std::string> images;
  std::vector<std::vector<std::string_view>> paths;
  for (const ImagePart& part : parts) {
    // The strings in images back the spans given to groups and to runtime.boot_image. Those
    // pointers are taken only after this loop finishes, so no later push_back can move the
    // strings.
    images.push_back(needed_file(image_path(request, part.name)));
    paths.emplace_back(part.paths.begin(), part.paths.end());
  }
  std::vector<BootGroup> groups;
  // Starts at 1 to skip the boot's own part. The two empty members are the group's words and
  // fields.
  for (size_t n = 1; n < parts.size(); ++n)
    groups.push_back({parts[n].name, {reinterpret_cast<const uint8_t*>(images[n].data()), images[n].size()}, paths[n], {}, {}});
  std::vector<BootStep> order;
  // Each source path is paired with the part number of the group it belongs to, in the order the
  // sources list them.
  for (size_t i = 0; i < sources.paths.size(); ++i) order.push_back({sources.paths[i], part_number(parts, sources.groups[i])});
  const std::vector<std::string_view> order_paths(sources.paths.begin(), sources.paths.end());
  // These runtime fields are set before start_runtime inside the catch below, so that start-up
  // decodes this image.
  runtime.boot_image = reinterpret_cast<const uint8_t*>(images[0].data());
  runtime.boot_image_size = images[0].size();
  runtime.boot_module_paths = paths[0];
  command_line_init(argc, argv);
  under_root_catch([&] {
    start_runtime();
    GcRoot<Cell> definitions(language_definitions());
    // Checked right after start-up with the language's definitions, before the library boot's
    // decodings replace the literals.
    check_literals({runtime.boot_image, runtime.boot_image_size}, paths[0].size(), *definitions, "the boot image");
    BootCensus census;
    boot_library({paths[0], order, groups, {}}, census);
    // Runs after the boot because the boot read the groups' literals itself.
    check_group_literals(groups);
    std::vector<std::string> findings =
        check_unset_words(order_paths, allow_list_words(needed_file(request.allow_list, boot_source_text)));
    findings.insert(findings.end(), census.findings().begin(), census.findings().end());
    for (const std::string& finding : findings) std::fprintf(stderr, "qel-bootgen: %s\n", finding.c_str());
    // Any finding, whether from the unset-word check or from the census, ends with status 1 before
    // the census is written.
    if (!findings.empty()) fail("the library's boot check failed");
    const std::string text = census_text(census, groups);
    write_file((std::filesystem::path(request.output) / kCensusFile).string(),
               {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  });
  quit_return(0);
}

std::optional<std::vector<std::string>> checked_census(const CheckRequest& request, std::span<ImagePart> parts) {
  // Rebuilds the `--check ROOT OUTPUT ALLOW-LIST MANIFEST...` form that run dispatches to
  // check_images.
  std::vector<std::string> arguments{"qel-bootgen", "--check", request.root, request.output, request.allow_list};
  arguments.insert(arguments.end(), request.manifests.begin(), request.manifests.end());
  std::vector<char*> argv;
  // argv points into the strings in arguments, which stay alive until the spawn returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child;
  // /proc/self/exe starts this same program again as the child.
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  // A wait interrupted by a signal is retried. Any other waitpid error gives up.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;  // the child's verdict is lost: not a pass
  // A child killed by a signal, or exiting with a nonzero status, counts as a failed check.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const std::string census_file = (std::filesystem::path(request.output) / kCensusFile).string();
  std::istringstream lines(needed_file(census_file));
  std::filesystem::remove(census_file);
  std::vector<std::string> global_words;
  std::string kind, first, second;
  // A "global" line holds two tokens. "word" and "field" lines hold a third, the word or field
  // name.
  while (lines >> kind >> first) {
    if (kind == "global") {
      global_words.push_back(first);
      continue;
    }
    lines >> second;
    const uint32_t part = part_number(parts, first);
    // part_number returning parts.size() is treated here as no group of that name.
    if (part == parts.size()) fail("the census names no group " + first);
    (kind == "word" ? parts[part].words : parts[part].fields).push_back(second);
  }
  return global_words;
}

}  // namespace qel::bootgen
