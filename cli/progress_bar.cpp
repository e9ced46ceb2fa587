#include "cli/progress_bar.h"

#include <iostream>

#include "platform/clock.h"
#include "platform/terminal.h"
#include "vault/progress_figures.h"

namespace cli {

ProgressBar::ProgressBar(const vault::JobProgress& progress, std::string verb, bool draw)
    : progress_(progress), verb_(std::move(verb)), draw_(draw) {}

void ProgressBar::Show(vault::JobKind) {}

std::string ProgressBar::Line(const vault::JobProgress& progress, int columns) {
    int percent = vault::JobPercent(progress);
    std::string head = std::to_string(percent) + "% ";
    while (head.size() < 5) head.insert(head.begin(), ' ');
    std::string info = " " + vault::JobInfoLine(progress);
    // The info line holds 6 two-column characters; the bar takes what is left.
    int width = columns - 1 - static_cast<int>(head.size()) - static_cast<int>(info.size()) + 6 - 2;
    if (width > 40) width = 40;
    std::string bar;
    if (width >= 10) {
        int filled = width * percent / 100;
        bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
    }
    return head + bar + info;
}

void ProgressBar::Post(vault::JobEvent event, int64_t lparam) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (event == vault::JOB_END) end_result_ = lparam;
    if (event == vault::JOB_STEP) {
        Announce();
        Draw(false);
    } else if (event == vault::JOB_END) {
        Announce();
        if (drawn_) {
            Draw(true);
            std::cerr << "\n" << std::flush;
            drawn_ = false;
        }
    }
}

void ProgressBar::Announce() {
    size_t done = static_cast<size_t>(progress_.filesDone.load());
    if (announced_ >= done) return;
    ClearLine();
    for (; announced_ < done; ++announced_)
        std::cout << verb_ << " " << progress_.FinishedItem(announced_) << "\n";
    std::cout << std::flush;
}

void ProgressBar::Draw(bool force) {
    if (!draw_) return;
    uint64_t now = platform::TickMs();
    if (!force && drawn_ && now - last_draw_ < 100) return;
    last_draw_ = now;
    std::cerr << "\r" << Line(progress_, platform::TerminalColumns()) << "\x1b[K" << std::flush;
    drawn_ = true;
}

void ProgressBar::ClearLine() {
    if (draw_ && drawn_) std::cerr << "\r\x1b[K" << std::flush;
    drawn_ = false;
}

}  // namespace cli
