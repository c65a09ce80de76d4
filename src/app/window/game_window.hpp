#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, the world drawn into it
// every frame (scene, widgets, immediate-mode GUI, ad placeholders), and the player's keys,
// mouse and window size fed to the game.
#include <memory>
#include <string>

#include "app/window/window_settings.hpp"
#include "engine/shell/png_writer.hpp"
#include "platform/world.hpp"

namespace app::window {

class GameWindow {
public:
    enum class OpenError { none, no_display, no_context, no_renderer };

    // Null with `error` (a line for the player) and `why` when no window can be shown.
    static std::unique_ptr<GameWindow> open(eng::World& world, const WindowSettings& settings, bool visible,
                                            std::string& error, OpenError& why);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Handles the events waiting; false once the player has closed the window.
    bool pump_events();
    // One frame: the world steps `real_seconds`, then everything is drawn and shown. Nothing
    // happens while the window is away (minimised, unfocused, the app in the background).
    void frame(double real_seconds);
    bool suspended() const;

    // How a drawing context goes away: `released`, told beforehand (its GPU objects are deleted
    // while it still works); `lost`, the driver lost it already (as SDL_RENDER_DEVICE_RESET
    // says), so their names are only forgotten.
    enum class ContextLoss { released, lost };
    // Drops every GPU object of the window (the scene's programs, meshes, textures, shadow map
    // and offscreen picture, the GUI's) and the context itself, as a phone does with an app in
    // the background. The game holds still (no frame is stepped, audio pauses) until the next
    // frame the window is back, which makes a new context and builds everything again from
    // what stays in memory.
    void lose_context(ContextLoss how);
    // False from a loss until the frame that rebuilds the context.
    bool has_context() const;
    // Contexts made since the window opened, the first included.
    int contexts_made() const;
    // The next frame drawn is read back before it is shown, for grab().
    void keep_next_frame();
    // The last frame read back (by keep_next_frame or a screenshot of the shell), as the
    // player saw it; false before any.
    bool grab(eng::RgbaImage& image) const;

    int width() const;
    int height() const;
    // Real seconds since the window opened.
    double clock() const;
    bool vsync() const;
    // The display the window is on, or -1.
    int display_index() const;
    // The frame-time overlay (F3 toggles it): while on, frame times are logged every 5 s.
    void set_overlay(bool on);
    bool overlay() const;
    // One log line of the frame times of every frame so far.
    void log_run_summary() const;

    struct Impl;

private:
    explicit GameWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace app::window
