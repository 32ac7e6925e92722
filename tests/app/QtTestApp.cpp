// The widget tests need one QApplication for the whole run, made before the first test and
// destroyed after the last while Qt's own globals still exist; GoogleTest's main makes none.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtTestApp : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "vorel_widget_tests";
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

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtTestApp);

}  // namespace
