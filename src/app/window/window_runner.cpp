#include "app/window/window_runner.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "app/scenario_runner.hpp"
#include "app/window/frame_pacer.hpp"
#include "app/window/game_window.hpp"
#include "app/window/window_entry.hpp"
#include "engine/input/input_system.hpp"
#include "platform/log.hpp"
#include "platform/user_settings.hpp"

namespace app::window {

namespace {

constexpr double default_refresh_hz = 60;

// The display's rate, or 60 Hz when it does not say (virtual displays often do not).
double refresh_rate(const GameWindow& window) {
    // SDL reports a rate of 0 when it is unknown, and a negative index means no display was found;
    // both end in the default.
    SDL_DisplayMode mode{};
    int display = window.display_index();
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return default_refresh_hz;
}

}  // namespace

int run_game_window(Game& game, const Options& options, const RunHooks& hooks) {
    std::string error;
    auto settings = WindowSettings::from_environment([](const char* name) { return std::getenv(name); }, error);
    if (!settings) {
        std::cerr << error << '\n';
        return 2;
    }
    // The command line first, then the player's settings (already checked when read).
    const std::string& profile = options.gl_profile.empty() ? eng::user_settings(game.world()).gl_profile : options.gl_profile;
    parse_gl_profile(profile, settings->profile);
    GameWindow::OpenError why{};
    auto window = GameWindow::open(game.world(), *settings, true, error, why);
    if (!window) {
        std::cerr << error << '\n';
        return 2;
    }
    eng::World& world = game.world();
    if (settings->frame_stats) window->set_overlay(true);

    if (hooks.uncapped) SDL_GL_SetSwapInterval(0);
    if (hooks.opened) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        hooks.opened(renderer ? renderer : "unknown");
    }

    // With vsync the display paces the loop and the limiter only stands by, a little above the
    // display's rate so it never holds a frame back from its vertical blank; without it the
    // limiter keeps the loop to the display's rate.
    double hz = refresh_rate(*window);
    double period = window->vsync() ? 0.9 / hz : 1.0 / hz;
    FramePacer pacer(period, [&window] { return window->clock(); },
                     [](double seconds) { SDL_Delay(static_cast<Uint32>(std::max(0.0, seconds) * 1000)); });
    if (hooks.uncapped)
        eng::Log::machine(eng::LogLevel::info, "frame pacing: none (uncapped)");
    else
        eng::Log::machine(eng::LogLevel::info,
                          fmt::format("frame pacing: {} at {:.0f} Hz", window->vsync() ? "vsync" : "frame limiter", hz));

    int code = 0;
    if (settings->setup_script) {
        // The script's frames are the window's frames, at the script's fixed rate, so what it
        // reaches is on screen when the countdown starts.
        ScenarioRunner runner(world, options.fps, ScriptInput::of(world));
        bool open = true;
        runner.set_frame_step([&](double seconds) {
            if (open) open = window->pump_events();
            window->frame(seconds);
        });
        int script_code = runner.run_file(*settings->setup_script, std::cerr);
        if (script_code != 0) {
            std::cerr << fmt::format("{}: the setup script stopped with exit code {}\n",
                                     settings->setup_script->string(), script_code);
            window->log_run_summary();
            return script_code;
        }
    }

    const double started = window->clock();
    double last = started;
    while (!world.quit_requested()) {
        if (!window->pump_events()) break;
        double now = window->clock();
        // The first frame begun once the time is up is the picture.
        const bool picture = settings->screenshot_after && now - started >= *settings->screenshot_after;
        if (picture) window->keep_next_frame();
        window->frame(now - last);
        last = now;
        if (hooks.frame_done && !hooks.frame_done(window->clock() - now)) break;
        double elapsed = window->clock() - started;
        if (picture) {
            eng::RgbaImage image;
            std::string problem = window->grab(image) ? eng::write_png(settings->screenshot_file, image)
                                                      : std::string("no frame was drawn");
            if (problem.empty()) {
                eng::Log::machine(eng::LogLevel::info, fmt::format("screenshot written: {}", settings->screenshot_file.string()));
            } else {
                std::cerr << fmt::format("screenshot {} not written: {}\n", settings->screenshot_file.string(), problem);
                code = 1;
            }
            break;
        }
        if (options.run_for && elapsed >= *options.run_for) break;
        // While away the loop only waits for the window to come back.
        if (!hooks.uncapped || window->suspended()) pacer.wait();
    }
    window->log_run_summary();
    window.reset();
    if (options.dump_state) {
        std::string dump_error;
        if (!game.write_dump(*options.dump_state, dump_error)) {
            std::cerr << dump_error << '\n';
            return 1;
        }
    }
    return code;
}

namespace {
// The variable exists for its initialiser, which registers the windowed run during static
// initialisation, with no call from the runner.
const bool registered = set_runner(run_game_window);
}

}  // namespace app::window
