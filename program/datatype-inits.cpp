// datatype-inits.cpp: every datatype's registration, in the start-up's fixed order.
#include "program/program.h"

#include "datatypes/scalars/bitset.h"
#include "datatypes/scalars/char.h"
#include "datatypes/scalars/datatype.h"
#include "datatypes/scalars/date.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/scalars/money.h"
#include "datatypes/scalars/none.h"
#include "datatypes/scalars/pair.h"
#include "datatypes/scalars/percent.h"
#include "datatypes/scalars/point2d.h"
#include "datatypes/scalars/point3d.h"
#include "datatypes/scalars/time.h"
#include "datatypes/scalars/triple.h"
#include "datatypes/scalars/tuple.h"
#include "datatypes/scalars/typeset.h"
#include "datatypes/scalars/unset.h"
#include "datatypes/series/binary.h"
#include "datatypes/series/block.h"
#include "datatypes/series/email.h"
#include "datatypes/series/hash.h"
#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "datatypes/series/map.h"
#include "datatypes/series/paren.h"
#include "datatypes/series/path.h"
#include "datatypes/series/ref.h"
#include "datatypes/series/series.h"
#include "datatypes/series/string.h"
#include "datatypes/series/tag.h"
#include "datatypes/series/url.h"
#include "datatypes/series/vector.h"
#include "evaluator/error.h"
#include "evaluator/function.h"
#include "evaluator/native.h"
#include "evaluator/object.h"
#include "evaluator/port.h"
#include "evaluator/routine.h"
#include "evaluator/words.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Each parent registers before its children; each type's subsystem puts its init here.
constexpr DatatypeInit kDatatypeInits[] = {
    {"datatype!", register_datatype_datatype},
    {"unset!", register_unset_datatype},
    {"none!", register_none_datatype},
    {"logic!", register_logic_datatype},
    {"series!", series_init},
    {"block!", block_init},
    {"string!", string_init},
    {"binary!", binary_init},
    {"integer!", register_integer_datatype},
    {"symbol!", register_symbol_datatype},
    {"context!", register_context_datatype},
    {"word!", register_word_datatype},
    {"lit-word!", register_lit_word_datatype},
    {"set-word!", register_set_word_datatype},
    {"get-word!", register_get_word_datatype},
    {"refinement!", register_refinement_datatype},
    {"char!", register_char_datatype},
    {"native!", register_native_datatype},
    {"action!", register_action_datatype},
    {"op!", register_op_datatype},
    {"path!", path_init},
    {"lit-path!", lit_path_init},
    {"set-path!", set_path_init},
    {"get-path!", get_path_init},
    {"function!", register_function_datatype},
    {"routine!", register_routine_datatype},
    {"paren!", paren_init},
    {"issue!", register_issue_datatype},
    {"url!", url_init},
    {"file!", file_init},
    {"object!", register_object_datatype},
    {"bitset!", register_bitset_datatype},
    {"triple!", register_triple_datatype},
    {"float!", register_float_datatype},
    {"typeset!", register_typeset_datatype},
    {"error!", register_error_datatype},
    {"vector!", vector_init},
    {"map!", map_init},
    {"hash!", hash_init},
    {"pair!", register_pair_datatype},
    {"percent!", register_percent_datatype},
    {"tuple!", register_tuple_datatype},
    {"time!", register_time_datatype},
    {"tag!", tag_init},
    {"email!", email_init},
    {"handle!", register_handle_datatype},
    {"date!", register_date_datatype},
    {"port!", register_port_datatype},
    {"money!", register_money_datatype},
    {"ref!", ref_init},
    {"point2D!", register_point2D_datatype},
    {"point3D!", register_point3D_datatype},
    {"image store", image_store_init},
    {"image!", image_init},
};

}  // namespace

// Answers a span over the constant table, which has static storage, so the span stays valid for
// the whole run and nothing is copied. Each entry pairs a name with its init function, in the
// array's order. For example, datatype! comes first, series! comes before block!, string! and
// binary!, and the image store comes just before image!. A new entry must go after every entry it
// depends on, since the order is the one written here.
std::span<const DatatypeInit> program_datatype_inits() { return kDatatypeInits; }

}  // namespace qel
