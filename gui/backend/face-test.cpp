// face-test.cpp: face?'s rule.
#include "gui/backend/face-test.h"

#include "evaluator/library-values.h"
#include "evaluator/object.h"

namespace qel {

namespace {

// The nine fields an object must hold to be taken for a face when it was not made from the face
// template.
constexpr const char* kFaceFields[] = {"type", "parent", "offset", "size", "pane", "state", "para", "font", "actors"};

}  // namespace

bool is_face(const Cell& value) {
  if (cell_type(value) != Type::object) return false;
  const Cell face = library_value(LibraryValue::face_template);
  // An object whose w2 matches the template's passes at once; otherwise each listed field must
  // exist, whatever its value.
  if (cell_type(face) == Type::object && face.w2 == value.w2) return true;
  for (const char* field : kFaceFields)
    if (!object_field_cell(value, field)) return false;
  return true;
}

}  // namespace qel
