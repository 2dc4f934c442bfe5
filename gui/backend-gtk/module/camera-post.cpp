// camera-post.cpp: frames of a camera's capture thread told to the GUI thread: an idle source
// on the default main context, attached from the capture thread (GLib allows that), run by the
// GUI thread's loop. (g_main_context_invoke would call the delivery on the capture thread itself
// whenever the main context is free to acquire.)
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

struct Post {
  uint32_t view, generation;
};

gboolean deliver_post(gpointer data) noexcept {
  const Post post = *static_cast<const Post*>(data);
  to_language([post] { core->camera_frame(post.view, post.generation); });
  return G_SOURCE_REMOVE;
}

void free_post(gpointer data) noexcept { delete static_cast<Post*>(data); }

}  // namespace

void post_camera_frame(uint32_t view, uint32_t generation) {
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver_post, new Post{view, generation}, free_post);
}

}  // namespace qel::gtk_module
