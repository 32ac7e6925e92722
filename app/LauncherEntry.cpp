#include "app/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel {

namespace {

// Whether the desktop session has a bus: its address in the environment, or the socket in the
// user's runtime directory. Without one the bus library would start a bus of its own for
// nobody to listen to.
bool SessionBusExists() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

LauncherEntry::LauncherEntry(QString desktopEntry) : m_desktopEntry(std::move(desktopEntry)) {}

LauncherEntry::~LauncherEntry() { Clear(); }

void LauncherEntry::SetProgress(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int perMille = static_cast<int>(std::lround(fraction * 1000));
    if (perMille == m_shownPerMille) return;
    m_shownPerMille = perMille;
    Send(fraction, true);
}

void LauncherEntry::Clear() {
    if (m_shownPerMille < 0) return;
    m_shownPerMille = -1;
    Send(0.0, false);
}

void LauncherEntry::Send(double fraction, bool visible) {
    static const bool busExists = SessionBusExists();
    if (!busExists) return;
    // sessionBus() connects once and keeps its answer; a bus that refuses leaves it unconnected.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kInterface),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    update << m_desktopEntry << properties;
    bus.send(update);
}

}  // namespace vorel
