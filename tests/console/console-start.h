// console-start.h: Qel source that starts the GUI console as its launch does, less its settings
// and its print hooks: `start-console size` starts the view (which names the fixed font the
// console's font takes), makes gui-console-ctx, opens its window (at /at's
// offset) with the console face and the caret, runs the face's init, measures the console font,
// takes the size and gives the console face the keyboard; `t` becomes the terminal. The headless
// tests, the GTK tests and the console's benchmark start it so.
#pragma once

#include <string_view>

namespace qel::testing {

inline constexpr std::string_view kStartConsole = R"qel(
start-console: func [size [pair!] /at offset [pair!] /local ctx] [
	if none? system/view/screens [system/view/platform/init]
	ctx: make-gui-console
	ctx/terminal/max-lines: 10000	; the settings' default
	append ctx/win/pane reduce [ctx/console ctx/caret]
	if at [ctx/win/offset: offset]
	view/flags/no-wait ctx/win [resize]
	ctx/console/init
	ctx/console/font: ctx/font
	ctx/terminal/update-cfg ctx/font none
	ctx/win/size: size
	ctx/console/size: size
	ctx/terminal/resize size
	ctx/terminal/adjust-console-size size
	ctx/win/selected: ctx/console
	set 't ctx/terminal
	none
]
)qel";

}  // namespace qel::testing
