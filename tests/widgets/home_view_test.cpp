#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "screens/home/confirm_dialog.h"
#include "screens/home/error_state.h"
#include "screens/home/home_header.h"
#include "screens/home/home_view.h"
#include "screens/home/notice_box.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"

#include "theme_screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<AppRowState> row(const QString &name, InstallState state, const QString &installed,
                                 const QString &latest, bool comingSoon = false)
{
    CatalogEntry entry;
    entry.id = name.toLower();
    entry.name = name;
    entry.tagline = QStringLiteral("%1 for your Mac, from Orvane Labs.").arg(name);
    entry.productUrl = QStringLiteral("https://www.orvane.example/%1").arg(entry.id);
    if (!comingSoon)
        entry.latestManifestUrl =
            QStringLiteral("https://www.orvane.example/%1.json").arg(entry.id);
    entry.comingSoon = comingSoon;
    AppInstallStatus status{state, {}, std::nullopt};
    if (!installed.isEmpty())
        status.installed = {installed, QStringLiteral("/Applications/%1.app").arg(name)};
    if (!latest.isEmpty())
        status.latest = AppRelease{latest, QStringLiteral("https://www.orvane.example/a.dmg"),
                                   QStringLiteral("a.dmg"), std::nullopt};
    return std::make_shared<AppRowState>(
        AppRowState{entry, status, AppActionPhase::idle, 0, 0, std::nullopt});
}

std::vector<std::shared_ptr<AppRowState>> catalogRows()
{
    auto downloading =
        row(QStringLiteral("Loom"), InstallState::notInstalled, QString(), QStringLiteral("0.9.2"));
    downloading->phase = AppActionPhase::downloading;
    downloading->receivedBytes = 23 * 1048576;
    downloading->totalBytes = 61 * 1048576;
    return {row(QStringLiteral("Quill"), InstallState::updateAvailable, QStringLiteral("1.2.0"),
                QStringLiteral("1.3.0")),
            row(QStringLiteral("Lumen"), InstallState::upToDate, QStringLiteral("4.0.1"),
                QStringLiteral("4.0.1")),
            downloading,
            row(QStringLiteral("Atlas"), InstallState::unknown, QString(), QString(), true)};
}

class HomeViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        window.resize(1100, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        HomeActions actions;
        actions.refresh = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        actions.installOrUpdate = [this](QString id) { installed.append(id); };
        actions.openProductPage = [this](QString url) { opened.append(url); };
        actions.performSelfUpdate = [this]() -> QCoro::Task<> {
            ++selfUpdates;
            co_return;
        };
        actions.signOut = [this]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        };
        view = new HomeView(actions);
        layout->addWidget(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
    }

    void shot(const char *name)
    {
        if (QWidget *focused = QApplication::focusWidget(); focused && !view->openDialog())
            focused->clearFocus();
        QTest::qWait(30);
        EXPECT_FALSE(
            saveScreenshot(&window, QStringLiteral("home_%1").arg(QLatin1String(name))).isEmpty());
    }

    HomeState listed()
    {
        HomeState state;
        state.loading = false;
        state.rows = catalogRows();
        state.email = QStringLiteral("ada@orvane.example");
        return state;
    }

    QWidget window;
    HomeView *view = nullptr;
    int refreshes = 0;
    int selfUpdates = 0;
    int signOuts = 0;
    QStringList installed;
    QStringList opened;
};

TEST_F(HomeViewTest, FirstDisplayShowsOnlyTheLoadingRingAndABusyRefreshButton)
{
    HomeState state;
    state.email = QStringLiteral("ada@orvane.example");
    view->rebuild(state);
    EXPECT_TRUE(view->loadingIndicator()->isVisible());
    EXPECT_FALSE(view->cardList()->isVisible());
    EXPECT_FALSE(view->errorState()->isVisible());
    EXPECT_FALSE(view->header()->refreshButton()->isEnabled());
    EXPECT_TRUE(view->header()->refreshSpinner()->isVisible());
    EXPECT_EQ(view->introduction()->accessibleName(),
              QStringLiteral(
                  "Install and update Zivovurede apps from www.orvane.example. We detect what you "
                  "already have and compare it to the latest release."));
    shot("loading");
}

TEST_F(HomeViewTest, FailedLoadWithoutRowsShowsTheErrorPanelWhoseButtonRetries)
{
    HomeState state;
    state.loading = false;
    state.error = QStringLiteral("Exception: Catalog request failed (HTTP 503)");
    view->rebuild(state);
    ASSERT_TRUE(view->errorState()->isVisible());
    EXPECT_EQ(view->errorState()->messageLabel()->text(), *state.error);
    EXPECT_EQ(view->errorState()->retryButton()->text(), QStringLiteral("Try again"));
    QTest::mouseClick(view->errorState()->retryButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(view->header()->emailLabel()->isVisible());
    shot("error");
}

TEST_F(HomeViewTest, ListWithNoticesShowsEveryCardAndKeepsRowsDuringAFailedRefresh)
{
    HomeState state = listed();
    state.catalogNotice = QStringLiteral("built-in");
    state.selfUpdateVersion = QStringLiteral("1.1.0");
    state.selfUpdate.notice = QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).");
    view->rebuild(state);
    ASSERT_TRUE(view->cardList()->isVisible());
    EXPECT_EQ(view->cardList()->count(), 4);
    EXPECT_TRUE(view->catalogNotice()->isVisible());
    EXPECT_TRUE(view->selfUpdateBanner()->isVisible());
    EXPECT_LT(view->catalogNotice()->mapTo(view, QPoint()).y(),
              view->selfUpdateBanner()->mapTo(view, QPoint()).y());
    EXPECT_TRUE(view->catalogNotice()->message().startsWith(
        QStringLiteral("Using built-in product list (catalog not on www.orvane.example yet).")));
    shot("list");

    QTest::mouseClick(view->cardList()->card(0)->actionButton(), Qt::LeftButton);
    QTest::mouseClick(view->cardList()->card(1)->productPageButton(), Qt::LeftButton);
    EXPECT_EQ(installed, QStringList{QStringLiteral("quill")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.orvane.example/lumen")});

    // A refresh that runs or fails with rows present leaves the list; only the header shows it.
    state.loading = true;
    state.error = QStringLiteral("Exception: offline");
    view->rebuild(state);
    EXPECT_TRUE(view->cardList()->isVisible());
    EXPECT_FALSE(view->errorState()->isVisible());
    EXPECT_FALSE(view->header()->refreshButton()->isEnabled());
}

TEST_F(HomeViewTest, EmptyCatalogShowsAnEmptyList)
{
    HomeState state;
    state.loading = false;
    view->rebuild(state);
    EXPECT_TRUE(view->cardList()->isVisible());
    EXPECT_EQ(view->cardList()->count(), 0);
    EXPECT_FALSE(view->errorState()->isVisible());
}

TEST_F(HomeViewTest, SignOutAsksFirstAndOnlyAConfirmationSignsOut)
{
    view->rebuild(listed());
    struct Case
    {
        const char *how;
        int signOuts;
    };
    int expected = 0;
    for (const Case c : {Case{"escape", 0}, Case{"outside", 0}, Case{"cancel", 0}, Case{"space", 0},
                         Case{"confirm", 1}}) {
        QTest::mouseClick(view->header()->signOutButton(), Qt::LeftButton);
        ConfirmDialog *dialog = view->openDialog();
        ASSERT_NE(dialog, nullptr) << c.how;
        EXPECT_EQ(dialog->panel()->accessibleName(), QStringLiteral("Sign out?"));
        if (std::string(c.how) == "confirm")
            shot("sign_out_dialog");
        const std::string how = c.how;
        if (how == "escape")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else if (how == "outside")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 700));
        else if (how == "cancel")
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else if (how == "space") // on the button the dialog opened with
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        else
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        expected += c.signOuts;
        EXPECT_EQ(signOuts, expected) << c.how;
        EXPECT_EQ(view->openDialog(), nullptr) << c.how;
    }
}

TEST_F(HomeViewTest, SelfUpdateDialogIsOfferedOncePerVersionAfterTheNextFrame)
{
    HomeState state = listed();
    state.selfUpdateVersion = QStringLiteral("1.1.0");
    state.selfUpdate.notice = QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).");
    view->rebuild(state);
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    EXPECT_EQ(view->openDialog(), nullptr) << "the dialog waits for the next frame";
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->openDialog() != nullptr; }));
    ConfirmDialog *dialog = view->openDialog();
    EXPECT_EQ(dialog->panel()->accessibleName(), QStringLiteral("Update Orvane Core?"));
    EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton()) << "Later, the safe answer";
    shot("self_update_dialog");
    // Neither Escape nor a click outside closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 700));
    ASSERT_EQ(view->openDialog(), dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); // Later
    QCoreApplication::processEvents();
    EXPECT_EQ(selfUpdates, 0);

    // Not again for the same version.
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    QTest::qWait(20);
    EXPECT_EQ(view->openDialog(), nullptr);

    // A newer release is offered, and accepting it starts the update.
    state.selfUpdateVersion = QStringLiteral("1.2.0");
    view->rebuild(state);
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->openDialog() != nullptr; }));
    QTest::mouseClick(view->openDialog()->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(selfUpdates, 1);
}

TEST_F(HomeViewTest, NoSelfUpdateDialogWhileAnUpdateRuns)
{
    HomeState state = listed();
    state.selfUpdateVersion = QStringLiteral("1.1.0");
    state.selfUpdate = {QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0)."),
                        std::nullopt, AppActionPhase::downloading, 5 * 1048576, 20 * 1048576};
    view->rebuild(state);
    view->promptSelfUpdateDialog(state.selfUpdateVersion, state.selfUpdate.phase);
    QTest::qWait(20);
    EXPECT_EQ(view->openDialog(), nullptr);
    EXPECT_TRUE(view->selfUpdateBanner()->progressBar()->isVisible());
    shot("self_update_downloading");
}

TEST_F(HomeViewTest, AClickedButtonThatIsDisabledHandsItsFocusToNoOtherControl)
{
    HomeState state = listed();
    view->rebuild(state);
    QTest::mouseClick(view->header()->refreshButton(), Qt::LeftButton);
    ASSERT_EQ(refreshes, 1);
    state.loading = true;
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "Refresh turned busy";

    state.loading = false;
    view->rebuild(state);
    AppCard *quill = view->cardList()->card(0);
    QTest::mouseClick(quill->actionButton(), Qt::LeftButton);
    ASSERT_EQ(installed, QStringList{QStringLiteral("quill")});
    state.rows[0]->phase = AppActionPhase::downloading;
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "Update turned into Downloading…";
    EXPECT_FALSE(quill->productPageButton()->hasFocus());
    QTest::qWait(30);
    EXPECT_FALSE(
        saveScreenshot(&window, QStringLiteral("home_downloading_after_a_click")).isEmpty());
}

TEST_F(HomeViewTest, KeyboardReachesHeaderButtonsAndCards)
{
    view->rebuild(listed());
    view->header()->signOutButton()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->header()->refreshButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view->cardList()->card(0)->actionButton());
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        const QString name =
            button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        EXPECT_FALSE(name.isEmpty()) << button->metaObject()->className();
    }
}

} // namespace
