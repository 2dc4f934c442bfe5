// services.cpp: the registry of the services of the layers above, and its stand-ins.
#include "runtime/services.h"

#include <algorithm>

#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/error-raise.h"
#include "runtime/interrupt.h"
#include "runtime/locale-defaults.h"

namespace qel {

namespace {

StandInError last_error;

// At most three arguments are kept. With five arguments, arg_count becomes 3, args[0..2] are
// copied and the last two are dropped. The cell it answers has no object behind it, so the details
// can be read only through stand_in_last_error.
Cell stand_in_error_build(ErrorId id, std::span<const Cell> args) {
  last_error = StandInError{};
  last_error.id = id;
  last_error.arg_count = std::min<size_t>(args.size(), 3);
  std::copy_n(args.begin(), last_error.arg_count, last_error.args);
  return make_cell(Type::error);  // an error! with no object behind it
}

// Writes the shared record every time, whether or not a where was set before, and ignores the
// error cell it is given.
void stand_in_error_set_where(Cell&, const Cell& where) { last_error.where = where; }
Cell* stand_in_error_stack_field(const Cell&) { return &last_error.stack; }
Cell stand_in_none(uint32_t) { return make_cell(Type::none); }
Cell stand_in_port_actor(const Cell&) { return make_cell(Type::none); }
// Answering false sends every port action down the typed route, as the header describes for an
// actor that does not take it.
bool stand_in_port_forward(Act, const int32_t*) { return false; }
std::optional<std::string> stand_in_script_title() { return std::nullopt; }
bool stand_in_face_p(const Cell&) { return false; }
bool stand_in_build_library_group(uint32_t) { return false; }
// Without the GUI the type still gets its name, so its word molds as event! and the errors that
// name it say so.
void stand_in_event_datatype() { register_datatype(Type::event, Type::none_id, "event!", ActionRow()); }

// A service of any signature whose layer is not installed: raises internal not-done.
template <class Service>
struct NotDone;
// Matches only a function-pointer type and gives a static function with exactly its parameters, so
// the function's address converts to that pointer. Because it is [[noreturn]], Result can be any
// type and nothing has to be built for it.
template <class Result, class... Args>
struct NotDone<Result (*)(Args...)> {
  [[noreturn]] static Result call(Args...) { raise_error(error_id("internal", "not-done")); }
};

// A start-up step or a notification whose layer is not installed: does nothing.
template <class Service>
struct Nothing;
// Defined only for void results: naming nothing<> for a service that returns a value fails to
// compile.
template <class... Args>
struct Nothing<void (*)(Args...)> {
  static void call(Args...) {}
};

// Each instantiation is a constexpr function pointer, so these entries can appear in the constexpr
// table below.
template <class Service>
constexpr Service not_done = NotDone<Service>::call;
template <class Service>
constexpr Service nothing = Nothing<Service>::call;

using Step = void (*)();

// The designated initializers must follow the field order of Services. A few entries are real
// defaults rather than refusals (word_from_c_string, the locale and money-digits readers,
// wait_events), so those services work before any upper layer is installed.
constexpr Services kStandIns = {
    .datatype_inits = {},  // no datatype registers until the program gives its table
    .error_build = stand_in_error_build,
    .error_set_where = stand_in_error_set_where,
    .error_stack_field = stand_in_error_stack_field,
    .function_spec_arg_word = stand_in_none,
    .word_from_c_string = word_from_c_string,  // the context layer's own
    .port_actor = stand_in_port_actor,
    .port_forward = stand_in_port_forward,
    .trace_event = nothing<void (*)(uint32_t, std::span<const Cell>)>,
    .object_fire_field_change = nothing<void (*)(const Cell&, const Cell&, const Cell&, const Cell&)>,
    .object_fire_on_change = nothing<void (*)(const OwnerChange&)>,
    .object_reflect = not_done<Cell (*)(const Cell&, const Cell&)>,
    .eval_function_body = not_done<Cell (*)(const Cell&, std::span<const Cell>, uint32_t)>,
    .set_word = not_done<void (*)(const Cell&, const Cell&)>,
    .print = nothing<void (*)(const Cell&)>,
    .crypt_provider_acquire = nothing<Step>,
    .init_native_entries = nothing<Step>,
    .init_parse = nothing<Step>,
    .init_checksum_methods = nothing<Step>,
    .init_compression_methods = nothing<Step>,
    .zlib_encode = not_done<CodecFunction>,
    .deflate_encode = not_done<CodecFunction>,
    .gzip_encode = not_done<CodecFunction>,
    .zlib_decode = not_done<CodecFunction>,
    .inflate_decode = not_done<CodecFunction>,
    .gzip_decode = not_done<CodecFunction>,
    .file_read_dispatch = not_done<Cell (*)(const Cell&, const ReadRefinements&)>,
    .file_write_dispatch = not_done<void (*)(const Cell&, const Cell&, const WriteRefinements&)>,
    .os_query_file = not_done<Cell (*)(const Cell&)>,
    .os_delete = not_done<bool (*)(const Cell&)>,
    .os_rename = not_done<bool (*)(const Cell&, const Cell&)>,
    .http_request = not_done<Cell (*)(const HttpRequest&)>,
    .parse_url = not_done<Cell (*)(const Cell&)>,
    .port_make = not_done<Cell (*)(const Cell&)>,
    .clipboard_read = not_done<Cell (*)()>,
    .clipboard_write = not_done<bool (*)(const Cell&)>,
    .init_call = nothing<Step>,
    .call_command = not_done<int32_t (*)(const CallRequest&)>,
    .open_in_browser = not_done<bool (*)(const std::string&)>,
    .init_lexer_tables = nothing<Step>,
    .init_lexer = nothing<Step>,
    .lex_text = not_done<LexerAnswer (*)(Cell&, const Cell&, LexRead)>,
    .lex_bytes = not_done<LexerAnswer (*)(Cell&, std::span<const uint8_t>, LexRead)>,
    .qelbin_decode_boot = nothing<void (*)(const uint8_t*, size_t)>,
    .lexer_mark = nothing<Step>,
    .script_title = stand_in_script_title,
    .locale_months = locale_default_months,
    .locale_currencies = locale_default_currencies,
    .money_digits = options_default_money_digits,
    .register_routines = nothing<Step>,
    .build_library = nothing<Step>,
    .build_library_group = stand_in_build_library_group,
    .init_event_datatype = stand_in_event_datatype,
    .show_message_box = nothing<void (*)(const char*, const char*)>,
    .face_p = stand_in_face_p,
    .face_to_image = not_done<Cell (*)(const Cell&)>,
    .gui_init = nothing<Step>,
    .wait_events = sleep_unless_halted,  // no windows until the GUI back end
    .gui_shutdown = nothing<Step>,
    .launch = nothing<Step>,
    .add_gui_print = nothing<Step>,
};

// installed is what reset_services puts back. registry is what callers use, and it can be changed
// in place through services().
Services installed = kStandIns;
Services registry = kStandIns;

}  // namespace

// Answers a mutable reference: an entry set through it stays until the next install_services or
// reset_services.
Services& services() { return registry; }
const Services& stand_in_services() { return kStandIns; }

void install_services(const Services& services) {
  installed = services;
  registry = services;
}

// Discards every entry changed through services() since the last install.
void reset_services() { registry = installed; }
const StandInError& stand_in_last_error() { return last_error; }

}  // namespace qel
