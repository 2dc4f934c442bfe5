// boot-census.cpp: the library slots and system fields each module of an eager boot changes.
#include "boot/boot-census.h"

#include "boot/boot-runner.h"
#include "evaluator/library-values.h"
#include "runtime/contexts.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Copies the context's value cells so that they can be compared after a module runs. A null
// context gives an empty vector, so a system object that does not exist yet has no slots to
// compare.
std::vector<Cell> context_values(NodeId context) {
  if (!context) return {};
  const Cell* values = series_buffer(context_cell(context).w2)->head_cell();
  return {values, values + context_length(context)};
}

// Cells are compared word by word: a slot counts as changed when its header or any of its three
// words differs. A change made inside a series that both cells point at is not seen.
bool same_cell(const Cell& a, const Cell& b) { return a.header == b.header && a.w1 == b.w1 && a.w2 == b.w2 && a.w3 == b.w3; }

// The system object's context, once the library has made it.
NodeId system_context() {
  const Cell system = library_value(LibraryValue::system);
  // Before the library makes the system object this returns 0, and the census then skips system
  // fields.
  return cell_type(system) == Type::object ? system.w1 : 0;
}

std::string word_name(NodeId context, uint32_t slot) { return std::string(symbol_name(context_word_at(context, slot)->w2)); }

}  // namespace

void BootCensus::before_module() {
  library_before_ = context_values(library_context());
  // The system context is kept so that after_module can tell whether the module replaced the
  // system object.
  system_context_ = system_context();
  system_before_ = context_values(system_context_);
}

void BootCensus::note_changes(const std::vector<Cell>& before, NodeId context, const BootStep& step,
                              std::map<uint32_t, Setters>& changed) {
  const std::vector<Cell> after = context_values(context);
  for (uint32_t slot = 0; slot < after.size(); ++slot) {
    const bool was = slot < before.size();
    // A slot past the old length is a word the module added. It counts only if it now holds a
    // value. An existing slot counts if any word of its cell changed.
    if (was ? same_cell(before[slot], after[slot]) : cell_type(after[slot]) == Type::unset) continue;
    // For example, two modules of group 2 and then one of group 3 leave the setters {2: first
    // path, 3: path}. report turns that into a finding.
    changed[slot].emplace(step.group, step.path);  // keeps the group's first setter
  }
}

void BootCensus::after_module(const BootStep& step) {
  note_changes(library_before_, library_context(), step, library_changed_);
  // The module that makes the system object changes none of its fields.
  if (system_context_ && system_context_ == system_context())
    note_changes(system_before_, system_context_, step, system_changed_);
}

void BootCensus::report(NodeId context, const std::map<uint32_t, Setters>& changed, const char* what,
                        std::vector<std::string> Group::*list) {
  // Values are read at the boot's end, so a word that some module changed but that ends unset is
  // listed nowhere.
  const Cell* values = series_buffer(context_cell(context).w2)->head_cell();
  for (const auto& [slot, setters] : changed) {
    const std::string name = word_name(context, slot);
    if (setters.size() > 1) {
      std::string finding = std::string(what) + name + " is set by modules of two groups:";
      for (const auto& [group, path] : setters) finding += " " + std::string(path);
      findings_.push_back(finding);
      continue;
    }
    // The list member picks words or fields. A slot that one group alone sets goes to that group.
    if (cell_type(values[slot]) != Type::unset) (groups_[setters.begin()->first].*list).push_back(name);
  }
}

void BootCensus::finish(uint32_t first_global_slot, uint32_t group_count) {
  // There is one entry more than group_count because group 0 is the image's.
  groups_.assign(group_count + 1, Group{});
  report(library_context(), library_changed_, "the word ", &Group::words);
  if (system_context_) report(system_context_, system_changed_, "the field system/", &Group::fields);
  // These are the global words added after the plan's recorded ones, in the order the boot added
  // them.
  for (uint32_t slot = first_global_slot; slot < context_length(global_context()); ++slot)
    global_words_.push_back(word_name(global_context(), slot));
}

}  // namespace qel
