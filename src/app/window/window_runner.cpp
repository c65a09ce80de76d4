#include "app/window/window_runner.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>

#include "app/window/game_window.hpp"
#include "app/window/window_entry.hpp"
#include "platform/log.hpp"

namespace app::window {

namespace {
// Without vsync (a virtual display) the loop would spin; it keeps to about this rate instead.
constexpr double frame_cap_seconds = 1.0 / 60.0;
}  // namespace

int run_game_window(Game& game, const Options& options) {
    std::string error;
    auto settings = WindowSettings::from_environment([](const char* name) { return std::getenv(name); }, error);
    if (!settings) {
        std::cerr << error << '\n';
        return 2;
    }
    GameWindow::OpenError why{};
    auto window = GameWindow::open(game.world(), *settings, true, error, why);
    if (!window) {
        std::cerr << error << '\n';
        return 2;
    }
    eng::World& world = game.world();
    int code = 0;
    double last = window->clock();
    while (!world.quit_requested()) {
        if (!window->pump_events()) break;
        double now = window->clock();
        window->frame(now - last);
        last = now;
        double elapsed = window->clock();
        if (settings->screenshot_after && elapsed >= *settings->screenshot_after) {
            eng::RgbaImage image;
            std::string problem = window->grab(image) ? eng::write_png(settings->screenshot_file, image)
                                                      : std::string("no frame was drawn");
            if (problem.empty()) {
                eng::Log::info(fmt::format("screenshot written: {}", settings->screenshot_file.string()));
            } else {
                std::cerr << fmt::format("screenshot {} not written: {}\n", settings->screenshot_file.string(), problem);
                code = 1;
            }
            break;
        }
        if (options.run_for && elapsed >= *options.run_for) break;
        if (!window->vsync()) {
            double spent = window->clock() - now;
            if (spent < frame_cap_seconds) SDL_Delay(static_cast<Uint32>((frame_cap_seconds - spent) * 1000));
        }
    }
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
const bool registered = set_runner(run_game_window);
}

}  // namespace app::window
