#include "window_fixture.h"

#include "ui/alerts.h"

#include <QDir>
#include <QtTest>

WindowFixture::WindowFixture()
    : previousDirectory_(QDir::currentPath())
{
    if (!directory_.isValid() || !QDir::setCurrent(directory_.path())) {
        error_ = QStringLiteral("no temporary current directory: ") + directory_.errorString();
    }
    tolvane::Alerts::Replace([this] { ++beeps_; },
                             [this](QWidget*, const QString& text) { warnings_ << text; });
    window_ = std::make_unique<tolvane::Main>();
    window_->show();
    if (error_.isEmpty() && !QTest::qWaitForWindowExposed(window_.get())) {
        error_ = QStringLiteral("the window was not exposed");
    }
}

WindowFixture::~WindowFixture()
{
    window_.reset();
    tolvane::Alerts::Replace({}, {});
    QDir::setCurrent(previousDirectory_);
}
