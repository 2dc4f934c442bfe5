// gtk-start.cpp: loading the GTK module and starting its back end (gtk-start.h).
#include "gui/backend-gtk/gtk-start.h"

#include <unistd.h>

#include <array>
#include <string>

#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend/backend-start.h"
#include "runtime/shared-library.h"

namespace qel {

namespace {

// The folder of the running program, ending in "/"; empty when it cannot be read.
std::string program_folder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string file(path.data(), static_cast<size_t>(length));
  return file.substr(0, file.rfind('/') + 1);
}

}  // namespace

void start_gtk_module() {
  const std::string file = program_folder() + kGtkModuleFile;
  const std::array<const char*, 1> names = {kGtkModuleInit};
  std::array<void*, 1> functions{};
  if (!shared_library_load(file.c_str(), names, functions)) raise_no_display();
  GtkModule* module = reinterpret_cast<GtkModuleInit>(functions[0])(&gtk_core_calls());
  if (!module) raise_no_display();
  install_backend(make_gtk_backend(*module));
}

}  // namespace qel
