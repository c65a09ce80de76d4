/*
 * Runs the game's window: SDL events become input, the world is stepped, and the result is drawn
 * with OpenGL and swapped onto the screen. The caller alternates pump_events() and frame(); the
 * first feeds input and notes reasons to pause, the second steps the world while recording the UI,
 * draws the scene, lays the UI over it and keeps the timings. The suspension object links the two,
 * since a reason raised by an event, by the window's shape or by a dropped context holds back
 * stepping until it is resumed. A dropped context is rebuilt inside frame(), with the CPU-side
 * objects kept and their GPU parts made again.
 */
#include "app/window/game_window.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cstdlib>

#include "app/window/ad_painter.hpp"
#include "app/window/ad_panels.hpp"
#include "app/window/frame_stats.hpp"
#include "app/window/frame_target.hpp"
#include "app/window/frame_grab.hpp"
#include "app/window/imgui_gui.hpp"
#include "app/window/pass_timer.hpp"
#include "app/window/key_names.hpp"
#include "app/window/gamepad_feed.hpp"
#include "app/window/gl_profile.hpp"
#include "app/window/gpu_objects.hpp"
#include "app/window/scene_renderer.hpp"
#include "app/window/store_warning_painter.hpp"
#include "app/window/ui_fonts.hpp"
#include "app/window/ui_painter.hpp"
#include "platform/user_settings.hpp"
#include "app/window/ui_scale.hpp"
#include "engine/ads/local_ads.hpp"
#include "engine/input/input_system.hpp"
#include "engine/shell/frame_suspension.hpp"
#include "engine/shell/shell_system.hpp"
#include "engine/ui/turn_notice.hpp"
#include "engine/ui/gui_pass_record.hpp"
#include "engine/ui/headless_gui.hpp"
#include "engine/ui/ui_pointers.hpp"
#include "platform/log.hpp"

namespace app::window {

namespace {
// Mouse axes and the wheel in the units the game's speeds are tuned for: a tenth per pixel,
// a tenth per wheel notch.
constexpr float mouse_axis_per_pixel = 0.1f;
constexpr float scroll_per_notch = 0.1f;
}  // namespace

// What the window owns, filled in step by step by open(). The started flags and the null pointers
// record how far that got, so the destructor can take down a half-built window as well as a whole
// one.
struct GameWindow::Impl {
    // Must outlive the window: the destructor still looks up the shell in it.
    eng::World& world;
    std::unique_ptr<GamepadFeed> gamepads;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdl_started = false;
    bool imgui_started = false;
    bool imgui_renderer_started = false;
    bool vsync = false;
    GlProfile profile = GlProfile::desktop;
    bool timer_queries = false;
    // Counts contexts put to use, including one SDL made itself in place of a lost one.
    int contexts_made = 0;
    // The app came back to the foreground: the first frame after makes sure the context survived.
    bool context_check_due = false;
    std::string rebuild_failure;  // logged once while it lasts
    // The zero point of clock(), as a performance counter reading.
    Uint64 opened_at = 0;

    UiFonts fonts;
    std::unique_ptr<ImGuiGui> gui;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<FrameTarget> target;
    AdPanels ads;
    std::unique_ptr<PassTimer> passes = std::make_unique<PassTimer>();
    PassTable shown_passes{};
    // The last frame read back for a screenshot (the window's own picture is gone once shown).
    eng::RgbaImage kept_frame;
    // Set on request and cleared by show_frame() once the frame has been read.
    bool keep_next_frame = false;
    // Kept between reads so its storage can be used again.
    std::vector<std::uint8_t> read_pixels;

    FrameStats stats;
    bool overlay = false;
    // Negative until a first frame has been accounted, as an interval needs a frame before it.
    double last_frame_start = -1;
    double last_log = 0;
    FrameSummary shown;  // what the overlay says, renewed twice a second
    double shown_at = 0;
    // Frames since `shown` was last renewed, emptied at each renewal.
    std::vector<double> recent_intervals, recent_work;

    eng::FrameSuspension suspension;

    explicit Impl(eng::World& w) : world(w), suspension(w) {}
    ~Impl();

    // Null when the world has no input system, so callers check it before use.
    eng::InputSystem* feed() const { return world.system<eng::InputSystem>(); }
    const eng::ads::AdLedger* ledger() const {
        auto* ads_system = world.system<eng::ads::LocalAdsSystem>();
        return ads_system ? &ads_system->ledger() : nullptr;
    }
    // Built from the window's size, not the drawable's, because SDL's mouse positions come in
    // window units; on a high-density display the two differ.
    UiScale scale() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return UiScale(w, h);
    }
    double clock() const {
        return static_cast<double>(SDL_GetPerformanceCounter() - opened_at) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }
    void feed_screen_size() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A window without area leaves the last known size in place.
        if (auto* in = feed(); in && w > 0 && h > 0) in->set_screen_size(w, h);
    }
    // An upright window shows only the notice to turn it: nothing under it takes a press.
    bool turned() const { return suspension.holds(eng::FrameSuspension::Reason::turned); }
    void key(const SDL_KeyboardEvent& e, bool down) {
        // Repeats are dropped so a held key is one press. Only presses are refused while the
        // window is turned; releases still pass, or a key held when it turned would stay down for
        // the game.
        if (e.repeat || (down && turned())) return;
        if (down && e.keysym.sym == SDLK_F3) toggle_overlay();
        std::string name = input_key_name(SDL_GetKeyName(e.keysym.sym));
        auto* in = feed();
        if (name.empty() || !in) return;
        if (down) in->key_down(name);
        else in->key_up(name);
    }
    eng::UiPointers& pointers() const { return eng::UiPointers::of(world); }
    void mouse_button(const SDL_MouseButtonEvent& e, bool down);
    void window_event(const SDL_WindowEvent& e);
    void finger(const SDL_TouchFingerEvent& e);
    // Whether a press at the point goes to a test ad or to an immediate-mode GUI control
    // rather than to the scene's widgets.
    bool pressed_above_scene() {
        // The panel lies over the rest, so it is asked first. Asking also closes it, so call this
        // once per press: a second call for the same press would find no panel and could let the
        // press through.
        if (ads.click(clock())) return true;
        return gui && gui->pointer_over_control();
    }
    void toggle_overlay() {
        overlay = !overlay;
        // The pass timer follows the overlay. The statistics window and the log's period restart
        // with it, so the first logged line does not mix in frames from before the switch.
        passes->set_on(overlay);
        stats.reset_window();
        last_log = clock();
        eng::Log::machine(eng::LogLevel::info,
                          overlay ? "frame-time overlay on: frame times are logged every 5 s" : "frame-time overlay off");
    }
    void paint_overlay(ImDrawList& list, int width) const;
    void paint_turn_notice(int width, int height, int drawable_width, int drawable_height);
    void account_frame(double start, double end);

    // A new context for the window, current; false with `error`.
    bool make_context(std::string& error);
    // Every GPU object of the renderer and the GUI in the current context; false with `error`.
    bool start_renderer(std::string& error);
    void stop_renderer();
    void drop_context(ContextLoss how);
    // On a frame the window is back without a context: a new one with everything in it.
    bool rebuild_context();
    void check_context_survived();
    // Leaves out two reasons on purpose. A turned window is still visible and needs its notice
    // drawn, and a missing context must not count as away, or frame() would never get to rebuild
    // it.
    bool away() const {
        using Reason = eng::FrameSuspension::Reason;
        return suspension.holds(Reason::unfocused) || suspension.holds(Reason::minimised) ||
               suspension.holds(Reason::background);
    }
    void draw_scene(int width, int height, float brightness);
    void read_back_buffer(int width, int height);
    // Reads the frame back if a screenshot waits for it, then swaps it onto the screen.
    void show_frame(int width, int height);
};

void GameWindow::Impl::draw_scene(int width, int height, float brightness) {
    // Read on each draw, so a changed setting shows in the next frame.
    const eng::UserSettings& settings = eng::user_settings(world);
    scene->set_shadow_detail(shadow_detail(settings.shadow_quality));
    scene->set_shading(shading_for(settings.graphics_quality));
    const ScaledSize size = scaled_size(width, height, settings.render_scale);
    // Sizes are compared rather than the scale, because rounding can bring a reduced scale back to
    // the full size: 0.9999 of 1280 is 1279.87, which rounds to 1280, and a copy would gain
    // nothing.
    if (size.width == width && size.height == height) {
        // Straight into the window: no copy of the picture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        scene->draw(world, width, height, passes.get(), brightness);
        return;
    }
    target->begin(size.width, size.height);
    scene->draw(world, size.width, size.height, passes.get(), brightness);
    // The copy is charged for the window's pixels, not the picture's: at 50% of 1920 x 1080 that
    // is 2073600 rather than 518400. The cast comes before the product so it is worked out in
    // long.
    passes->begin(Pass::upscale, static_cast<long>(width) * height);
    // Leaves the window's framebuffer bound at full size, which the UI drawn next in frame()
    // relies on.
    target->copy_to_window(width, height);
    passes->end(Pass::upscale);
}

void GameWindow::Impl::read_back_buffer(int width, int height) {
    // The read buffer is a setting of the bound framebuffer, and GL_BACK names a buffer only of
    // the window's own, so the binding comes first. With a reduced scale another framebuffer was
    // in use earlier in the frame.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Packs the rows without gaps, as the buffer's width * height * 4 bytes assume. An alignment
    // of 8 would pad a row of 3 texels from 12 bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    read_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read_pixels.data());
    kept_frame = image_from_bottom_up(width, height, read_pixels);
}

// Adds the figures to the given list from `shown` and `shown_passes`, which account_frame()
// renews, so the text holds still long enough to be read.
void GameWindow::Impl::paint_overlay(ImDrawList& list, int width) const {
    std::string text = fmt::format("{:.0f} fps\n{:.1f} ms mean  {:.1f} ms p99\n{:.1f} ms max  {} over {:.1f} ms\n\n{}",
                                   shown.fps, shown.mean_ms, shown.p99_ms, shown.max_ms, shown.over_budget,
                                   FrameStats::budget_ms, describe_passes(shown_passes, passes->gpu_timed()));
    if (const std::uint64_t dropped = world.dropped_physics_steps())
        text += fmt::format("\n{} physics steps dropped", dropped);
    ImFont* font = fonts.small ? fonts.small : ImGui::GetFont();
    const float size = 18;
    ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
    // The text is measured first so the box can hang from the right edge. In a window 1280 wide,
    // text 300 wide starts at 1280 - 300 - 18 = 962 and its box runs from 954 to 1270, leaving 10
    // units free.
    ImVec2 corner{static_cast<float>(width) - extent.x - 18, 10};
    list.AddRectFilled({corner.x - 8, corner.y - 6}, {corner.x + extent.x + 8, corner.y + extent.y + 6},
                       IM_COL32(0, 0, 0, 170), 6);
    list.AddText(font, size, corner, IM_COL32(140, 255, 140, 255), text.c_str());
}

// A complete frame of its own, with no world step and no scene. It opens and closes ImGui's frame
// itself, so frame() has to return after it rather than open another. The first two sizes are in
// window units for the layout, the drawable ones in pixels for the viewport.
void GameWindow::Impl::paint_turn_notice(int width, int height, int drawable_width, int drawable_height) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // Opaque and as large as the window, so it covers the old back buffer without a clear.
    list.AddRectFilled({0, 0}, {static_cast<float>(width), static_cast<float>(height)}, IM_COL32(18, 22, 34, 255));
    for (const eng::TurnNotice::Line& line : eng::TurnNotice::lines(width, height)) {
        ImFont* font = fonts.for_size(line.font_pixels) ? fonts.for_size(line.font_pixels) : ImGui::GetFont();
        const ImVec2 extent = font->CalcTextSizeA(line.font_pixels, 1e9f, line.rect.width, line.text.c_str());
        // Centres the text as a block: in a rectangle at x 20 and 400 wide, text 300 wide starts
        // at 20 + 50 = 70. Text wider than its rectangle starts at the left edge instead of
        // sticking out on that side.
        const ImVec2 corner{line.rect.x + std::max(0.0f, (line.rect.width - extent.x) / 2), line.rect.y};
        list.AddText(font, line.font_pixels, corner, IM_COL32(235, 240, 250, 255), line.text.c_str(), nullptr,
                     line.rect.width);
    }
    ImGui::Render();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, drawable_width, drawable_height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Goes through the same exit as a game frame, so a waiting screenshot is served here too.
    show_frame(drawable_width, drawable_height);
}

void GameWindow::Impl::show_frame(int width, int height) {
    // A screenshot reads the finished picture before it is shown, when the back buffer still
    // holds it; no frame pays for a copy otherwise.
    auto* shell = world.system<eng::ShellSystem>();
    if (keep_next_frame || (shell && shell->screenshots_waiting())) {
        read_back_buffer(width, height);
        keep_next_frame = false;
        // Must follow the read: the grabber that open() gives the shell hands out `kept_frame`,
        // which would otherwise still be an older picture.
        if (shell) shell->take_waiting_screenshots();
    }
    SDL_GL_SwapWindow(window);
}

// Takes the frame's start and end on clock(). The interval and the work are recorded together, so
// the two lists stay equal in length; the first frame has no interval and adds neither.
void GameWindow::Impl::account_frame(double start, double end) {
    if (last_frame_start >= 0) {
        double interval = start - last_frame_start;
        stats.record(interval, end - start);
        recent_intervals.push_back(interval);
        recent_work.push_back(end - start);
    }
    last_frame_start = start;
    // Half a second holds about 30 frames at 60 fps. The pass summary is taken at the same moment,
    // so the overlay's two parts cover the same stretch of time.
    if (end - shown_at >= 0.5) {
        shown = FrameStats::summarise(recent_intervals, recent_work);
        recent_intervals.clear();
        recent_work.clear();
        shown_at = end;
        shown_passes = passes->take_summary();
    }
    // Judged on the window statistics, not the half-second lists: about 300 frames a line at 60
    // fps. They restart after each line, so no frame is logged twice.
    if (overlay && end - last_log >= 5.0) {
        eng::Log::machine(eng::LogLevel::info, FrameStats::describe("frame times", stats.window()));
        eng::Log::machine(eng::LogLevel::info, "drawing passes over the last half second:\n" +
                                                   describe_passes(shown_passes, passes->gpu_timed()));
        stats.reset_window();
        last_log = end;
    }
}

GameWindow::Impl::~Impl() {
    // GL objects go while their context is still current; without one they went with it.
    gui.reset();
    scene.reset();
    target.reset();
    passes.reset();
    if (imgui_renderer_started) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_started) {
        // The backend keeps its data in ImGui's context, so it is shut down before that context is
        // destroyed.
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (auto* shell = world.system<eng::ShellSystem>()) {
        // Both callbacks hold a pointer to the GameWindow being destroyed, while the shell lives
        // on in the world and could still call them.
        shell->set_frame_grabber(nullptr);
        shell->set_context_dropper(nullptr);
    }
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    gamepads.reset();
    // Only the subsystem open() started is given back, leaving other users of SDL alone.
    if (sdl_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GameWindow::Impl::mouse_button(const SDL_MouseButtonEvent& e, bool down) {
    // A touch arrives as finger events too; taking SDL's copy as a click would press twice.
    if (e.which == SDL_TOUCH_MOUSEID || (down && turned())) return;
    // Button names go to the input system for whichever button has one, even when an ad or a GUI
    // control then takes the press. Only the left button goes on to drive the scene's widgets.
    std::string name = input_mouse_name(e.button);
    if (auto* in = feed(); in && !name.empty()) {
        if (down) in->key_down(name);
        else in->key_up(name);
    }
    if (e.button != SDL_BUTTON_LEFT) return;
    vec2 point = scale().to_reference({static_cast<float>(e.x), static_cast<float>(e.y)});
    if (down) {
        if (pressed_above_scene()) return;
        pointers().down(world, eng::UiPointers::mouse, point);
    } else {
        // Sent even if the press was refused or taken by an ad, so a widget pressed before the
        // window was turned is still let go.
        pointers().up(world, eng::UiPointers::mouse, point);
    }
}

void GameWindow::Impl::finger(const SDL_TouchFingerEvent& e) {
    // Finger points are fractions of the window.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    vec2 point = scale().to_reference({e.x * static_cast<float>(w), e.y * static_cast<float>(h)});
    auto id = static_cast<eng::UiPointers::Id>(e.fingerId);
    // The mouse has an id of its own among the pointers. A finger that happens to carry the same
    // one is moved to its neighbour, or the two would be followed as one pointer. The press, the
    // moves and the release go through the same mapping, so they stay together.
    if (id == eng::UiPointers::mouse) id = eng::UiPointers::mouse - 1;
    if (e.type == SDL_FINGERDOWN) {
        // Only a new touch is held back. Moves and releases of a finger already down still go
        // through, so no touch is left hanging.
        if (turned() || pressed_above_scene()) return;
        pointers().down(world, id, point);
    } else if (e.type == SDL_FINGERMOTION) {
        pointers().move(world, id, point);
    } else {
        pointers().up(world, id, point);
    }
}

void GameWindow::Impl::window_event(const SDL_WindowEvent& e) {
    using Reason = eng::FrameSuspension::Reason;
    switch (e.event) {
        // SDL sends this for a size changed by the program as well as by the user, unlike its
        // plain resized event.
        case SDL_WINDOWEVENT_SIZE_CHANGED: feed_screen_size(); break;
        // Each cause is its own reason, so regaining focus does not wake a window that is still
        // minimised.
        case SDL_WINDOWEVENT_FOCUS_LOST: suspension.suspend(Reason::unfocused); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: suspension.resume(Reason::unfocused); break;
        case SDL_WINDOWEVENT_MINIMIZED: suspension.suspend(Reason::minimised); break;
        // A window restored from minimised, or maximised straight from there, shows again.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: suspension.resume(Reason::minimised); break;
        default: break;
    }
}

// Used for the first context and for later rebuilds. SDL's attributes are global and read when a
// context is created, so they are set here again rather than trusted to be as open() left them.
bool GameWindow::Impl::make_context(std::string& error) {
    const bool es = profile == GlProfile::es;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = fmt::format("no {} context on this display: {}", es ? "OpenGL ES 3.0" : "OpenGL 3.3 core", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, context);
    ++contexts_made;
    // Has to come before start_renderer(), which builds the shaders for this profile.
    set_shader_profile(profile);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    eng::Log::machine(eng::LogLevel::info, fmt::format("OpenGL context: {} ({} profile)", version ? version : "unknown",
                                                       gl_profile_name(profile)));
    // A driver may refuse to wait for the display; vsync() then reports false, and the rate has to
    // be kept some other way.
    vsync = SDL_GL_SetSwapInterval(1) == 0;
    return true;
}

// Works for a first start and for a rebuild. On failure it leaves what it has made to the caller:
// the destructor clears up after open(), stop_renderer() after rebuild_context().
bool GameWindow::Impl::start_renderer(std::string& error) {
    ImGui_ImplOpenGL3_Init(profile == GlProfile::es ? "#version 300 es" : "#version 330 core");
    // Set before anything below can fail, so that either clean-up knows to shut the backend down.
    imgui_renderer_started = true;
    // After a dropped context the object is still there with its GPU parts released, and only
    // those are made again.
    if (!scene) scene = std::make_unique<SceneRenderer>();
    if (!scene->init(error)) {
        error = "the renderer cannot start: " + error;
        return false;
    }
    if (!target) target = std::make_unique<FrameTarget>();
    if (!target->init(error)) {
        error = "the renderer cannot start: " + error;
        return false;
    }
    passes->init(timer_queries);
    return true;
}

// Releases GPU objects but keeps the C++ ones for start_renderer() to fill again. Clearing the
// flag keeps the destructor from shutting the backend down a second time.
void GameWindow::Impl::stop_renderer() {
    if (scene) scene->release_gpu();
    if (target) target->release_gpu();
    passes->release_gpu();
    if (imgui_renderer_started) ImGui_ImplOpenGL3_Shutdown();
    imgui_renderer_started = false;
}

void GameWindow::Impl::drop_context(ContextLoss how) {
    // The loss can be reported twice, by SDL's event and by the check on return; the second report
    // finds the work already done.
    if (suspension.holds(eng::FrameSuspension::Reason::no_context)) return;
    suspension.suspend(eng::FrameSuspension::Reason::no_context);
    if (how == ContextLoss::released) {
        SDL_GL_MakeCurrent(window, context);
        stop_renderer();
    } else {
        // SDL may have put a new context of its own in place of the lost one; the GUI's backend
        // still deletes its names, into that one, which holds none of them yet.
        LostContext lost;
        stop_renderer();
    }
    // Asked before the old context is deleted, since its handle is needed for the comparison. If
    // SDL has made another one current, that one is adopted. After an ordinary release the current
    // context is still the old one, so `context` becomes null and rebuild_context() creates a new
    // one.
    SDL_GLContext replacement = SDL_GL_GetCurrentContext();
    SDL_GL_DeleteContext(context);
    context = replacement != context ? replacement : nullptr;
    eng::Log::machine(eng::LogLevel::info, how == ContextLoss::released ? "OpenGL context released with every GPU object"
                                                                         : "OpenGL context lost: every GPU object is gone");
}

bool GameWindow::Impl::rebuild_context() {
    std::string error;
    if (context) {
        // SDL's own replacement of a lost context.
        SDL_GL_MakeCurrent(window, context);
        // An adopted context does not pass through make_context(), so the count and the shader
        // profile are dealt with here.
        ++contexts_made;
        set_shader_profile(profile);
    } else if (!make_context(error)) {
        context = nullptr;
    }
    if (context && !start_renderer(error)) {
        // A renderer that started only in part is taken down while its context still exists, so
        // the next try begins from nothing.
        stop_renderer();
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (!context) {
        // Tried again every frame, without a line each time.
        if (error != rebuild_failure) eng::Log::error("the OpenGL context could not be rebuilt: " + error);
        rebuild_failure = error;
        return false;
    }
    // Forgotten on success, so the same failure in a later loss is logged again.
    rebuild_failure.clear();
    // Lifted only once the renderer stands. frame() can then go on to draw in the very same call.
    suspension.resume(eng::FrameSuspension::Reason::no_context);
    eng::Log::machine(eng::LogLevel::info, "OpenGL context rebuilt: textures and models are uploaded again as they are drawn");
    return true;
}

void GameWindow::Impl::check_context_survived() {
    context_check_due = false;
    // Being unable to make the context current is taken as the sign of its loss. The flag is
    // cleared first, so each return to the foreground is checked once.
    if (context && SDL_GL_MakeCurrent(window, context) != 0) drop_context(ContextLoss::lost);
}

GameWindow::GameWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
GameWindow::~GameWindow() = default;

// Sets up SDL, the window, the context, ImGui and the renderer, in that order, as each builds on
// the one before. An early return destroys `impl`, which undoes the steps taken so far. `why`
// holds the failure that fits the current stage and becomes none only at the end.
std::unique_ptr<GameWindow> GameWindow::open(eng::World& world, const WindowSettings& settings, bool visible,
                                             std::string& error, OpenError& why) {
    auto impl = std::make_unique<Impl>(world);
    why = OpenError::no_display;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = fmt::format("no display: run with --headless or under Xvfb ({})", SDL_GetError());
        return nullptr;
    }
    impl->sdl_started = true;
    impl->gamepads = std::make_unique<GamepadFeed>();
    // With no display SDL falls back to drivers that show nothing; a player would see no window.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // A driver that shows nothing is accepted only when the environment names that same one: with
    // SDL_VIDEODRIVER=dummy the dummy driver passes, with the variable unset it is refused.
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        error = "no display: run with --headless or under Xvfb";
        return nullptr;
    }
    impl->profile = settings.profile;
    // The context's attributes go before the window is made: some drivers fix them with it.
    const bool es = settings.profile == GlProfile::es;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // With high density allowed, the drawable can have more pixels than the window has units,
    // which is why frame() asks for both sizes.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    impl->window = SDL_CreateWindow("Turret Rally", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                                    settings.height, flags);
    if (!impl->window) {
        error = fmt::format("no display: run with --headless or under Xvfb ({})", SDL_GetError());
        return nullptr;
    }
    if (!impl->make_context(error)) {
        why = OpenError::no_context;
        return nullptr;
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing of the GUI's layout is worth a file
    ImGui::StyleColorsDark();
    impl->fonts = UiFonts::load();
    ImGui_ImplSDL2_InitForOpenGL(impl->window, impl->context);
    impl->imgui_started = true;

    // Timer and sample-count queries are core in OpenGL 3.3; a software rasteriser's queries
    // time its own threads' work, so the processor's time can be asked for instead.
    std::string timing = settings.pass_timing;
    if (timing.empty()) {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string name = renderer ? renderer : "";
        const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                              name.find("swrast") != std::string::npos;
        timing = software ? "finish" : "queries";
    }
    // Any other word, "finish" included, turns timer queries off.
    impl->timer_queries = timing == "queries";
    if (!impl->start_renderer(error)) {
        why = OpenError::no_renderer;
        return nullptr;
    }
    // The world keeps the GUI's last pass for its dump after the window has gone.
    auto* gui_record = world.system<eng::GuiPassRecord>();
    // A world with a headless GUI and no record gets none added, and the GUI is then given a null
    // record.
    if (!gui_record && !world.system<eng::HeadlessGui>())
        gui_record = &world.add_system(std::make_unique<eng::GuiPassRecord>());
    impl->gui = std::make_unique<ImGuiGui>(impl->fonts, gui_record);
    // Taken after the slow part of starting up, so clock() begins near zero at the first frame.
    impl->opened_at = SDL_GetPerformanceCounter();
    impl->feed_screen_size();

    auto window = std::unique_ptr<GameWindow>(new GameWindow(std::move(impl)));
    if (auto* shell = world.system<eng::ShellSystem>()) {
        // The object sits on the heap, so this pointer stays good while the unique_ptr is handed
        // to the caller.
        GameWindow* self = window.get();
        shell->set_frame_grabber([self](eng::RgbaImage& image) { return self->grab(image); },
                                 eng::ShellSystem::Grab::at_frame_end);
        shell->set_context_dropper(
            [self](bool lost) { self->lose_context(lost ? ContextLoss::lost : ContextLoss::released); });
    }
    why = OpenError::none;
    return window;
}

// Returns false once a quit or a close was asked for, but still empties the queue first, so
// releases behind it are delivered.
bool GameWindow::pump_events() {
    Impl& m = *impl_;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                m.window_event(e.window);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                m.suspension.suspend(eng::FrameSuspension::Reason::background);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                m.suspension.resume(eng::FrameSuspension::Reason::background);
                // Only noted here; frame() does the check once no other reason keeps the window
                // away.
                m.context_check_due = true;
                break;
            // SDL found the context lost on the way back and may have made a new one.
            case SDL_RENDER_DEVICE_RESET: m.drop_context(ContextLoss::lost); break;
            case SDL_KEYDOWN: m.key(e.key, true); break;
            case SDL_KEYUP: m.key(e.key, false); break;
            case SDL_MOUSEBUTTONDOWN: m.mouse_button(e.button, true); break;
            case SDL_MOUSEBUTTONUP: m.mouse_button(e.button, false); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: m.finger(e.tfinger); break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                // Screen y grows downwards and is negated: a move of 10 pixels up has yrel -10 and
                // arrives as 1.0.
                if (auto* in = m.feed())
                    in->mouse_move(static_cast<float>(e.motion.xrel) * mouse_axis_per_pixel,
                                   -static_cast<float>(e.motion.yrel) * mouse_axis_per_pixel);
                m.pointers().move(m.world, eng::UiPointers::mouse,
                                  m.scale().to_reference({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
                break;
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                if (auto* in = m.feed()) in->scroll(static_cast<float>(e.wheel.y) * scroll_per_notch);
                break;
            default:
                if (m.gamepads) m.gamepads->handle(e, m.feed());
                break;
        }
    }
    return open;
}

// Decides first whether this frame may run, then steps, records the UI, draws and swaps. `w` and
// `h` are window units for layout, `dw` and `dh` pixels for OpenGL.
void GameWindow::frame(double real_seconds) {
    Impl& m = *impl_;
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(m.window, &w, &h);
    SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    // Worked out afresh on each call, so turning the window back needs no event to lift the hold.
    if (eng::TurnNotice::needed(w, h)) m.suspension.suspend(eng::FrameSuspension::Reason::turned);
    else m.suspension.resume(eng::FrameSuspension::Reason::turned);
    // Comes before the rebuild below, so a loss found here is repaired in the same frame.
    if (m.context_check_due && !m.away()) m.check_context_survived();
    // Nothing is drawn while away, so the context is rebuilt once the window is back.
    if (m.suspension.holds(eng::FrameSuspension::Reason::no_context) && !m.away() && !m.rebuild_context()) return;
    // While away nothing is stepped or drawn; the last frame stays on screen. An upright window
    // is held the same way and shows the notice to turn it.
    const std::optional<double> stepped = m.suspension.frame_length(real_seconds);
    if (!stepped) {
        // Drawing the notice needs a context and a visible window, so another reason held at the
        // same time rules it out.
        if (m.suspension.held_only_by(eng::FrameSuspension::Reason::turned)) m.paint_turn_notice(w, h, dw, dh);
        return;
    }
    // Read after the early returns, so held frames never enter the statistics.
    const double started = m.clock();
    // The player's fullscreen setting, applied when the settings panel changes it.
    const bool want_fullscreen = eng::user_settings(m.world).fullscreen;
    // The desktop flag contains the plain fullscreen bit, so either kind counts as fullscreen.
    const bool is_fullscreen = (SDL_GetWindowFlags(m.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (want_fullscreen != is_fullscreen) {
        SDL_SetWindowFullscreen(m.window, want_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // The switch can change the window's size, so the input system and the rest of this frame
        // take the new one. If the switch did not take, the next frame tries again.
        m.feed_screen_size();
        SDL_GetWindowSize(m.window, &w, &h);
        SDL_GL_GetDrawableSize(m.window, &dw, &dh);
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    m.gui->begin_pass(w, h);
    // Stepping happens inside the open ImGui frame and GUI pass, so controls the game draws during
    // a step have somewhere to go.
    m.world.step(*stepped);
    m.gui->end_pass();

    UiScale scale(w, h);
    // Only recorded for now; the pixels come after the scene's. It has to run before draw_scene()
    // because it returns the brightness the scene is drawn with.
    const float scene_brightness = UiPainter(m.fonts).paint(m.world, scale, *ImGui::GetBackgroundDrawList());
    double now = m.clock();
    std::vector<BannerStrip> banners;
    if (const auto* ledger = m.ledger()) {
        // Runs after the step and before current(), so an ad shown during this step has its panel
        // in this frame.
        m.ads.update(*ledger, now);
        banners = AdPanels::banner_strips(*ledger, scale.layout_size());
    }
    // The foreground list lies above ImGui's windows, and within it later calls cover earlier
    // ones: ads, then the store warning, then the overlay.
    paint_ads(*ImGui::GetForegroundDrawList(), m.fonts, scale, banners, m.ads.current(now), w, h);
    paint_store_warning(*ImGui::GetForegroundDrawList(), m.fonts, scale, m.world);
    if (m.overlay) m.paint_overlay(*ImGui::GetForegroundDrawList(), w);
    ImGui::Render();

    m.draw_scene(dw, dh, scene_brightness);
    m.passes->begin(Pass::ui, static_cast<long>(dw) * dh);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    m.passes->end(Pass::ui);
    m.passes->frame_done();
    m.show_frame(dw, dh);
    // The clock is read after the swap, so time spent in the swap counts as part of the frame's
    // work.
    m.account_frame(started, m.clock());
}

void GameWindow::set_overlay(bool on) {
    // Asking for the state it already has does nothing, so the statistics window is not restarted.
    if (impl_->overlay != on) impl_->toggle_overlay();
}

bool GameWindow::overlay() const { return impl_->overlay; }

void GameWindow::log_run_summary() const {
    eng::Log::machine(eng::LogLevel::info, FrameStats::describe("frame times over the run", impl_->stats.whole_run()));
    // Frames so slow that physics could not keep up: the game ran slower than real time.
    if (const std::uint64_t dropped = impl_->world.dropped_physics_steps())
        eng::Log::machine(eng::LogLevel::info,
                          fmt::format("physics steps dropped over the run: {} ({:.2f} s of game time)", dropped,
                                      static_cast<double>(dropped) * eng::World::physics_step_seconds));
}

void GameWindow::keep_next_frame() { impl_->keep_next_frame = true; }

// Gives a copy of the last frame read back, not of what is on screen now, and false until there
// has been one.
bool GameWindow::grab(eng::RgbaImage& image) const {
    if (impl_->kept_frame.width <= 0) return false;
    image = impl_->kept_frame;
    return true;
}

int GameWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return w;
}

int GameWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return h;
}

double GameWindow::clock() const { return impl_->clock(); }
bool GameWindow::suspended() const { return impl_->suspension.suspended(); }
void GameWindow::lose_context(ContextLoss how) { impl_->drop_context(how); }
// Asks the suspension rather than the pointer: an adopted context is not null, yet nothing can be
// drawn in it until the renderer is rebuilt.
bool GameWindow::has_context() const { return !impl_->suspension.holds(eng::FrameSuspension::Reason::no_context); }
int GameWindow::contexts_made() const { return impl_->contexts_made; }
bool GameWindow::vsync() const { return impl_->vsync; }
int GameWindow::display_index() const { return SDL_GetWindowDisplayIndex(impl_->window); }

}  // namespace app::window
