// percent.cpp: percent! form and mold (the value times 100 with "%"; mold with every digit that
// reads back); the rest is float!'s.
#include "datatypes/scalars/percent.h"

#include "datatypes/scalars/float-form.h"
#include "datatypes/scalars/output-text.h"
#include "runtime/datatype-registry.h"

namespace qel {

namespace {

// Form scales by 100 before the float text is made, so a stored 0.125 is written from 12.5.
int32_t percent_form(const Cell& value, Cell& output, bool, int32_t budget) {
  FloatTextBuffer text;
  return output_text(output, float_to_text(percent_value(value) * 100.0, FloatTextMode::percent_form, text), budget);
}

int32_t percent_mold(const Cell& value, Cell& output, bool, bool, bool, bool, int32_t budget, int32_t) {
  FloatTextBuffer text;
  // Unlike form, mold hands float_to_mold_text the stored value unscaled, with the same percent
  // mode.
  return output_text(output, float_to_mold_text(percent_value(value), FloatTextMode::percent_form, text), budget);
}

}  // namespace

void register_percent_datatype() {
  ActionRow row;
  // Every action except form and mold is inherited from float!, the parent type given to
  // register_datatype below.
  row.inherit<Act::Make>().inherit<Act::Random>().inherit<Act::To>().inherit<Act::Compare>();
  row.inherit<Act::Absolute>().inherit<Act::Add>().inherit<Act::Divide>().inherit<Act::Multiply>();
  row.inherit<Act::Negate>().inherit<Act::Power>().inherit<Act::Remainder>().inherit<Act::Round>();
  row.inherit<Act::Subtract>().inherit<Act::EvenQ>().inherit<Act::OddQ>();
  register_datatype(Type::percent, Type::float_, "percent!",
                    row.set<Act::Form>(percent_form).set<Act::Mold>(percent_mold));
}

}  // namespace qel
