// The batch's one-line progress bar on a terminal: done/total, the current
// file, elapsed and remaining time, redrawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class ProgressBar {
  public:
    using Clock = std::chrono::steady_clock;

    // Draws only when `enabled` (standard error is a terminal).
    ProgressBar(std::FILE* stream, int total, bool enabled);
    // One more output finished, `current` the file it came from.
    void Step(const std::string& current);
    // A message line that must not be drawn over: clears the bar first.
    // Control characters in it (from file names) are shown escaped.
    void Message(const std::string& text);
    // Takes the bar off the line before something else is printed on the
    // same terminal; the next step draws it again.
    void Clear();
    // Clears the bar for good.
    void Finish();

    double ElapsedSeconds() const;

    // The bar's text for `done` of `total` after `elapsed` seconds, fitted
    // into `columns` terminal columns.
    static std::string Line(int done, int total, const std::string& current, double elapsed,
                            int columns);

  private:
    void Draw();

    std::FILE* stream_;
    int total_;
    bool enabled_;
    int done_ = 0;
    std::string current_;
    bool drawn_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
};
