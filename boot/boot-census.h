// boot-census.h: what each module of an eager boot defines, for the image generator: the
// library words and the system object's fields each group of modules sets, and the global
// context's words in the order the whole boot leaves them. A lazy boot marks exactly those
// words and fields pending and adds those global words first, so that it ends as the eager one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cell.h"
#include "runtime/runtime-record.h"

namespace qel {

class BootCensus {
 public:
  struct Group {
    std::vector<std::string> words;   // library words its modules leave holding a value
    std::vector<std::string> fields;  // system object fields its modules changed
  };

  // The runner's calls, around each module it evaluates and once the boot has bound.
  void before_module();
  void after_module(const BootStep& step);
  void finish(uint32_t first_global_slot, uint32_t group_count);

  const std::vector<Group>& groups() const { return groups_; }  // by group number, 0 the image's
  const std::vector<std::string>& global_words() const { return global_words_; }
  // A word or field that modules of two groups set: a group built later would then leave it as
  // the other group's last value, not as the eager boot does.
  const std::vector<std::string>& findings() const { return findings_; }

 private:
  // Who changed a slot: the first module of each group that did.
  using Setters = std::map<uint32_t, std::string_view>;
  void note_changes(const std::vector<Cell>& before, NodeId context, const BootStep& step,
                    std::map<uint32_t, Setters>& changed);
  void report(NodeId context, const std::map<uint32_t, Setters>& changed, const char* what,
              std::vector<std::string> Group::*list);

  std::vector<Cell> library_before_;
  std::vector<Cell> system_before_;
  NodeId system_context_ = 0;
  std::map<uint32_t, Setters> library_changed_;
  std::map<uint32_t, Setters> system_changed_;
  std::vector<Group> groups_;
  std::vector<std::string> global_words_;
  std::vector<std::string> findings_;
};

}  // namespace qel
