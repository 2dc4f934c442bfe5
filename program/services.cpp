// services.cpp: what every layer gives the layers beneath it, in place of the runtime's stand-ins.
#include "program/program.h"

#include "boot/boot-runner.h"
#include "console/front-end.h"
#include "console/gui-print.h"
#include "evaluator/checksum-native.h"
#include "evaluator/compression-methods.h"
#include "evaluator/crypto.h"
#include "evaluator/eval-support.h"
#include "evaluator/interpreter.h"
#include "evaluator/parse-stacks.h"
#include "evaluator/print-natives.h"
#include "evaluator/trace.h"
#include "gui/backend/gui-core.h"
#include "loader/clipboard.h"
#include "loader/compression/codec-entry.h"
#include "loader/compression/deflate.h"
#include "loader/compression/gzip-framing.h"
#include "loader/compression/inflate.h"
#include "loader/compression/zlib-framing.h"
#include "loader/file-entries.h"
#include "loader/file-read.h"
#include "loader/file-write.h"
#include "loader/http-request.h"
#include "loader/lexer/lexer-state.h"
#include "loader/lexer/lexer.h"
#include "loader/process/call-command.h"
#include "loader/process/opener.h"
#include "loader/qelbin/qelbin.h"

namespace qel {

namespace {

// The evaluator's: tracing, callbacks, set-words, printing, digests and the start-up steps of
// natives, parse and checksums.
void install_evaluator(Services& program) {
  program.trace_event = trace_event;
  program.eval_function_body = call_callback;
  program.set_word = set_word_assign;
  program.print = print_line_service;
  program.crypt_provider_acquire = crypt_provider_acquire;
  program.init_native_entries = init_native_entries;
  program.init_parse = init_parse;
  program.init_checksum_methods = init_checksum_methods;
}

// The loader's: compression, files, HTTP, the clipboard, processes, the lexer and the boot image.
void install_loader(Services& program) {
  program.init_compression_methods = init_compression_methods;
  program.zlib_encode = codec_entry<zlib_encode>;
  program.deflate_encode = codec_entry<deflate_encode>;
  program.gzip_encode = codec_entry<gzip_encode>;
  program.zlib_decode = codec_entry<zlib_decode>;
  program.inflate_decode = codec_entry<inflate_decode>;
  program.gzip_decode = codec_entry<gzip_decode>;
  program.file_read_dispatch = file_read_dispatch;
  program.file_write_dispatch = file_write_dispatch;
  program.os_query_file = os_query_file;
  program.os_delete = os_delete;
  program.os_rename = os_rename;
  program.http_request = http_request;
  program.clipboard_read = clipboard_read;
  program.clipboard_write = clipboard_write;
  program.init_call = init_call;
  program.call_command = call_command;
  program.open_in_browser = open_in_browser;
  program.init_lexer_tables = init_lexer_tables;
  program.init_lexer = init_lexer;
  program.lex_text = lex_text;
  program.lex_bytes = lex_bytes;
  program.qelbin_decode_boot = qelbin_decode_boot;
  program.lexer_mark = lexer_mark;
}

}  // namespace

void install_program() {
  Services program = stand_in_services();
  program.datatype_inits = program_datatype_inits();
  install_evaluator(program);
  install_loader(program);
  install_gui_services(program);
  program.register_routines = register_program_routines;
  program.build_library = build_library;  // the library's boot
  program.build_library_group = build_library_group;  // a group of its modules at their first use
  program.launch = console_launch;  // the console's, GUI or text
  program.add_gui_print = install_gui_print;  // the GUI console's print hooks
  install_services(program);
}

}  // namespace qel
