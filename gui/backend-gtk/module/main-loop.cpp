// main-loop.cpp: passes of GLib's main context, and the source that lets Ctrl+C end a wait in it.
#include <glib-unix.h>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

// Ctrl+C's pipe as a source of the main context: a blocking pass wakes when a halt is asked
// for, and returns so that the core takes the halt outside every GLib frame. The pipe is watched
// only while a halt would be taken (the core says which descriptor, or none).
struct InterruptSource {
  GSource source;
  gpointer tag;
  int fd;
  GIOCondition watched;  // what the pipe is polled for now
};

gboolean interrupt_prepare(GSource* source, gint* timeout) noexcept {
  auto* self = reinterpret_cast<InterruptSource*>(source);
  *timeout = -1;
  if (core->halt_requested()) return TRUE;
  // Changing a source's poll wakes the context, so a change on every pass would keep an idle
  // loop from ever sleeping: the condition is changed only when the watch does.
  const GIOCondition wanted = core->interrupt_watch_fd() == self->fd ? G_IO_IN : GIOCondition(0);
  if (wanted != self->watched) {
    self->watched = wanted;
    g_source_modify_unix_fd(source, self->tag, wanted);
  }
  return FALSE;
}

gboolean interrupt_check(GSource* source) noexcept {
  auto* self = reinterpret_cast<InterruptSource*>(source);
  return core->halt_requested() || (g_source_query_unix_fd(source, self->tag) & G_IO_IN) != 0;
}

// Nothing to do here: the pass ends, and the core's loop takes the halt.
gboolean interrupt_dispatch(GSource*, GSourceFunc, gpointer) noexcept { return G_SOURCE_CONTINUE; }

GSourceFuncs interrupt_funcs = {interrupt_prepare, interrupt_check, interrupt_dispatch, nullptr, nullptr, nullptr};

}  // namespace

void install_interrupt_source() {
  const int fd = core->interrupt_pipe();
  if (fd < 0) return;
  GSource* source = g_source_new(&interrupt_funcs, sizeof(InterruptSource));
  auto* self = reinterpret_cast<InterruptSource*>(source);
  self->fd = fd;
  self->watched = G_IO_IN;
  self->tag = g_source_add_unix_fd(source, fd, G_IO_IN);
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool iterate(bool may_block) { return g_main_context_iteration(nullptr, may_block) != FALSE; }

// A timeout of its own ends the pass's wait when nothing else comes first.
void iterate_within(uint32_t milliseconds) {
  GSource* timeout = g_timeout_source_new(milliseconds);
  g_source_set_callback(timeout, [](gpointer) noexcept -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timeout, nullptr);
  g_main_context_iteration(nullptr, TRUE);
  g_source_destroy(timeout);
  g_source_unref(timeout);
}

void wake() { g_main_context_wakeup(nullptr); }

}  // namespace qel::gtk_module
