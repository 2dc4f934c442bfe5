// boot-source.cpp: reading the library's manifests and modules, and loading them into the boot
// image.
#include "boot/boot-source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "datatypes/series/block-core.h"
#include "runtime/scoped-restore.h"
#include "evaluator/spec-table.h"
#include "loader/lexer/lexer.h"
#include "loader/qelbin/qelbin.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/series.h"
#include "runtime/text/utf8-decode.h"
#include "runtime/value-stack.h"

namespace qel {

namespace fs = std::filesystem;

// The stream is opened in binary mode, so the text keeps its bytes exactly, carriage returns
// included; reading through rdbuf takes the whole file in one pass.
std::string boot_file_text(const std::string& file, const std::string& shown) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw BootSourceError(shown + ": cannot be read");
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

namespace {

void require_utf8(const std::string& text, const std::string& path) {
  const auto* start = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* bad = utf8_first_ill_formed(start, start + text.size());
  // utf8_first_ill_formed answers the end pointer when every byte is well-formed; otherwise the
  // reported offset is 0-based, so a bad first byte is "at byte 0".
  if (bad != start + text.size()) throw BootSourceError(path + ": not UTF-8 at byte " + std::to_string(bad - start));
}

// A line a merge leaves around a conflict: seven of one marker character, then the end of the
// line or a space and a label.
bool conflict_marker(std::string_view line) {
  // "=======" alone or "======= label" counts, but "========" does not, since its eighth character
  // is '='. A trailing '\r' is accepted because getline leaves it on CRLF lines.
  for (std::string_view marker : {"<<<<<<<", "|||||||", "=======", ">>>>>>>"})
    if (line.starts_with(marker)) return line.size() == 7 || line[7] == ' ' || line[7] == '\r';
  return false;
}

void require_no_conflict_markers(const std::string& text, const std::string& path) {
  std::istringstream lines(text);
  std::string line;
  // Numbering starts at 1, so the message matches an editor's line numbers.
  for (int number = 1; std::getline(lines, line); ++number)
    if (conflict_marker(line))
      throw BootSourceError(path + ":" + std::to_string(number) + ": a merge conflict marker: resolve the conflict");
}

// A line "[name]" starts the modules of the group `name` ("[boot]": the boot's own again); the
// group, empty for the boot's own, or nothing for a module line.
std::optional<std::string> group_line(const std::string& entry, const std::string& where) {
  // The caller never passes an empty entry, because blank lines are skipped before this call, so
  // front() always has a character.
  if (entry.front() != '[') return std::nullopt;
  const std::string name = entry.substr(1, entry.size() - 2);
  // A single "]" or a missing closing bracket fails here. For example, "[gui-console]" yields
  // "gui-console", while "[Gui]" and "[x" both raise.
  const bool named = entry.back() == ']' && !name.empty() &&
                     std::all_of(name.begin(), name.end(), [](char c) { return std::islower(c) || std::isdigit(c) || c == '-'; });
  if (!named) throw BootSourceError(where + ": a group is named in brackets by lower-case letters, digits and \"-\"");
  // An empty string means the boot's own modules, whereas std::nullopt means the line names a
  // module.
  return name == "boot" ? "" : name;
}

// The modules a manifest lists, from the source root, each with its group.
std::vector<std::pair<std::string, std::string>> listed_paths(const fs::path& root, const fs::path& manifest) {
  const std::string shown = manifest.lexically_relative(root).generic_string();
  std::istringstream lines(boot_source_text(manifest, shown));
  std::vector<std::pair<std::string, std::string>> paths;
  // The group is local to each manifest, so a manifest starts in the boot's own group. A group
  // line holds until the next one or the end of the file.
  std::string group;
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == ';') continue;
    // Leading and trailing spaces, tabs and '\r' are trimmed, so "  core.q \r" becomes "core.q". A
    // ';' after indentation still marks a comment.
    const std::string entry = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    const std::string where = shown + ":" + std::to_string(number);
    if (std::optional<std::string> name = group_line(entry, where)) {
      group = *name;
      continue;
    }
    // An entry is resolved against the manifest's own folder, but it is recorded relative to the
    // source root.
    const fs::path file = (manifest.parent_path() / entry).lexically_normal();
    if (!fs::is_regular_file(file)) throw BootSourceError(where + ": no such file: " + entry);
    paths.emplace_back(file.lexically_relative(root).generic_string(), group);
  }
  return paths;
}

}  // namespace

std::string boot_source_text(const std::string& file, const std::string& shown) {
  std::string text = boot_file_text(file, shown);
  require_utf8(text, shown);
  require_no_conflict_markers(text, shown);
  return text;
}

std::vector<std::string_view> module_paths(std::span<const BootModule> modules) {
  std::vector<std::string_view> paths;
  for (const BootModule& module : modules) paths.push_back(module.path);
  return paths;
}

std::vector<BootModule> BootSources::modules() const {
  std::vector<BootModule> modules;
  for (size_t i = 0; i < paths.size(); ++i) modules.push_back({paths[i], texts[i]});
  return modules;
}

BootSources read_boot_sources(const std::string& root, std::span<const std::string> manifests) {
  // The root is normalized here so that lexically_relative in listed_paths compares like with
  // like.
  const fs::path base = fs::path(root).lexically_normal();
  BootSources sources;
  for (const std::string& manifest : manifests) {
    const fs::path listed = fs::path(manifest).lexically_normal();
    // Each manifest is recorded before its modules, in the order the files are opened.
    sources.files_read.push_back(listed.string());
    for (const auto& [path, group] : listed_paths(base, listed)) {
      const fs::path file = base / path;
      sources.files_read.push_back(file.string());
      // paths, texts and groups grow together and stay parallel by index, which
      // BootSources::modules depends on.
      sources.texts.push_back(boot_source_text(file, path));
      sources.paths.push_back(path);
      sources.groups.push_back(group);
    }
  }
  return sources;
}

std::vector<uint8_t> boot_image_from_sources(std::span<const BootModule> modules, bool definitions) {
  GcRoot<Cell> blocks;
  // The outer block is rooted because lexing a module can allocate, and allocation can trigger a
  // collection.
  block_make_at(*blocks, static_cast<int64_t>(modules.size()));
  for (const BootModule& module : modules) {
    GcRoot<Cell> block;
    // The value stack's top is restored after each module. The error value is still read within
    // this scope, before the restore drops it.
    ScopedRestore<Cell*> stack_top(value_stack.top);
    const Caught caught = trap_errors([&] {
      lexer_transcode(*block, {reinterpret_cast<const uint8_t*>(module.text.data()), module.text.size()}, LexerRequest{});
    });
    if (caught.taken == kThrowError)
      throw BootSourceError(std::string(module.path) + ": " + formed_error_text(*stack_last_value()));
    *block_append_fresh_slot(*blocks) = *block;
  }
  GcRoot<Cell> defined;
  if (definitions) *defined = language_definitions();
  else block_make_at(*defined, 0);
  // The blocks are handed over as a contiguous run of cells, one for each module in input order.
  return qelbin_encode_boot_image(*defined, {series_buffer(blocks->w2)->head_cell(), modules.size()});
}

}  // namespace qel
