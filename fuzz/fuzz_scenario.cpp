// Scenario scripts run against a small world with a button, a label and a tagged car. Lines that
// write files ("dump") are left out; at one frame a second, the longest wait is 3600 frames.
#include <cstdint>
#include <sstream>

#include "app/scenario_runner.hpp"
#include "fuzz/fuzz_support.hpp"
#include "platform/ui.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    std::vector<std::string> words;
    std::string problem;
    for (std::string line; std::getline(lines, line);)
        if (app::ScenarioRunner::split_line(line, words, problem) && !words.empty() && words[0] == "dump") return -1;
    eng::World world;
    auto& root = world.create_object("Root");
    auto& button = world.create_object("Button", &root.transform());
    button.add_component<eng::Button>();
    world.create_object("Label", &root.transform()).add_component<eng::Text>().text = "Score 0";
    world.create_object("Car").set_tag("player");
    std::ostringstream out;
    app::ScenarioRunner(world, 1).run_text("fuzz.txt", text, out);
    return 0;
}
