// custom-classes.h: widget classes a script registers for face types the back end does not know
// (the routine entry "register-class", a block of 8 values). On GTK two of them mean something:
// value 1 names the GtkWidget type (its GType name, a string) a face of the type is made of, and
// value 3 is the face type word; values 2 and 4-8 (a class name, styles, an id, a window procedure,
// an event hook) have no GTK meaning and are passed over.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "evaluator/routine.h"
#include "runtime/cell.h"

namespace qel {

// The GType name registered for the face type (a word), if any.
std::optional<std::string> find_custom_class(const Cell& type);

// The routine entries of this file: register-class.
std::span<const NamedRoutine> custom_class_routines();

}  // namespace qel
