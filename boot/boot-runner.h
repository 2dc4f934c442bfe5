// boot-runner.h: building the library at start-up: each module block the boot image left in
// the literal table is bound to the library's private context and evaluated in order; the
// library's values then become the global words.
//
// Library code and scripts see one set of values at first, but not the same words: a module's
// words are bound to the library context, which no script word reaches, so redefining a global
// word changes what scripts see and never what library code calls. Only a word the library
// leaves without a value (one it expects the user or a later subsystem to define) is bound to
// the global context once the boot ends.
//
// Groups of rarely used modules (the GUI engine, the GUI console, help ...) are left for their
// first use: their words stand in both contexts, and the system object's fields they set stand
// in it, as pending values (runtime/pending-values.h) until something reads one; that read
// builds the whole group as an eager boot would have, so nothing but the time differs.
#pragma once

#include <span>
#include <string_view>

#include "runtime/cell.h"
#include "runtime/runtime-record.h"

namespace qel {

class BootCensus;

// What a boot builds: the boot image's own modules and the groups left for their first use.
struct BootPlan {
  std::span<const std::string_view> paths;  // the image's modules, in literal order
  std::span<const BootStep> order;          // every module in evaluation order; empty: `paths`
  std::span<const BootGroup> groups;        // group n is groups[n - 1]
  std::span<const std::string_view> global_words;  // added first, in order (BootGroup's census)
};

// lazy: the groups wait for their first use; eager: every module is built now, in `order`.
enum class BootMode : uint8_t { lazy, eager };

// The plan the runtime record holds (the linked image's, once carried there).
BootPlan recorded_boot_plan();

// The build_library service: the recorded plan, lazily unless QEL_BOOT_EAGER is set in the
// environment.
void build_library();

// Evaluates the plan's modules in order (in eager mode the groups' too, each group's image
// decoded at its first module), then binds: every library slot holding a value is copied into
// the global context (the same cell, so aliases stay the same value), and the words of library
// code whose library slot is still unset are bound to the global context. In lazy mode the
// groups' words and fields hold pending values first. A module that fails prints "boot failure
// in <path>: " and the formed error on stderr and ends the process with runtime error 98. With
// a census, what each module defines is recorded (boot-census.h).
void run_library_boot(const BootPlan& plan, BootMode mode, BootCensus* census = nullptr);

// The same for an image of modules alone, in literal order, with no groups.
void run_boot_modules(std::span<const std::string_view> paths);

// The build_library_group service: builds the group as the eager boot would have (its image
// decoded, its modules bound and evaluated in order, with no collection meanwhile and Ctrl+C's
// halt held back), then publishes its words where they still stand pending and binds its code's
// unset words to the global context. False when the group is built already or being built.
bool build_library_group(uint32_t group);

// Whether the group of that name is built; true for a name the boot's plan has no group of.
bool library_group_built(std::string_view name);

// The library's context (0 before the boot).
NodeId library_context();

// A block of the modules' blocks as the boot left them, in the order they were evaluated (a
// group built later adds its own); none before it.
Cell library_module_blocks();

}  // namespace qel
