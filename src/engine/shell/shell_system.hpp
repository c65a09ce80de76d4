#pragma once
// Screenshots, outside addresses and quitting for the running world. The renderer fills in the
// frame grabber; until it does, screenshots are refused with a warning. A window that can read
// a picture only while it finishes a frame (its back buffer, before the frame is shown) sets its
// grabber as one that waits: a screenshot asked for meanwhile is taken from the frame in
// progress once it is drawn. Headless runs record the
// addresses they would open instead of starting a browser.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/shell/png_writer.hpp"
#include "platform/world.hpp"

namespace eng {

class ShellSystem : public System {
public:
    // Fills the image with the frame on screen; false when there is none.
    using FrameGrabber = std::function<bool(RgbaImage& image)>;
    // Starts `program` with `arguments` (each one argv entry, never a shell); false with `error`.
    using Spawner = std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                                       std::string& error)>;

    // Opens an address the scheme check let through, as the host does it (SDL_OpenURL); false
    // with `error`.
    using AddressOpener = std::function<bool(const std::string& address, std::string& error)>;

    ShellSystem(World& world, bool launch_browser);

    // The host's way of opening addresses, for every shell made after; without one the shell
    // starts `opener` itself. Null forgets it.
    static void set_host_opener(AddressOpener opener);

    enum class Grab { at_once, at_frame_end };
    // A new grabber (or none) drops the screenshots still waiting, each with a warning.
    void set_frame_grabber(FrameGrabber grabber, Grab when = Grab::at_once);
    bool screenshots_waiting() const { return !waiting_.empty(); }
    // The window calls this with the finished frame readable through the grabber.
    void take_waiting_screenshots();
    // Drops the drawing context and every GPU object in it, as a phone drops them with an app in
    // the background (`lost`: as if the driver had lost them; else released first); the window
    // builds them again on its next frame. The window fills it in.
    using ContextDropper = std::function<void(bool lost)>;
    void set_context_dropper(ContextDropper dropper) { context_dropper_ = std::move(dropper); }
    // False where nothing is drawn, as in a headless run.
    bool drop_drawing_context(bool lost);
    // A program to start in place of the host's opener (tests).
    void set_spawner(Spawner spawner) {
        spawner_ = std::move(spawner);
        host_opener_ = nullptr;
    }
    void set_launch_browser(bool on) { launch_browser_ = on; }
    bool launch_browser() const { return launch_browser_; }

    bool save_screenshot(std::string_view file_name);
    bool open_url(std::string_view address);

    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& screenshots() const { return screenshots_; }

    void dump(nlohmann::json& state) const override;

    // The browser opener of this desktop.
    static constexpr const char* opener = "xdg-open";

private:
    World& world_;
    bool launch_browser_;
    bool write_screenshot(const std::string& file_name, const RgbaImage& image);
    FrameGrabber grabber_;
    Grab grab_when_ = Grab::at_once;
    std::vector<std::string> waiting_;
    Spawner spawner_;
    AddressOpener host_opener_;
    ContextDropper context_dropper_;
    std::vector<std::string> opened_;
    std::vector<std::string> screenshots_;  // paths relative to the data directory
    int refused_ = 0;
};

// Starts the program by posix_spawnp, with no shell, and reaps it from a waiting thread so it
// never lingers as a zombie. The child's id, or -1 with `error` set.
int spawn_and_reap(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

}  // namespace eng
