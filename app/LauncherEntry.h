#pragma once
#include <QString>

namespace vorel {

// The program's entry in the desktop's task bar or dock, where the desktop shows progress on
// it: the launcher API's Update signal on the session bus, for the installed desktop entry.
// Without a session bus, or on a desktop that ignores the signal, nothing happens.
class LauncherEntry {
public:
    // The entry named by desktopEntry ("application://org.vorel.Vorel.desktop").
    explicit LauncherEntry(QString desktopEntry = QStringLiteral("application://org.vorel.Vorel.desktop"));
    ~LauncherEntry();  // takes the bar off the entry when it is still shown
    LauncherEntry(const LauncherEntry&) = delete;
    LauncherEntry& operator=(const LauncherEntry&) = delete;

    // Shows fraction (0 to 1) of the work done; sends only when the shown per mille changes.
    void SetProgress(double fraction);
    // Takes the bar off the entry.
    void Clear();

    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kObjectPath = "/com/canonical/unity/launcherentry/vorel";

private:
    void Send(double fraction, bool visible);

    QString m_desktopEntry;
    int m_shownPerMille = -1;  // -1: no bar shown
};

}  // namespace vorel
