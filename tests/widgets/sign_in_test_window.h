#pragma once

#include "await_task.h"
#include "fake_account_service.h"
#include "platform_fakes.h"
#include "qstring_printer.h"
#include "screens/auth/auth_button.h"
#include "screens/auth/auth_page.h"
#include "screens/auth/auth_text_field.h"
#include "screens/auth/navigation_stack.h"
#include "screens/auth/sign_in_screen.h"
#include "services/orvane_auth_service.h"
#include "theme/orvane_theme.h"
#include "theme_screenshot.h"
#include "widget_lookup.h"
#include "widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The first page of the window: the sign-in screen while signed out, a stand-in for the home
// screen while signed in, swapped on every change of the auth service (the old screen goes
// after the current event, as the application's gate does it).
class GateStandIn : public QWidget
{
public:
    GateStandIn()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(&OrvaneAuthService::instance(), &OrvaneAuthService::changed, this,
                         [this] { rebuild(); });
        rebuild();
    }

    SignInScreen *signIn() const { return qobject_cast<SignInScreen *>(_screen.data()); }
    bool showsHome() const { return _screen && _screen->objectName() == QLatin1String("home"); }

private:
    void rebuild()
    {
        const bool signedIn = OrvaneAuthService::instance().isSignedIn();
        if (_screen && (showsHome() == signedIn))
            return;
        if (_screen) {
            _screen->hide();
            _screen->deleteLater();
        }
        if (signedIn) {
            _screen = new QLabel(QStringLiteral("Home of ") +
                                 OrvaneAuthService::instance().email().value_or(QString()));
            _screen->setObjectName(QStringLiteral("home"));
        } else {
            _screen = new SignInScreen;
        }
        layout()->addWidget(_screen);
    }

    QPointer<QWidget> _screen;
};

// A 1100 × 760 window whose navigation stack starts with the gate, an account service on a
// loopback site, and a fresh, initialised auth service that talks to it.
class SignInTestWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        OrvaneAuthService::resetInstance({OrvaneGraphql({account.endpoint()}), true});
        awaitTask(auth().initialize());
        window.resize(1100, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new NavigationStack(&window);
        gate = new GateStandIn;
        stack->push(gate);
        layout->addWidget(stack);
        SnackBarMessenger::instance().setHost(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        SnackBarMessenger::instance().hide();
        SnackBarMessenger::instance().setHost(nullptr);
    }

    static OrvaneAuthService &auth() { return OrvaneAuthService::instance(); }

    // A screen's text field and buttons, found by what screen readers call them.
    static QLineEdit *field(const QWidget *screen, const QString &name)
    {
        return named<QLineEdit>(screen, name);
    }
    static QAbstractButton *button(const QWidget *screen, const QString &name)
    {
        return named<QAbstractButton>(screen, name);
    }

    // The message shown under a field, empty when none: the text beside the field's own label.
    static QString fieldMessage(const QLineEdit *field)
    {
        for (const QString &text : shownTexts(field->parentWidget())) {
            if (text != field->accessibleName())
                return text;
        }
        return QString();
    }

    // The spinner a busy button shows in place of its label; screen readers call it as the button.
    static QWidget *spinner(const QAbstractButton *button)
    {
        return named(button, button->accessibleName());
    }

    // A button that turned busy: off, with its spinner in place of its label.
    static bool isBusy(const QAbstractButton *button)
    {
        return !button->isEnabled() && button->text().isEmpty() && spinner(button)->isVisible();
    }

    // Types into a field after clearing it.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    static void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Saves what the window shows once pending layout work is done.
    void screenshot(const QString &name)
    {
        QTest::qWait(20);
        saveScreenshot(&window, name);
    }

    // Waits until the window shows a snack bar, and returns its message.
    QString awaitSnack() const
    {
        const bool shown = QTest::qWaitFor([this] { return !snack().isEmpty(); }, 10000);
        return shown ? snack() : QString();
    }

    // The message of the snack bar shown, empty when none.
    QString snack() const { return snackMessage(&window); }

    // Waits for a page of a type on top of the stack.
    template <typename Page> Page *awaitTop()
    {
        const bool shown =
            QTest::qWaitFor([this] { return qobject_cast<Page *>(stack->top()) != nullptr; }, 5000);
        return shown ? qobject_cast<Page *>(stack->top()) : nullptr;
    }

    // The accessible names of the controls that Tab visits from `first`, in order, until it
    // comes back to `first`.
    static QStringList tabOrder(QWidget *first)
    {
        QStringList names;
        first->setFocus(Qt::TabFocusReason);
        QWidget *focused = QApplication::focusWidget();
        for (int i = 0; i < 20 && focused; ++i) {
            names << focused->accessibleName();
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = QApplication::focusWidget();
            if (focused == first)
                break;
        }
        return names;
    }

    PlatformFakes fakes;
    LoopbackSite site;
    FakeAccountService account{site};
    QWidget window;
    NavigationStack *stack = nullptr;
    GateStandIn *gate = nullptr;
};
