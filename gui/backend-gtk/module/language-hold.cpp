// language-hold.cpp: keeping the language's handlers off while the module waits for something
// (the clipboard's owner, a message box), and running what was kept afterwards, in order.
#include <deque>
#include <utility>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

int holds = 0;
std::deque<std::function<void()>> kept;
guint replay_source = 0;

gboolean replay_kept(gpointer) noexcept {
  replay_source = 0;
  // A kept call may hold again (a handler reading the clipboard): the rest waits for that end.
  while (!kept.empty() && holds == 0) {
    std::function<void()> call = std::move(kept.front());
    kept.pop_front();
    call();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

LanguageHold::LanguageHold() { ++holds; }

LanguageHold::~LanguageHold() {
  // Before the input that waits in GDK's queue: what was kept came first.
  if (--holds == 0 && !kept.empty() && replay_source == 0)
    replay_source = g_idle_add_full(G_PRIORITY_HIGH, replay_kept, nullptr, nullptr);
}

bool language_held() { return holds > 0; }

void to_language(std::function<void()> call) noexcept {
  if (holds > 0 || !kept.empty()) kept.push_back(std::move(call));
  else call();
}

}  // namespace qel::gtk_module
