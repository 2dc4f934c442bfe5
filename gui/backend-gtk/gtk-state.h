// gtk-state.h: the state of the GTK back end's core half: the module it drives, the face views,
// the event loop, the pointer's tracking for pre-translation, and the scale factor.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "gui/backend-gtk/camera/camera-face.h"
#include "gui/backend-gtk/event-loop.h"
#include "gui/backend-gtk/face-views.h"
#include "gui/backend-gtk/gtk-module.h"
#include "gui/backend-gtk/redraw-pace.h"

namespace qel {

// What pre-translation remembers of the pointer between messages.
struct PointerTrack {
  bool moved = false;       // a motion was seen since the pointer last left a view
  uint32_t view = 0;        // the last motion's view and position
  double x = 0, y = 0;
  uint32_t hover = 0;       // the view the pointer is over
};

struct GtkState {
  GtkModule* module = nullptr;
  FaceViews views;
  EventLoop loop;
  PointerTrack pointer;
  RedrawPace redraw_pace;  // how often redraw paints at once
  double scale = 1.0;  // DPI / 96: logical units to pixels
  Cameras cameras;     // the camera faces' devices and streams, by view
  bool ime_composing = false;  // an input method's composition is under way
  std::string ime_preedit;     // the text it composes
  std::string kept_folder;  // the folder a folder dialog with keep chose last (OS path, "/" at its end)

  // Logical units to pixels (truncated after adding a half) and back.
  int32_t pixels(double logical) const { return static_cast<int32_t>(std::trunc(logical * scale + 0.5)); }
  double logical(double pixels) const { return pixels / scale; }
};

}  // namespace qel
