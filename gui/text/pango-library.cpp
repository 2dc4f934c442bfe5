// pango-library.cpp: the text libraries' function tables, filled at the first text layout.
#include "gui/text/pango-library.h"

#include "gui/backend/gui-core.h"
#include "gui/draw/cairo-library.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/shared-library.h"

namespace qel {

// These tables are filled by the library tables below when they load.
PangoFunctions libpango;
PangoCairoFunctions libpangocairo;
GObjectFunctions libgobject;

namespace {

// Turns each listed function into its name as a string, in the same order as the pointer members
// of the table structs.
#define QEL_TEXT_NAME(function) #function,
SharedLibraryTable<PangoFunctions> pango_library("libpango-1.0.so.0", libpango, {QEL_PANGO_FUNCTIONS(QEL_TEXT_NAME)});
SharedLibraryTable<PangoCairoFunctions> pango_cairo_library("libpangocairo-1.0.so.0", libpangocairo,
                                                            {QEL_PANGO_CAIRO_FUNCTIONS(QEL_TEXT_NAME)});
SharedLibraryTable<GObjectFunctions> gobject_library("libgobject-2.0.so.0", libgobject, {QEL_GOBJECT_FUNCTIONS(QEL_TEXT_NAME)});
#undef QEL_TEXT_NAME

void require(bool loaded, const char* file) {
  if (!loaded) raise_error(error_id("internal", "not-here"), word_from_c_string(file));
}

// Has the untyped signature that `set_font_release` takes, and frees a font description through
// pango.
void free_font_description(void* description) {
  libpango.pango_font_description_free(static_cast<PangoFontDescription*>(description));
}

}  // namespace

// Cairo is loaded first, then GObject, pango and pango's cairo glue; the first of these found
// missing is the one named in the error.
void require_pango() {
  require_cairo();
  require(gobject_library.loaded(), gobject_library.file());
  require(pango_library.loaded(), pango_library.file());
  require(pango_cairo_library.loaded(), pango_cairo_library.file());
  set_font_release(free_font_description);
}

}  // namespace qel
