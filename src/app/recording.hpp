#pragma once
// Recorded runs: the seed, the saved game as it was at launch, and every input event of a run,
// frame by frame, in a small text format; a replay feeds them to a fresh world headless and
// steps the same frame lengths, so it ends in the same state.
//
//   turret-rally recording 2             format 2: a press the game made for a key is not held
//   seed 42
//   pref int total_coins 300
//   pref string Name "Player"          (JSON string)
//   click Canvas/Play                  events fed before the next frame, in order
//   axis -0.5 Gamepad LeftX            a game controller's stick, held from the next frame on
//   gui Start                          a GUI button taken inside the next frame
//   finger-down 3 412.5 630            a finger on a touch screen (id, point in layout pixels);
//   finger-move 3 420 628                also finger-up; the presses they make are not held
//   step 0.016666666666666666          one frame of that many real seconds
//   click Canvas/Home                  presses after the last frame (their handlers ran at once)
//   end                                the run closed normally (a crashed run has no end)
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/input_journal.hpp"
#include "platform/store.hpp"
#include "platform/world.hpp"

namespace app {

// Writes a run as it goes: each frame is flushed to the file when the next one starts, so a
// crash loses at most the frame it crashed in. It is also a system of the world it records,
// so that it sees each frame begin, and F12 saves a copy of the run so far.
class RunRecorder : public eng::System, public eng::InputJournal {
public:
    // Null, with `error` set, when the file cannot be written.
    static RunRecorder* attach(eng::World& world, const std::filesystem::path& file, std::uint64_t seed,
                               const std::vector<eng::StoreEntry>& saved_game, std::string& error);
    ~RunRecorder() override;

    void note(std::string event) override;
    void note_in_frame(std::string event) override;
    void frame_begin() override;
    void frame(float dt) override;
    // Writes the last frame and the end mark.
    void finish();

    const std::filesystem::path& file() const { return file_; }

private:
    RunRecorder(eng::World& world, std::filesystem::path file, std::ofstream out);
    void write_frame();

    eng::World& world_;
    std::filesystem::path file_;
    std::ofstream out_;
    std::vector<std::string> pending_;        // fed since the last frame began
    std::vector<std::string> frame_events_;   // fed before the running frame
    std::vector<std::string> in_frame_;       // taken inside the running frame
    std::optional<double> frame_seconds_;     // the running frame, not yet written
    bool finished_ = false;
};

struct Recording {
    // Format 1 also held each press the game made for a key (Escape pressing the pause button)
    // as a click of the player's, a frame after the key.
    static constexpr int current_format = 2;
    // The longest line a recording may have: room for a saved string of several megabytes,
    // which the recorder writes on one line, and still a bound on a damaged file.
    static constexpr std::size_t longest_line = 64u << 20;
    struct Event {
        int line = 0;
        std::string text;  // one event line, as written
    };
    struct Frame {
        std::vector<Event> events;
        double seconds = 0;
    };
    int format = current_format;
    std::uint64_t seed = 0;
    std::vector<eng::StoreEntry> saved_game;
    std::vector<Frame> frames;
    std::vector<Event> after_last_frame;  // presses whose handlers ran after the last frame
    bool complete = false;                // it ends with "end"
};

// Reads a recording; nullopt with `error` naming the file and line when it is not one.
std::optional<Recording> read_recording(const std::filesystem::path& file, std::string& error);

// In a replay of a format 1 recording, tells apart the clicks that were the game's own presses:
// each press the game makes (through its world's journal) lets the replay skip one recorded click
// of that button among the events fed after it, up to the next frame's step. Such a click was
// noted when the press ran, so it follows it; pressing it again would press twice, or press a
// button the first press took off the screen.
class CausedPressFilter : public eng::InputJournal {
public:
    // Makes the filter the world's journal; null for a recording that needs none.
    static std::shared_ptr<CausedPressFilter> attach(eng::World& world, const Recording& recording);

    void note(std::string) override {}
    void note_in_frame(std::string) override {}
    void note_caused(std::string event) override { caused_.push_back(std::move(event)); }

    // Whether the event is the record of a press the game made: it is skipped, once.
    bool skips(const std::string& event);
    // A frame's events are all fed: older presses match nothing after them.
    void frame_fed() { caused_.clear(); }

private:
    std::vector<std::string> caused_;
};

// Feeds one event line to the world as the player's input did. False, with `error` saying why,
// when the world cannot take it (the widget is gone or cannot be pressed): the replay has left
// the recorded run.
bool apply_recorded_event(eng::World& world, const std::string& event, std::string& error);

}  // namespace app
