/*
 * Checks requests to save a screenshot or open an outside address, then carries them out for one
 * world. The free save_screenshot and open_url find the world's ShellSystem and forward to it,
 * logging when there is none. A screenshot is either grabbed and written at once, or queued by
 * name until take_waiting_screenshots runs with a finished frame. An address must pass
 * url_problem, is then recorded, and goes to the host's opener or to a spawned program. The host
 * opener is shared by the process and copied into each shell as it is built.
 */
#include "engine/shell/shell_system.hpp"

#include <fmt/format.h>
#include <spawn.h>

#include <mutex>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/log.hpp"
#include "platform/shell.hpp"

extern char** environ;

namespace eng {

namespace {

// Shows control characters of a refused text as escapes, so the log line stays one line.
std::string printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
        else out += static_cast<char>(c);
    }
    return out;
}

bool starts_with_blind(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string screenshot_name_problem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return "the name must be a plain file name";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return "the name contains a control character";
    // Five characters is the shortest name with something before the extension: "a.png" passes,
    // ".png" alone is refused. The size test comes first because size() - 4 would wrap on a
    // shorter name.
    if (name.size() < 5 || !starts_with_blind(name.substr(name.size() - 4), ".png")) return "the name must end in \".png\"";
    return {};
}

}  // namespace

int spawn_and_reap(const std::string& program, const std::vector<std::string>& arguments, std::string& error) {
    std::vector<std::string> args;
    args.push_back(program);
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers go into the strings held by args, so args must be complete before this loop: a
    // later push_back could move the strings and leave argv dangling.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself rather than setting errno, so rc is what
    // strerror needs.
    if (rc != 0) {
        error = fmt::format("cannot start {}: {}", program, std::strerror(rc));
        return -1;
    }
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child ends; giving up then would leave the
        // child unreaped.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return pid;
}

namespace {
struct HostOpener {
    std::mutex mutex;
    ShellSystem::AddressOpener open;
};
// Built on first use, so it is ready even for a call made while other statics are still being set
// up.
HostOpener& host_opener() {
    static HostOpener h;
    return h;
}
}  // namespace

void ShellSystem::set_host_opener(AddressOpener opener) {
    auto& h = host_opener();
    std::lock_guard lock(h.mutex);
    h.open = std::move(opener);
}

ShellSystem::ShellSystem(World& world, bool launch_browser)
    : world_(world), launch_browser_(launch_browser), spawner_([](const std::string& program,
                                                                  const std::vector<std::string>& arguments,
                                                                  std::string& error) {
          // True means the child started, not that it succeeded: its exit status is read by the
          // reaping thread and dropped.
          return spawn_and_reap(program, arguments, error) > 0;
      }) {
    auto& h = host_opener();
    std::lock_guard lock(h.mutex);
    // A copy, so open_url can call it without taking the lock, and a later set_host_opener does
    // not reach this shell.
    host_opener_ = h.open;
}

void ShellSystem::set_frame_grabber(FrameGrabber grabber, Grab when) {
    for (const std::string& file_name : waiting_)
        Log::machine(LogLevel::warning, fmt::format("screenshot \"{}\" not saved: the window closed before its frame was drawn", file_name));
    waiting_.clear();
    grabber_ = std::move(grabber);
    grab_when_ = when;
}

bool ShellSystem::drop_drawing_context(bool lost) {
    if (!context_dropper_) return false;
    context_dropper_(lost);
    return true;
}

bool ShellSystem::save_screenshot(std::string_view file_name) {
    if (auto problem = screenshot_name_problem(file_name); !problem.empty()) {
        Log::error(fmt::format("screenshot \"{}\" refused: {}", printable(file_name), problem));
        return false;
    }
    if (grabber_ && grab_when_ == Grab::at_frame_end) {
        // True here means queued, not saved. The grab or the write can still fail later, and then
        // only the log tells.
        waiting_.emplace_back(file_name);
        return true;
    }
    RgbaImage image;
    if (!grabber_ || !grabber_(image)) {
        Log::machine(LogLevel::warning, fmt::format("screenshot \"{}\" not saved: this run has no rendered frame", file_name));
        return false;
    }
    return write_screenshot(std::string(file_name), image);
}

void ShellSystem::take_waiting_screenshots() {
    if (waiting_.empty()) return;
    std::vector<std::string> names;
    // Emptied before the grab, so a failed grab does not leave the names to be tried again, and a
    // name queued meanwhile waits for the next call.
    names.swap(waiting_);
    RgbaImage image;
    if (!grabber_ || !grabber_(image)) {
        for (const std::string& file_name : names)
            Log::machine(LogLevel::warning, fmt::format("screenshot \"{}\" not saved: this run has no rendered frame", file_name));
        return;
    }
    for (const std::string& file_name : names) write_screenshot(file_name, image);
}

bool ShellSystem::write_screenshot(const std::string& file_name, const RgbaImage& image) {
    std::filesystem::path relative = std::filesystem::path("screenshots") / file_name;
    if (auto problem = write_png(world_.data_dir() / relative, image); !problem.empty()) {
        Log::machine(LogLevel::error, "screenshot not saved: " + problem);
        return false;
    }
    // Listed only once the file is written, with forward slashes whatever the platform.
    screenshots_.push_back(relative.generic_string());
    Log::machine(LogLevel::info, "screenshot saved: " + relative.generic_string());
    return true;
}

bool ShellSystem::open_url(std::string_view address) {
    if (auto problem = shell::url_problem(address); !problem.empty()) {
        ++refused_;
        Log::error(fmt::format("refused to open address \"{}\": {}", printable(address), problem));
        return false;
    }
    // Recorded before anything is started, so the dumped list is the same whether this run
    // launches a browser, only records, or fails to start one.
    opened_.emplace_back(address);
    if (!launch_browser_) {
        Log::machine(LogLevel::info, fmt::format("address recorded, not opened (no browser in this run): {}", address));
        return true;
    }
    std::string error;
    // set_spawner clears host_opener_, which is what lets its spawner take effect here.
    const bool started = host_opener_ ? host_opener_(std::string(address), error)
                                      : spawner_(opener, {std::string(address)}, error);
    if (!started) {
        Log::machine(LogLevel::error, fmt::format("address \"{}\" not opened: {}", address, error));
        return false;
    }
    Log::machine(LogLevel::info, fmt::format("address opened: {}", address));
    return true;
}

void ShellSystem::dump(nlohmann::json& state) const {
    // Whether this machine may start a browser, and the files its screen gave, are kept out:
    // they describe the machine, and a replay must dump what the recorded run dumped.
    state["shell"] = {
        {"opened", opened_},
        {"refused", refused_},
    };
}

static const SystemFactories shell_factory("shell", 90, [](World& world, const SystemOptions& options) {
    return std::make_unique<ShellSystem>(world, !options.headless);
});

namespace shell {

namespace {
ShellSystem* of(World* world) { return world ? world->system<ShellSystem>() : nullptr; }
}  // namespace

std::string url_problem(std::string_view address) {
    if (address.empty()) return "the address is empty";
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7f) return "it contains a control character";
        if (c == ' ') return "it contains a space";
        if (c >= 0x80) return "it contains a character outside ASCII";
    }
    // These are refused even where a URL may hold them: a query such as ?x=1&y=2 is turned away
    // for its '&'.
    if (auto at = address.find_first_of("\"'`;|&$<>\\(){}"); at != std::string_view::npos)
        return fmt::format("it contains the character '{}'", address[at]);
    std::size_t scheme_end = 0;
    if (starts_with_blind(address, "https://")) scheme_end = 8;
    else if (starts_with_blind(address, "http://")) scheme_end = 7;
    else return "only http and https addresses are opened";
    if (address.size() == scheme_end || address[scheme_end] == '/' || address[scheme_end] == '?' || address[scheme_end] == '#')
        return "the address names no host";
    return {};
}

bool open_url(World& world, std::string_view address) {
    if (auto* s = of(&world)) return s->open_url(address);
    Log::error(fmt::format("address \"{}\" not opened: no shell in this world", printable(address)));
    return false;
}

bool save_screenshot(World& world, std::string_view file_name) {
    if (auto* s = of(&world)) return s->save_screenshot(file_name);
    Log::warning(fmt::format("screenshot \"{}\" not saved: no shell in this world", printable(file_name)));
    return false;
}

void quit(World& world) {
    Log::info("quit requested");
    world.request_quit();
}

}  // namespace shell
}  // namespace eng
