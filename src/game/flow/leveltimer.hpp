#pragma once
#include <vector>

#include "platform/behaviour.hpp"
#include "platform/ui.hpp"

class GamePlayController;

// The level's on-screen countdown: ticks once per second of game time and fails the level at 0:00.
class leveltimer : public eng::Behaviour {
public:
    eng::ObjectRef restart;
    eng::ObjectRef watchvideodialog;
    eng::Ref<eng::Image> barimg;
    eng::Ref<eng::Text> time;
    float tim = 0;
    int levelselectiontimer = 0;
    bool flag = true;
    int i = 0;
    int Minutes = 0;
    int Seconds = 0;
    int counter = 0;
    std::vector<int> time_given_min;
    std::vector<int> time_given_Sec;
    eng::Ref<GamePlayController> gm_controller;
    // Whether this countdown's time-out is what ended the level (the extension may reopen it).
    bool failed_level_for_time = false;
    // The button that opens the watch-video dialog (on the fail panel): shown only when the
    // countdown's own time-out ended the level, the one case where the minute can be granted.
    eng::ObjectRef watch_offer;

    void start() override;
    void frame() override;

    void CountDown();
    eng::Sequence Wait();
    void OnWatchclick();
    void MinusMinute();
    void MinusSeconds();
    void StopTimer();

    // "2:05", "12:30", "0:00".
    static std::string format_time(int minutes, int seconds);

private:
    void start_routine();
    void start_wait();
    // The one pending one-second wait; a new chain never starts beside it.
    eng::SequenceHandle running_wait;
};
