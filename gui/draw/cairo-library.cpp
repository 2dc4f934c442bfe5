// cairo-library.cpp: cairo's function table, filled at the first drawing.
#include "gui/draw/cairo-library.h"

#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/shared-library.h"

namespace qel {

CairoFunctions libcairo;

namespace {

#define QEL_CAIRO_NAME(function) #function,
SharedLibraryTable<CairoFunctions> cairo_library("libcairo.so.2", libcairo, {QEL_CAIRO_FUNCTIONS(QEL_CAIRO_NAME)});
#undef QEL_CAIRO_NAME

}  // namespace

void require_cairo() {
  if (!cairo_library.loaded()) raise_error(error_id("internal", "not-here"), word_from_c_string(cairo_library.file()));
}

}  // namespace qel
