// camera-face.cpp: the camera face on GTK (camera-face.h).
#include "gui/backend-gtk/camera/camera-face.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/image.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "gui/backend-gtk/gtk-state.h"
#include "gui/draw/cairo-library.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/os.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

constexpr auto kGrabLimit = std::chrono::seconds(3);
constexpr auto kGrabPoll = std::chrono::milliseconds(10);

uint32_t generations = 0;  // every stream's own, so that posts of one gone are told apart

void print_line(const std::string& line) { write_standard_error(line + "\n"); }

// The face's options' `ratio`, when it holds a float, becomes the aspect.
void tell_ratio(const Cell& face, double ratio) {
  const Cell options = object_field(face, "options");
  if (cell_type(options) != Type::block) return;
  const int64_t at = block_find_word_position(options, global_add_word(symbol_intern_cstring("ratio")), false);
  if (at < 0 || at + 1 >= block_total_cells(options)) return;
  Cell* value = block_cell_at(options, at + 1);
  if (cell_type(*value) == Type::float_) float_make_at(*value, ratio);
}

void stop_stream(Camera& camera) {
  camera.stream.reset();  // stops the source and joins the thread
  camera.selected = 0;
  camera.grabbing = false;
  camera.has_preview = false;
}

// Starts device n (1-based) of the camera; its first frame is wanted, for the face's image.
void start_device(GtkState& state, uint32_t view, Camera& camera, int64_t n, const Cell& face) {
  if (n < 1 || n > int64_t(camera.devices.size())) {
    Cell index;
    raise_error(error_id("access", "cannot-open"), *integer_make_at(index, int32_t(n)));
  }
  stop_stream(camera);
  std::unique_ptr<FrameSource> source = open_camera(system_video_devices(), camera.devices[n - 1], print_line);
  if (!source) return;
  const uint32_t generation = ++generations;
  GtkModule* module = state.module;
  camera.stream = std::make_unique<CameraStream>(std::move(source), [module, view, generation](bool) {
    module->post_camera_frame(view, generation);
  });
  camera.selected = n;
  camera.generation = generation;
  camera.stream->handoff().want();
  const FrameFormat& format = camera.stream->format();
  tell_ratio(face, double(format.width) / format.height);
}

// The camera behind the view and the stream of that generation; null once either went.
Camera* live_camera(GtkState& state, uint32_t view, uint32_t generation) {
  Camera* camera = state.cameras.find(view);
  return camera && camera->stream && camera->generation == generation ? camera : nullptr;
}

Cell image_of(const FrameHandoff& handoff, PixelWords words) {
  Cell image;
  if (words.empty()) return make_cell(Type::none);
  return *image_box(image, image_from_pixel_words(handoff.width(), handoff.height(), std::move(words)));
}

// Where the picture goes in a box of w x h: its whole width, centred up and down, when that
// fits, else its whole height, centred across (the same for pictures taller than wide).
struct Letterbox {
  double left, top, width, height;
};
Letterbox letterbox(double w, double h, double aspect) {
  if (h * aspect >= w) return {0, std::round((h - w / aspect) / 2), w, w / aspect};
  return {std::round((w - h * aspect) / 2), 0, h * aspect, h};
}

}  // namespace

Camera* Cameras::find(uint32_t view) {
  const auto found = cameras_.find(view);
  return found == cameras_.end() ? nullptr : found->second.get();
}

Camera& Cameras::make(uint32_t view) { return *(cameras_[view] = std::make_unique<Camera>()); }

void Cameras::close(uint32_t view) { cameras_.erase(view); }

void Cameras::close_all() { cameras_.clear(); }

void open_camera_face(GtkState& state, const FaceView& view, const Cell& face) {
  GcRoot<Cell> kept(face);
  std::vector<CameraDevice> devices;
  if (!enumerate_cameras(system_video_devices(), devices, print_line)) return;
  Camera& camera = state.cameras.make(view.id);
  camera.devices = std::move(devices);
  GcRoot<Cell> names;
  block_make_at(*names, int64_t(camera.devices.size()));
  for (const CameraDevice& device : camera.devices) *block_append_fresh_slot(*names) = text_of(device.name);
  if (Cell* data = object_field_cell(*kept, "data")) *data = *names;
}

void select_camera(GtkState& state, const FaceView& view, const Cell& face) {
  Camera* camera = state.cameras.find(view.id);
  if (!camera) return;
  const Cell selected = object_field(face, "selected");
  if (cell_type(selected) != Type::integer) return stop_stream(*camera);
  const int64_t n = integer_value(selected);
  if (!camera->stream || n != camera->selected) start_device(state, view.id, *camera, n, face);
}

void camera_frame_posted(GtkState& state, uint32_t view, uint32_t generation) {
  Camera* camera = live_camera(state, view, generation);
  FaceView* face_view = state.views.find(view);
  if (!camera || !face_view) return;  // a post of a stream gone: dropped
  camera->has_preview |= camera->stream->latest(camera->preview);
  state.module->redraw(*face_view);
  FrameHandoff& handoff = camera->stream->handoff();
  if (camera->grabbing || handoff.state() != kFrameReady) return;
  GcRoot<Cell> face(view_face(*face_view));
  Cell* image = object_field_cell(*face, "image");
  if (!image || cell_type(*image) != Type::none) return handoff.rest();
  const Cell taken = image_of(handoff, handoff.take());
  if ((image = object_field_cell(*face, "image"))) *image = taken;
}

void paint_camera(GtkState& state, uint32_t view, void* cairo, int32_t width, int32_t height) {
  Camera* camera = state.cameras.find(view);
  if (!camera || !camera->stream || !camera->has_preview) return;
  const FrameFormat& format = camera->stream->format();
  require_cairo();
  cairo_surface_t* frame = libcairo.cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(camera->preview.data()), CAIRO_FORMAT_ARGB32, format.width, format.height, format.width * 4);
  const Letterbox box = letterbox(width, height, double(format.width) / format.height);
  cairo_pattern_t* picture = libcairo.cairo_pattern_create_for_surface(frame);
  const double sx = format.width / box.width, sy = format.height / box.height;
  const cairo_matrix_t placed{sx, 0, 0, sy, -box.left * sx, -box.top * sy};
  libcairo.cairo_pattern_set_matrix(picture, &placed);
  libcairo.cairo_pattern_set_filter(picture, CAIRO_FILTER_GOOD);
  auto* cr = static_cast<cairo_t*>(cairo);
  libcairo.cairo_set_source(cr, picture);
  libcairo.cairo_new_path(cr);
  libcairo.cairo_rectangle(cr, box.left, box.top, box.width, box.height);
  libcairo.cairo_fill(cr);
  libcairo.cairo_pattern_destroy(picture);
  libcairo.cairo_surface_destroy(frame);
}

Cell grab_camera_frame(GtkState& state, const Cell& face) {
  const FaceView* view = face_view_of(state.views, face);
  Camera* camera = view ? state.cameras.find(view->id) : nullptr;
  if (!camera || !camera->stream) return make_cell(Type::none);
  const uint32_t id = view->id, generation = camera->generation;
  camera->grabbing = true;
  camera->stream->handoff().want();
  const auto deadline = std::chrono::steady_clock::now() + kGrabLimit;
  // The loop runs on while the grab waits, a pass at a time so that the limit holds however slow
  // its handlers are: what they do may close the camera.
  while ((camera = live_camera(state, id, generation)) && camera->stream->handoff().state() != kFrameReady &&
         std::chrono::steady_clock::now() < deadline) {
    if (!state.loop.dispatch_once()) std::this_thread::sleep_for(kGrabPoll);
  }
  if (!(camera = live_camera(state, id, generation))) return make_cell(Type::none);
  camera->grabbing = false;
  FrameHandoff& handoff = camera->stream->handoff();
  if (!handoff.withdraw()) return make_cell(Type::none);
  return image_of(handoff, handoff.take());
}

}  // namespace qel
