// clipboard.cpp: the system clipboard (CLIPBOARD) behind the loader's clipboard interface: text
// as UTF-8 (UTF8_STRING, text/plain;charset=utf-8), files as file URIs (text/uri-list), images
// as PNG (image/png).
//
// A read asks the owner and waits at most one second for the answer, running passes of the main
// context meanwhile so that the answer can come in; no handler of the language runs during the
// wait (input is kept for after). GTK's own waiting calls have no time limit and dispatch
// everything, so they are not used. An answer that comes after the second is dropped. What this
// process put is handed to a clipboard manager, if one runs, when the program quits.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr gint64 kOwnerWaitMicroseconds = G_USEC_PER_SEC;

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

GdkAtom atom(const char* name) { return gdk_atom_intern_static_string(name); }

// One request to the owner; the callback fills it, or deletes it when the reader gave up.
struct Request {
  bool answered = false;
  bool abandoned = false;
  std::vector<uint8_t> bytes;
  std::vector<GdkAtom> targets;
};

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer pointer) noexcept {
  auto* request = static_cast<Request*>(pointer);
  if (request->abandoned) {
    delete request;
    return;
  }
  request->answered = true;
  const gint length = gtk_selection_data_get_length(data);
  if (length > 0) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    request->bytes.assign(bytes, bytes + length);
  }
  GdkAtom* atoms = nullptr;
  gint count = 0;
  if (gtk_selection_data_get_targets(data, &atoms, &count)) {
    request->targets.assign(atoms, atoms + count);
    g_free(atoms);
  }
}

gboolean on_deadline(gpointer) noexcept { return G_SOURCE_REMOVE; }

// Asks the owner for the target and waits for the answer until the deadline: the request when
// it was answered, null when the time ran out.
std::unique_ptr<Request> ask_owner(GdkAtom target, gint64 deadline) {
  LanguageHold hold;
  auto* request = new Request;
  gtk_clipboard_request_contents(clipboard(), target, on_contents, request);
  for (gint64 now = g_get_monotonic_time(); !request->answered && now < deadline; now = g_get_monotonic_time()) {
    // a timeout wakes the blocking pass when nothing else comes
    const guint timer = g_timeout_add(static_cast<guint>((deadline - now + 999) / 1000), on_deadline, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
  }
  if (request->answered) return std::unique_ptr<Request>(request);
  request->abandoned = true;  // the callback, when it ever comes, frees it
  return nullptr;
}

// CR LF and a lone CR end a line as LF does.
std::string with_lf_line_ends(std::string_view text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') lines += text[at];
    else if (at + 1 >= text.size() || text[at + 1] != '\n') lines += '\n';
  }
  return lines;
}

// The local paths of the file URIs of a text/uri-list; other URIs and comments are passed over.
std::vector<std::string> file_paths(std::string_view list) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(std::string(list).c_str());
  for (gchar** uri = uris; uri && *uri; ++uri) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(*uri, &host, nullptr);
    if (path && (!host || std::strcmp(host, "localhost") == 0)) paths.emplace_back(path);
    g_free(path);
    g_free(host);
  }
  g_strfreev(uris);
  return paths;
}

// What this process put on the clipboard, served to whoever asks until another owner takes it.
enum TargetInfo : guint { kText, kFiles, kPng };

void serve(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owned) noexcept {
  const auto& contents = *static_cast<const ClipContents*>(owned);
  switch (info) {
    case kText:
      gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                             reinterpret_cast<const guchar*>(contents.text->data()), static_cast<gint>(contents.text->size()));
      break;
    case kFiles: {
      std::vector<gchar*> uris;
      for (const std::string& path : *contents.files) {
        gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
        if (gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr)) uris.push_back(uri);
        g_free(absolute);
      }
      uris.push_back(nullptr);
      gtk_selection_data_set_uris(data, uris.data());
      for (gchar* uri : uris) g_free(uri);
      break;
    }
    case kPng:
      gtk_selection_data_set(data, atom("image/png"), 8, contents.png->data(), static_cast<gint>(contents.png->size()));
      break;
  }
}

void forget(GtkClipboard*, gpointer owned) noexcept { delete static_cast<ClipContents*>(owned); }

bool owns_clipboard = false;

class SystemClipboard final : public ClipboardBackEnd {
 public:
  // Opening asks the owner what it offers; the one second runs from here to the end of the read.
  bool open() override {
    deadline_ = g_get_monotonic_time() + kOwnerWaitMicroseconds;
    std::unique_ptr<Request> request = ask_owner(atom("TARGETS"), deadline_);
    if (!request) return false;
    targets_ = std::move(request->targets);
    return true;
  }

  void close() override { targets_.clear(); }

  bool offers(ClipKind kind) override { return target_for(kind) != GDK_NONE; }

  bool read(ClipKind kind, ClipContents& out) override {
    std::unique_ptr<Request> request = ask_owner(target_for(kind), deadline_);
    if (!request) return false;
    const std::string_view bytes(reinterpret_cast<const char*>(request->bytes.data()), request->bytes.size());
    switch (kind) {
      case ClipKind::text: out.text = with_lf_line_ends(bytes); break;
      case ClipKind::files: out.files = file_paths(bytes); break;
      case ClipKind::image: out.png = std::move(request->bytes); break;
    }
    return true;
  }

  bool write(const ClipContents& contents) override {
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    if (contents.text) {
      gtk_target_list_add(list, atom("UTF8_STRING"), 0, kText);
      gtk_target_list_add(list, atom("text/plain;charset=utf-8"), 0, kText);
    }
    if (contents.files) gtk_target_list_add(list, atom("text/uri-list"), 0, kFiles);
    if (contents.png) gtk_target_list_add(list, atom("image/png"), 0, kPng);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // Nothing to put empties the clipboard: this process takes it and offers nothing.
    auto* owned = new ClipContents(contents);
    const bool taken = gtk_clipboard_set_with_data(clipboard(), targets, static_cast<guint>(count), serve, forget, owned);
    gtk_target_table_free(targets, count);
    if (!taken) {
      delete owned;
      return false;
    }
    gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
    owns_clipboard = true;
    return true;
  }

 private:
  // The target read for the kind, the first the owner offers of those this back end reads.
  GdkAtom target_for(ClipKind kind) const {
    static const char* const text_targets[] = {"UTF8_STRING", "text/plain;charset=utf-8"};
    auto offered = [&](const char* name) { return std::find(targets_.begin(), targets_.end(), atom(name)) != targets_.end(); };
    switch (kind) {
      case ClipKind::text:
        for (const char* name : text_targets)
          if (offered(name)) return atom(name);
        return GDK_NONE;
      case ClipKind::files: return offered("text/uri-list") ? atom("text/uri-list") : GDK_NONE;
      case ClipKind::image: return offered("image/png") ? atom("image/png") : GDK_NONE;
    }
    return GDK_NONE;
  }

  std::vector<GdkAtom> targets_;
  gint64 deadline_ = 0;
};

}  // namespace

void store_clipboard() {
  if (!owns_clipboard) return;
  LanguageHold hold;  // the program is ending: no handler runs while a clipboard manager takes it
  gtk_clipboard_store(clipboard());
}

ClipboardBackEnd& system_clipboard() {
  static SystemClipboard the_clipboard;
  return the_clipboard;
}

}  // namespace qel::gtk_module
