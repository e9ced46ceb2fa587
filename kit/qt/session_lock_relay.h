#pragma once

// The receiver of the desktop's lock signals (its slots are what QtDBus
// calls); private to session_lock.cpp.

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

namespace DuiLib {

class SessionLockRelay : public QObject {
    Q_OBJECT
  public:
    // `sessionPath`: the logind session whose Lock counts (empty: any).
    SessionLockRelay(QString sessionPath, std::function<void()> onLock, QObject* parent)
        : QObject(parent), sessionPath_(std::move(sessionPath)), onLock_(std::move(onLock)) {}

  public slots:
    // logind's Session.Lock, on the session's object path.
    void OnSessionLock(const QDBusMessage& message);
    // logind's Manager.PrepareForSleep(true) before a suspend or hibernation.
    void OnPrepareForSleep(bool start);
    // A screen saver's ActiveChanged(true) when it turns on (the screen locks).
    void OnScreenSaverActive(bool active);

  private:
    QString sessionPath_;
    std::function<void()> onLock_;
};

}  // namespace DuiLib
