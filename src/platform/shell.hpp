#pragma once
// What the game asks of the machine around it: screenshots, opening an outside address in the
// browser, and quitting.
#include <string>
#include <string_view>

namespace eng { class World; }

namespace eng::shell {

// Every request is made of a world: the caller's own, through its world().

// Saves the world's current frame as a PNG file of that plain name (for example "1234.png") in
// the screenshots folder of the data directory. False, with a logged warning or error, when
// nothing was written (no renderer in this run, a bad name, a failed write).
bool save_screenshot(World& world, std::string_view file_name);

// Opens an http or https address in the browser, without any shell. Anything else is refused
// with a logged error naming the address. Headless runs record the address instead.
bool open_url(World& world, std::string_view address);

// Why an address cannot be opened, or "" when it can.
std::string url_problem(std::string_view address);

// Ends the application after the current frame.
void quit(World& world);

}  // namespace eng::shell
