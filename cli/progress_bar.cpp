#include "cli/progress_bar.h"

#include <iostream>

#include "cli/i18n.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "vault/progress_figures.h"

namespace cli {

ProgressBar::ProgressBar(const vault::JobProgress& progress, std::string verb, bool draw)
    : progress_(progress),
      verb_(std::move(verb)),
      draw_(draw),
      stdout_is_terminal_(platform::StdoutIsTerminal()) {}

void ProgressBar::Show(vault::JobKind) {}

namespace {

// Terminal columns of a UTF-8 text: the CJK characters of the catalogues
// (three-byte sequences) take two, everything else one.
int Columns(const std::string& text) {
    int columns = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        columns += (c >= 0xE3 && c <= 0xED) ? 2 : 1;
    }
    return columns;
}

}  // namespace

std::string ProgressBar::Line(const vault::JobProgress& progress, int columns) {
    int percent = vault::JobPercent(progress);
    std::string head = std::to_string(percent) + "% ";
    while (head.size() < 5) head.insert(head.begin(), ' ');
    // The figures the progress window shows, in the run's language.
    std::string info =
        " " + Fmt(_("{}/{} files {}/{} speed: {}/s"),
                  {std::to_string(progress.filesDone.load()),
                   std::to_string(progress.totalFiles.load()),
                   vault::FormatProgressSize(progress.bytesDone.load()),
                   vault::FormatProgressSize(progress.totalBytes.load()),
                   vault::FormatProgressSize(vault::JobSpeed(progress))});
    // The bar takes what is left of the line.
    int width = columns - 1 - static_cast<int>(head.size()) - Columns(info) - 2;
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
        FlushAnnounced(false);
        Draw(false);
    } else if (event == vault::JOB_END) {
        Announce();
        FlushAnnounced(true);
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
    unflushed_ = true;
}

void ProgressBar::FlushAnnounced(bool force) {
    if (!unflushed_) return;
    // A flush is a write call; thousands of small files a second would pay
    // one each. A reader still sees each line within a block's time.
    const uint64_t now = platform::TickMs();
    if (!force && !stdout_is_terminal_ && now - last_flush_ < kFlushMs) return;
    std::cout << std::flush;
    last_flush_ = now;
    unflushed_ = false;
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
