#include "app/scenario_runner.hpp"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/command_table.hpp"

namespace app {

namespace {

// One line's words through the table: the verb found, its arguments checked, its function run.
void run_words(CommandContext& context, const std::vector<std::string>& words) {
    auto [command, args] = commands().parse_script(words);
    command->run(context, args);
}

}  // namespace

// fps divides one second in step_frames and so must be positive.
ScenarioRunner::ScenarioRunner(eng::World& world, int fps, ScriptInput input)
    : world_(world), fps_(fps), input_(std::move(input)) {}

// Runs frames of equal length, 1/fps seconds each, through the replacement step if one was set and
// otherwise straight on the world. Zero frames does nothing.
void ScenarioRunner::step_frames(long long frames) {
    for (long long i = 0; i < frames; ++i) {
        if (frame_step_) frame_step_(1.0 / fps_);
        else world_.step(1.0 / fps_);
    }
}

namespace {

bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; }

// The quoted word that starts at `i` (on its opening quote), with \" and \\ read as the
// characters they stand for; `i` ends past the closing quote. Empty `problem` when it is whole.
std::string quoted_word(const std::string& line, std::size_t& i, std::string& problem) {
    std::string word;
    for (++i; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
            word += line[++i];
        } else if (line[i] == '"') {
            ++i;
            if (i < line.size() && !is_blank(line[i])) problem = "a closing double quote must end its word";
            return word;
        } else {
            word += line[i];
        }
    }
    problem = "unterminated double quote";
    return word;
}

}  // namespace

bool ScenarioRunner::split_line(const std::string& line, std::vector<std::string>& words, std::string& problem) {
    words.clear();
    problem.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (is_blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            word = quoted_word(line, i, problem);
            if (!problem.empty()) return false;
        } else {
            while (i < line.size() && !is_blank(line[i])) word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

int ScenarioRunner::run_file(const std::filesystem::path& script, std::ostream& out) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        out << script.string() << ": cannot be read\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return run_text(script.string(), text.str(), out);
}

int ScenarioRunner::run_text(const std::string& shown_name, const std::string& text, std::ostream& out) {
    // Wait lengths arrive as microseconds of real time, so that 3.5 s at 60 fps is 210 frames.
    CommandContext context{world_, input_, [this](long long n) {
                               if (n < 0) n = std::llround(static_cast<double>(-n) * 1e-6 * fps_);
                               step_frames(n);
                           },
                           static_cast<long long>(max_wait_seconds) * fps_};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    while (std::getline(lines, line)) {
        ++number;
        std::string problem;
        if (!split_line(line, words, problem)) {
            out << fmt::format("{}:{}: {}: {}\n", shown_name, number, problem, line);
            return 2;
        }
        if (words.empty()) continue;
        try {
            run_words(context, words);
        } catch (const CommandStop& stop) {
            if (stop.code == 2)
                out << fmt::format("{}:{}: {}: {}\n", shown_name, number, stop.message, line);
            else
                out << fmt::format("{}:{}: {}\n", shown_name, number, stop.message);
            return stop.code;
        } catch (const std::exception& e) {
            // Whatever else a line trips over, it stops the script here, naming the line.
            out << fmt::format("{}:{}: the line cannot run: {}: {}\n", shown_name, number, e.what(), line);
            return 2;
        }
    }
    return 0;
}

}  // namespace app
