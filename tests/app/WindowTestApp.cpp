// One QApplication for the whole run of the window tests, made before the first test and
// destroyed after the last, while Qt's own globals still exist.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class WindowTestApp : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "vorel_window_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new WindowTestApp);

}  // namespace
