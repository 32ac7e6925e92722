#include "app/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vorel {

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
    // sessionBus() connects once and keeps its answer; without a bus it is simply not connected.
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
