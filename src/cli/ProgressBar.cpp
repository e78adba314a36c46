/*
 * Keeps a one-line progress display at the bottom of a terminal and lets messages pass above it.
 * Step counts a finished item and redraws at limited intervals, Line composes the text from
 * counts, times and file name, and Draw overwrites the previous line. `drawn_` records whether a
 * bar is on screen, so Clear erases only what Draw put there. Nothing here takes a lock, so
 * callers must not use one bar from several threads at once.
 */
#include "cli/ProgressBar.h"

#include "cli/TerminalText.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarCells = 20;

std::string ClockText(double seconds) {
    // Rounded to the nearest second before splitting: 59.6 shows as "1:00", and 3725 as "1:02:05".
    const long s = long(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Terminal columns a UTF-8 character takes: two for the wide East Asian
// ranges a Japanese file name is made of, one otherwise.
int Columns(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                   (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                   (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                   (cp >= 0xFFE0 && cp <= 0xFFE6)
               ? 2
               : 1;
}

// The head of `text` that fits in `columns`, cut between whole characters.
std::string FitColumns(const std::string& text, int columns) {
    size_t at = 0;
    int used = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the character's length. A stray continuation byte, or a sequence cut
        // off by the end of the text, counts as a single byte, so the loop always advances and
        // never reads past the end.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + len > text.size()) len = 1;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
        // bytes.
        uint32_t cp = len == 1 ? lead : lead & (0x3F >> (len - 1));
        for (size_t k = 1; k < len; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
        const int w = Columns(cp);
        // A wide character that would straddle the limit is left out whole: 5 columns hold two
        // wide characters, not two and a half.
        if (used + w > columns) break;
        used += w;
        at += len;
    }
    return text.substr(0, at);
}

int TerminalColumns(std::FILE* stream) {
    winsize ws{};
    // The call fails when the stream is no terminal, and a width of 0 is no use either; both fall
    // back to 80.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

} // namespace

ProgressBar::ProgressBar(std::FILE* stream, int total, bool enabled)
    : stream_(stream), total_(total), enabled_(enabled) {
    if (enabled_) Draw();
}

std::string ProgressBar::Line(int done, int total, const std::string& current, double elapsed,
                              int columns) {
    // Rounds down, so 7 of 30 fills 4 of 20 cells and the bar is full only at the end; a total of
    // 0 shows it full. `done` must stay within 0 to `total`, or a cell count turns negative.
    const int filled = total > 0 ? done * kBarCells / total : kBarCells;
    std::string line = "[" + std::string(size_t(filled), '#') +
                       std::string(size_t(kBarCells - filled), '.') + "] " + std::to_string(done) +
                       "/" + std::to_string(total);
    std::string times = "  " + ClockText(elapsed);
    // Assumes the remaining items take the average time so far: 3 of 12 in 30 seconds leaves 90,
    // shown as "1:30 left". The test on `done` also avoids dividing by zero.
    if (done > 0 && done < total)
        times += ", " + ClockText(elapsed / done * (total - done)) + " left";
    // The file name gets whatever room the counts and times leave; the line
    // stays one column short of the edge so the terminal never wraps it.
    const int room = columns - 1 - int(line.size() + times.size()) - 1;
    // With 80 columns and 45 used by counts and times, the name gets 33, after one for the edge
    // and one for the space. With 3 or fewer it is dropped.
    if (room > 3 && !current.empty()) line += " " + FitColumns(current, room);
    return FitColumns(line + times, columns - 1);
}

void ProgressBar::Step(const std::string& current) {
    ++done_;
    current_ = TerminalSafe(current);
    const auto now = Clock::now();
    // The count and name are updated even when the redraw is skipped. The last item is drawn
    // regardless of the interval, so the bar ends on the full count.
    if (enabled_ && (now - lastDraw_ >= kRedrawInterval || done_ == total_)) {
        lastDraw_ = now;
        Draw();
    }
}

// Prints even when the bar is disabled. The bar is not redrawn here; it returns with a later Step
// that draws.
void ProgressBar::Message(const std::string& text) {
    Clear();
    std::fprintf(stream_, "%s\n", TerminalSafe(text).c_str());
    std::fflush(stream_);
}

void ProgressBar::Finish() {
    Clear();
}

double ProgressBar::ElapsedSeconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void ProgressBar::Draw() {
    const std::string line =
        Line(done_, total_, current_, ElapsedSeconds(), TerminalColumns(stream_));
    // The carriage return and erase sequence remove the old line first, so a shorter one leaves no
    // remains; without a line end, the next draw lands on the same row.
    std::fprintf(stream_, "\r\x1b[K%s", line.c_str());
    std::fflush(stream_);
    drawn_ = true;
}

void ProgressBar::Clear() {
    if (!drawn_) return;
    std::fprintf(stream_, "\r\x1b[K");
    drawn_ = false;
}
