// The desktop's lock signals over D-Bus, on two private buses standing in for
// the system bus (logind) and the session bus (screen savers).

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <string>

#include "harness.h"
#include "kit/qt/session.h"

namespace DuiLib {
namespace {

// A bus of its own: dbus-daemon started for the test and ended with it.
struct PrivateBus {
    // The bus address from the daemon's first output line; it stays empty when the daemon could
    // not start, and the test then skips.
    std::string address;
    // The forked daemon's pid; it stays 0 when unknown, so the destructor signals nothing.
    pid_t pid = 0;
    PrivateBus() {
        // With --fork the daemon detaches, and the pipe carries only the address line and then the
        // pid line, both sent to descriptor 1.
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char line[512];
        // strcspn cuts the line at its newline, so the address holds no trailing line break.
        if (fgets(line, sizeof line, out)) address = std::string(line, strcspn(line, "\n"));
        if (fgets(line, sizeof line, out)) pid = static_cast<pid_t>(atol(line));
        pclose(out);
    }
    ~PrivateBus() {
        // Ends the daemon this object started; nothing waits for it to exit.
        if (pid > 0) kill(pid, SIGTERM);
    }
};

// A connection to `address` that owns `service` (empty: none), as the
// desktop's service would.
QDBusConnection Emitter(const std::string& address, const QString& name, const QString& service) {
    // Each emitter needs its own connection name, since several share one bus.
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(address), name);
    // An empty service leaves the connection without a well-known name, as for the "stranger"
    // sender whose signals must be ignored.
    if (!service.isEmpty()) {
        EXPECT_TRUE(c.registerService(service)) << service.toStdString();
    }
    return c;
}

// Pumps the Qt event queue in 10 ms slices until done() holds or ms milliseconds pass; the signals
// reach the watcher only while events are processed.
void RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(SessionLockTest, LogindAndScreenSaverSignalsLockOnlyWhenTheyMeanIt) {
    kittest::Setup();
    PrivateBus system, session;
    if (system.address.empty() || session.address.empty()) GTEST_SKIP() << "no dbus-daemon";
    int locks = 0;
    // The system bus, the session bus, and "2" as the session id; the test requires
    // WatchSessionLock to report 2 for these sources.
    SessionLockSources sources{system.address, session.address, "2"};
    ASSERT_EQ(WatchSessionLock(sources, [&locks] { ++locks; }), 2);

    QDBusConnection logind = Emitter(system.address, "logind", "org.freedesktop.login1");
    QDBusConnection fdo = Emitter(session.address, "fdo", "org.freedesktop.ScreenSaver");
    QDBusConnection gnome = Emitter(session.address, "gnome", "org.gnome.ScreenSaver");
    QDBusConnection stranger = Emitter(session.address, "stranger", "");
    struct Case {
        const char* name;
        QDBusConnection* from;
        const char* path;
        const char* interface;
        const char* member;
        QVariantList args;
        bool locks;
    } cases[] = {
        {"suspend", &logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
         {true}, true},
        {"resume", &logind, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
         {false}, false},
        // Session "2" lives on ".../session/_32" (a leading digit is escaped).
        {"this session locked", &logind, "/org/freedesktop/login1/session/_32", "org.freedesktop.login1.Session",
         "Lock", {}, true},
        {"another session locked", &logind, "/org/freedesktop/login1/session/_33",
         "org.freedesktop.login1.Session", "Lock", {}, false},
        {"screen saver on", &fdo, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true}, true},
        {"screen saver off", &fdo, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {false}, false},
        {"GNOME screen saver on", &gnome, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
         {true}, true},
        {"anyone else's signal", &stranger, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
         {true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is reset so that each case sees only its own signal.
        locks = 0;
        QDBusMessage signal = QDBusMessage::createSignal(c.path, c.interface, c.member);
        signal.setArguments(c.args);
        ASSERT_TRUE(c.from->send(signal));
        // A case that should lock returns as soon as the callback runs, within 3 s. A case that
        // should not waits the full 300 ms, long enough for a wrong lock to show.
        RunUntil([&locks] { return locks > 0; }, c.locks ? 3000 : 300);
        // Exactly one lock per meaning signal: a second callback for one signal fails as well.
        EXPECT_EQ(locks, c.locks ? 1 : 0);
    }
}

}  // namespace
}  // namespace DuiLib
