// The launcher entry's progress on a private session bus, as a task bar that honours the
// launcher API receives it; and a desktop without a bus.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/LauncherEntry.h"
#include "fixtures/Ci.h"
#include "fixtures/Process.h"

namespace vorel {

// Records every Update signal of the launcher API.
class UpdateRecorder : public QObject {
    Q_OBJECT

public:
    struct Update {
        QString entry;
        QVariantMap properties;
    };
    std::vector<Update> updates;

public slots:
    void Record(const QString& entry, const QVariantMap& properties) { updates.push_back({entry, properties}); }
};

namespace {

// A session bus of the test's own: dbus-daemon started for it and ended with it.
class PrivateBus {
public:
    PrivateBus() {
        const testing::ProcessResult started =
            testing::RunProcess({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        std::istringstream lines(started.out);
        std::string line;
        if (std::getline(lines, line)) address = Trimmed(line);
        if (std::getline(lines, line)) pid = std::atoi(line.c_str());
    }
    ~PrivateBus() {
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    std::string address;
    int pid = 0;

private:
    static std::string Trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
};

TEST(LauncherEntry, ShowsTheProgressOnTheDesktopEntryAndTakesItOffAtTheEnd) {
    if (!testing::OnPath("dbus-daemon")) {
        if (testing::UnderCi()) FAIL() << "dbus-daemon is missing under CI";
        GTEST_SKIP() << "needs dbus-daemon (scripts/install-deps --test)";
    }
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    int argc = 1;
    char name[] = "launcher_entry_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    QDBusConnection listener = QDBusConnection::connectToBus(QString::fromStdString(bus.address),
                                                             QStringLiteral("listener"));
    ASSERT_TRUE(listener.isConnected());
    UpdateRecorder recorder;
    ASSERT_TRUE(listener.connect(QString(), QString(), QString::fromLatin1(LauncherEntry::kInterface),
                                 QStringLiteral("Update"), &recorder,
                                 SLOT(Record(QString, QVariantMap))));
    {
        LauncherEntry entry;
        entry.SetProgress(0.25);
        entry.SetProgress(0.2501);  // the same per mille: nothing new to show
        entry.SetProgress(0.5);
        entry.SetProgress(1.5);     // beyond the end: full
    }  // gone: the bar is taken off

    QElapsedTimer waited;
    waited.start();
    while (recorder.updates.size() < 4 && waited.elapsed() < 10'000) QCoreApplication::processEvents();

    ASSERT_EQ(recorder.updates.size(), 4u);
    const double expected[] = {0.25, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder.updates[i].entry, QStringLiteral("application://org.vorel.Vorel.desktop"));
        EXPECT_DOUBLE_EQ(recorder.updates[i].properties.value(QStringLiteral("progress")).toDouble(), expected[i]);
        EXPECT_TRUE(recorder.updates[i].properties.value(QStringLiteral("progress-visible")).toBool());
    }
    EXPECT_FALSE(recorder.updates[3].properties.value(QStringLiteral("progress-visible")).toBool());
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

// What the program does on a desktop without a bus; exits 0 when that left no bus connected.
[[noreturn]] void ShowProgressWithoutABus() {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir", 1);
    int argc = 1;
    char name[] = "launcher_entry_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    {
        LauncherEntry entry;
        entry.SetProgress(0.5);
    }
    QCoreApplication::processEvents();
    std::exit(QDBusConnection::sessionBus().isConnected() ? 3 : 0);
}

TEST(LauncherEntryDeathTest, WithoutASessionBusNothingFailsAndNoBusIsStarted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShowProgressWithoutABus(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorel

#include "LauncherEntryTest.moc"
