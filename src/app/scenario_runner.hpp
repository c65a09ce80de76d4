#pragma once
// Scenario scripts: one command per line that advances time, presses widgets and keys, writes
// saved keys and checks what the game shows. The verbs are the script commands of app/command_table
// (`turret-rally --help-scenario` lists them; docs/SCENARIOS.md describes them).
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/command_table.hpp"
#include "platform/world.hpp"

namespace app {

class ScenarioRunner {
public:
    ScenarioRunner(eng::World& world, int fps, ScriptInput input = {});

    // 0 when every line ran and every expectation held; 1 at the first failed expectation;
    // 2 for a line that cannot run (malformed, unknown verb, missing object). Messages go to `out`
    // as "FILE:LINE: ...".
    int run_file(const std::filesystem::path& script, std::ostream& out);
    int run_text(const std::string& shown_name, const std::string& text, std::ostream& out);

    // Splits a line into words; double quotes group words, '#' outside quotes starts a comment.
    // False, with the reason, for an unterminated quote.
    static bool split_line(const std::string& line, std::vector<std::string>& words, std::string& problem);

    // What one frame of `seconds` does; the world's own step unless set (a window draws each one).
    void set_frame_step(std::function<void(double seconds)> step) { frame_step_ = std::move(step); }

private:
    void step_frames(long long frames);
    eng::World& world_;
    int fps_;
    ScriptInput input_;
    std::function<void(double)> frame_step_;
};

}  // namespace app
