// gtk-display.h: the GTK tests' own X server, the environment GTK runs in there, and the runs
// of the program's scripts on it.
//
// A GoogleTest environment starts Xvfb (1280x800, 24 bits, no TCP) the first time a test of the
// process asks for the display and stops it when the tests end. No window manager runs unless a
// test starts one. GTK runs on X11 with the Adwaita theme, no accessibility bus, criticals fatal,
// the simple input method, DejaVu alone with the generic families (tests/fixtures/gtk/fonts.conf: the
// console's "Monospace" is DejaVu Sans Mono) and the settings of
// tests/fixtures/gtk/settings.ini (DejaVu Sans 9).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/case-driver/child-process.h"
#include "tools/case-driver/xvfb-server.h"

namespace qel::testing {

// The display's name (":N"), the server started at the first call.
const std::string& test_display();

// The environment of a program run on the display.
cases::EnvironmentChanges gtk_environment();

// A file's text; empty when it cannot be read.
std::string read_file(const std::string& path);

// The path of a file of tests/fixtures/gtk (prelude.qel, settings.ini, fonts.conf).
std::string gtk_fixture(const char* name);

// A script's text as run_gtk_script writes it: the prelude, then the body.
std::string gtk_script_text(const std::string& body);

// A script run on the display: the prelude (tests/fixtures/gtk/prelude.qel) and then the body,
// with these further environment changes, in a fresh folder of its own.
cases::ChildResult run_gtk_script(const std::string& body, const cases::EnvironmentChanges& more = {},
                                  std::chrono::milliseconds limit = cases::child_limit());

// The limit of a script of many steps, each awaiting what it does: wide enough for its torture
// copy on two busy cores, inside ctest's limit of the row (tests/CMakeLists.txt).
std::chrono::milliseconds long_script_limit();

// The same script as a program the test talks to while it runs.
class LiveGtkScript {
 public:
  explicit LiveGtkScript(const std::string& body, const cases::EnvironmentChanges& more = {});
  cases::LiveChild& child() { return child_; }

 private:
  cases::TemporaryDirectory folder_;
  cases::LiveChild child_;
};

// The colour of a pixel of the screen, as 0xRRGGBB; of each pixel of a row of the screen.
uint32_t screen_pixel(int x, int y);
std::vector<uint32_t> screen_row(int x, int y, int width);

// A rectangle of the screen as the X server shows it, read once: pixels as 0xRRGGBB, each
// 0xFFFFFFFF when the screen could not be read.
class ScreenArea {
 public:
  ScreenArea(int left, int top, int width, int height);
  uint32_t at(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

// An image a script wrote as its pixels' bytes (`write %file image/rgb`), read back.
class Picture {
 public:
  // Empty (no pixels) when the file does not hold width x height pixels.
  Picture(const std::string& path, int width, int height);
  bool empty() const { return pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t at(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }  // 0xRRGGBB

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

// Where the pointer is on the screen.
struct ScreenPoint {
  int x, y;
};
ScreenPoint pointer_position();

// The paints the X server sees once a top-level window has mapped after the construction: bursts
// of damage to the screen (rectangles less than 8 ms apart are one paint: frames at 60 Hz are
// 16.7 ms apart). Nothing else draws on the tests' screen: no window manager runs.
class ScreenPaints {
 public:
  ScreenPaints();
  ~ScreenPaints();
  ScreenPaints(const ScreenPaints&) = delete;
  ScreenPaints& operator=(const ScreenPaints&) = delete;
  // Waits up to `limit` for a window to map and paint, then counts the paints until the screen
  // has stayed still for `quiet`; 0 when nothing mapped and painted in time.
  int count(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

 private:
  void* connection_ = nullptr;  // the Display
  int damage_event_ = 0;
  bool mapped_ = false;
};

// Whether two 0xRRGGBB colours differ by more than `tolerance` in a component.
bool colours_differ(uint32_t a, uint32_t b, int tolerance);

// Owns the clipboard for its lifetime and never answers a request for its contents.
class SilentClipboardOwner {
 public:
  SilentClipboardOwner();
  ~SilentClipboardOwner();
  SilentClipboardOwner(const SilentClipboardOwner&) = delete;
  SilentClipboardOwner& operator=(const SilentClipboardOwner&) = delete;

 private:
  void* connection_ = nullptr;  // the Display
};

// Waits up to 30 seconds for the condition to hold (a screen read again, a file ...); whether it
// held at its last look.
bool await_condition(const std::function<bool()>& holds);

// Whether the area shows dark text on a light ground: at least `least` pixels of ink (each
// component below 100) and as many of ground (each above 200). A window not painted yet is black.
bool shows_text(const ScreenArea& area, int least);

// Waits up to 30 seconds for the pixel to take the colour; the pixel's colour at the end.
uint32_t await_pixel(int x, int y, uint32_t colour);

// Whether someone owns the selection: WM_S0 a window manager, _XSETTINGS_S0 a settings daemon.
bool selection_owned(const char* selection);

// Waits up to 30 seconds for the selection to be owned; whether it is.
bool await_selection(const char* selection);

// The settings daemon serving the display this configuration (such as "Xft/DPI 122880\n") while
// it lives; ready() once it owns the settings selection (awaited up to 30 seconds).
class SettingsDaemon {
 public:
  explicit SettingsDaemon(const std::string& configuration);
  bool ready() const { return ready_; }
  const std::string& errors() const { return daemon_->errors(); }

 private:
  cases::TemporaryDirectory folder_;
  std::unique_ptr<cases::LiveChild> daemon_;
  bool ready_ = false;
};

// A window manager (openbox) serving the display while it lives; ready() once it owns the
// manager's selection (awaited up to 30 seconds). Windows are framed and placed as on a desktop,
// and the focus goes only where a click or a request sends it.
class WindowManager {
 public:
  WindowManager();
  bool ready() const { return ready_; }

 private:
  cases::LiveChild manager_;
  bool ready_ = false;
};

// A rectangle of the screen.
struct ScreenRectangle {
  int left = -1, top = -1, width = 0, height = 0;
  bool found() const { return width > 0 && height > 0; }
};

// Where the content of the shown top-level window of this title is on the screen (inside the
// window manager's frame, when one runs); not found() when no such window is shown.
ScreenRectangle window_content(const std::string& title);

// Where the content of the prelude's window ("Probe") is on the screen once the script printed a
// line ending in "ready" (awaited a minute) and the window shows (awaited 30 seconds); not
// found() otherwise.
ScreenRectangle shown_probe(LiveGtkScript& script);

// A face for a script's pane, made where it is placed: "make face! [SPEC offset: XxY size: WxH]".
std::string face_at(const std::string& spec, int x, int y, int width, int height);

// A program run on the display (xdotool, xclip, openbox ...), to its end or for a minute at most
// (an xdotool --sync waits for a window that a torture copy on a busy machine shows late).
cases::ChildResult run_on_display(std::vector<std::string> arguments, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace qel::testing
