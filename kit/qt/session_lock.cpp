#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include "kit/qt/session.h"
#include "kit/qt/session_lock_relay.h"

namespace DuiLib {

namespace {

constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";
constexpr char kLogindSession[] = "org.freedesktop.login1.Session";

// The screen savers whose ActiveChanged(bool) says the screen locked: the
// freedesktop one (KDE, Xfce, …) and GNOME's.
struct ScreenSaver {
    const char* service;
    const char* path;
};
constexpr ScreenSaver kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

// logind's object path of session `id`: every byte outside [A-Za-z0-9], and
// a leading digit, is written as "_" and two hex digits.
QString LogindSessionPath(const std::string& id) {
    QString path = QString::fromLatin1(kLogindPath) + "/session/";
    for (size_t i = 0; i < id.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9' && i > 0);
        if (plain)
            path += QChar(c);
        else
            path += QString::asprintf("_%02x", c);
    }
    return path;
}

QDBusConnection Bus(const std::string& address, QDBusConnection::BusType type, const char* name) {
    if (address.empty()) return type == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                                                   : QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(QString::fromStdString(address), QString::fromLatin1(name));
}

}  // namespace

void SessionLockRelay::OnSessionLock(const QDBusMessage& message) {
    if (sessionPath_.isEmpty() || message.path() == sessionPath_) onLock_();
}

void SessionLockRelay::OnPrepareForSleep(bool start) {
    if (start) onLock_();
}

void SessionLockRelay::OnScreenSaverActive(bool active) {
    if (active) onLock_();
}

int WatchSessionLock(const SessionLockSources& sources, std::function<void()> onLock) {
    std::string session = sources.loginSession;
    if (session.empty()) session = qEnvironmentVariable("XDG_SESSION_ID").toStdString();
    // The relay lives with the application; a second watch replaces the first.
    const QString sessionPath = session.empty() ? QString() : LogindSessionPath(session);
    static SessionLockRelay* relay = nullptr;
    delete relay;
    relay = new SessionLockRelay(sessionPath, std::move(onLock), QCoreApplication::instance());
    int watched = 0;
    QDBusConnection system = Bus(sources.systemBus, QDBusConnection::SystemBus, "corvex-lock-system");
    if (system.isConnected()) {
        bool ok = system.connect(kLogind, kLogindPath, kLogindManager, "PrepareForSleep", relay,
                                 SLOT(OnPrepareForSleep(bool)));
        // Lock is sent on the session's own path; without a known session,
        // on any session's (a lock of every session locks this one too).
        ok = system.connect(kLogind, sessionPath, kLogindSession, "Lock", relay,
                            SLOT(OnSessionLock(QDBusMessage))) || ok;
        if (ok) ++watched;
    }
    QDBusConnection user = Bus(sources.sessionBus, QDBusConnection::SessionBus, "corvex-lock-session");
    if (user.isConnected()) {
        bool ok = false;
        for (const ScreenSaver& saver : kScreenSavers)
            ok = user.connect(saver.service, saver.path, saver.service, "ActiveChanged", relay,
                              SLOT(OnScreenSaverActive(bool))) || ok;
        if (ok) ++watched;
    }
    return watched;
}

}  // namespace DuiLib
