/*
 * Tests the home view on its own, without a controller or network. The fixture gives it actions
 * that count calls or record their arguments; a test then hands it a HomeState through rebuild and
 * checks what is visible, focused, announced or exposed to screen readers. Rows are shared
 * pointers, so a test can change one in place, but the view takes notice at the next rebuild.
 * Dialogs and their answers pass through the event loop, which is why tests wait for them and
 * TearDown processes the events that remain.
 */
#include "screens/home/app_card.h"
#include "screens/home/app_icon.h"
#include "screens/home/card_list.h"
#include "screens/home/error_state.h"
#include "screens/home/home_header.h"
#include "screens/home/home_view.h"
#include "screens/home/notice_box.h"
#include "theme/keyboard_focus.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_announcer.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"
#include "widgets/orvane_status_chip.h"

#include "accessible_tree.h"
#include "dialog_answers.h"
#include "theme_screenshot.h"
#include "widget_lookup.h"

#include <QAbstractButton>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds an idle row without progress or error. An empty installed or latest string means there is
// no such version. The state is taken as given and not worked out from the versions, so the caller
// has to pass a combination that fits, such as updateAvailable with 1.2.0 and 1.3.0.
std::shared_ptr<AppRowState> row(const QString &name, InstallState state, const QString &installed,
                                 const QString &latest, bool comingSoon = false)
{
    CatalogEntry entry;
    // The id is the name in lower case and also ends the product address: Quill gives quill and a
    // page ending in /quill. The tests compare the recorded actions with these values.
    entry.id = name.toLower();
    entry.name = name;
    entry.tagline = QStringLiteral("%1 for your Mac, from Orvane Labs.").arg(name);
    entry.productUrl = QStringLiteral("https://www.orvane.example/%1").arg(entry.id);
    // An application that is still to come has no manifest to read, so its address stays unset.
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

// One row for each situation a card can show: an update, up to date, a running download and coming
// soon. Tests reach rows by index (0 Quill, 1 Lumen, 2 Loom) and expect the cards in this order.
// Each call builds new row objects, so changing one list leaves another alone.
std::vector<std::shared_ptr<AppRowState>> catalogRows()
{
    auto downloading =
        row(QStringLiteral("Loom"), InstallState::notInstalled, QString(), QStringLiteral("0.9.2"));
    downloading->phase = AppActionPhase::downloading;
    // Byte counts in units of 1024 * 1024. The accessibility test expects the percentage that
    // follows from 23 and 61, so changing either number changes that test.
    downloading->receivedBytes = 23 * 1048576;
    downloading->totalBytes = 61 * 1048576;
    return {row(QStringLiteral("Quill"), InstallState::updateAvailable, QStringLiteral("1.2.0"),
                QStringLiteral("1.3.0")),
            row(QStringLiteral("Lumen"), InstallState::upToDate, QStringLiteral("4.0.1"),
                QStringLiteral("4.0.1")),
            downloading,
            row(QStringLiteral("Atlas"), InstallState::unknown, QString(), QString(), true)};
}

// Holds a HomeView in an active window, together with the records its actions write to. Lookups go
// by accessible name and also find hidden parts, so a test can ask whether a part is visible.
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
        // The coroutine actions finish without suspending, so their counters have risen by the
        // time the call returns. They capture the fixture, which outlives the view.
        actions.refresh = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        // The id is recorded and nothing is installed, so a test has to change the row's phase
        // itself to play the controller's part.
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
        // The layout makes the window the view's parent, and the window deletes it; the fixture's
        // pointer does not own it.
        layout->addWidget(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // QApplication::focusWidget() is null while no window of the application is active, and
        // many tests here check the focus.
        window.activateWindow();
    }

    void TearDown() override
    {
        // A dialog's answer reaches the coroutine that opened it through a queued connection:
        // delivered here, so that no coroutine is left waiting when the test ends.
        QCoreApplication::processEvents();
    }

    void shot(const char *name)
    {
        // Takes the focus away so that pictures do not depend on where a test left it. An open
        // dialog keeps its focus, since the focused button is part of how it looks.
        if (QWidget *focused = QApplication::focusWidget(); focused && !openDialog(&window))
            focused->clearFocus();
        QTest::qWait(30);
        EXPECT_FALSE(
            saveScreenshot(&window, QStringLiteral("home_%1").arg(QLatin1String(name))).isEmpty());
    }

    HomeState listed()
    {
        HomeState state;
        // A new HomeState is loading by default, as the first display test relies on, so a
        // finished state has to say so.
        state.loading = false;
        state.rows = catalogRows();
        state.email = QStringLiteral("ada@orvane.example");
        return state;
    }

    // The list under the catalog notice and the self-update banner.
    HomeState withNotices()
    {
        HomeState state = listed();
        // This is a short reason, not the shown sentence: the view turns it into the text about
        // the built-in product list that the list test checks.
        state.catalogNotice = QStringLiteral("built-in");
        state.selfUpdateVersion = QStringLiteral("1.1.0");
        state.selfUpdate.notice =
            QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).");
        return state;
    }

    // The view's parts, found as screen readers find them.
    QAbstractButton *button(const QString &name) const
    {
        return named<QAbstractButton>(view, name);
    }
    QWidget *headerSpinner() const
    {
        // Looks up the header first and then the spinner inside it, so that a part of the same
        // name elsewhere in the view could not be taken for it.
        return named(named<HomeHeader>(view, header), QStringLiteral("Refreshing"));
    }
    CardList *list() const { return named<CardList>(view, QStringLiteral("Applications")); }
    ErrorState *errorPanel() const
    {
        return named<ErrorState>(view, QStringLiteral("Could not load catalog"));
    }
    NoticeBox *catalogNotice() const
    {
        return named<NoticeBox>(view, QStringLiteral("Catalog notice"));
    }
    SelfUpdateBanner *banner() const
    {
        return named<SelfUpdateBanner>(view, QStringLiteral("Orvane Core update"));
    }
    AppCard *card(const QString &name) const { return named<AppCard>(view, name); }
    // The cards shown, in list order.
    QList<AppCard *> cards() const
    {
        QList<AppCard *> shown;
        // findChildren follows the object tree, which need not match the order on the screen, and
        // it also returns hidden cards. The visible ones are therefore picked out and then sorted.
        for (AppCard *card : view->findChildren<AppCard *>()) {
            if (card->isVisible())
                shown.append(card);
        }
        // Positions are mapped to the view, because a card's own y counts from its parent and the
        // list can scroll.
        std::sort(shown.begin(), shown.end(), [this](AppCard *a, AppCard *b) {
            return a->mapTo(view, QPoint()).y() < b->mapTo(view, QPoint()).y();
        });
        return shown;
    }

    // The header's accessible name is its title, so the lookup needs exactly this text.
    const QString header = QStringLiteral("Desktop installer · macOS");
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
    // The default state is loading, with no rows and no error, which is what the view gets before
    // the first catalog arrives.
    HomeState state;
    state.email = QStringLiteral("ada@orvane.example");
    view->rebuild(state);
    EXPECT_TRUE(named(view, QStringLiteral("Loading catalog"))->isVisible());
    // List and error panel exist from the start and are merely hidden; a null result from the
    // lookup would crash here.
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(errorPanel()->isVisible());
    EXPECT_FALSE(button(QStringLiteral("Refresh"))->isEnabled());
    EXPECT_TRUE(headerSpinner()->isVisible());
    EXPECT_TRUE(isShown<QLabel>(
        view, QStringLiteral("Install and update Zivovurede apps from www.orvane.example. We "
                             "detect what you already have and compare it to the latest "
                             "release.")));
    shot("loading");
}

TEST_F(HomeViewTest, FailedLoadWithoutRowsShowsTheErrorPanelWhoseButtonRetries)
{
    HomeState state;
    // With loading over and no rows to show, the error decides what the view displays.
    state.loading = false;
    state.error = QStringLiteral("Exception: Catalog request failed (HTTP 503)");
    view->rebuild(state);
    ASSERT_TRUE(errorPanel()->isVisible());
    EXPECT_TRUE(shownTexts(errorPanel()).contains(*state.error));
    EXPECT_EQ(button(QStringLiteral("Try again"))->text(), QStringLiteral("Try again"));
    QTest::mouseClick(button(QStringLiteral("Try again")), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    // This state carries no email, so the header must not show one.
    EXPECT_FALSE(shownTexts(view).contains(QStringLiteral("ada@orvane.example")));
    shot("error");
}

TEST_F(HomeViewTest, ListWithNoticesShowsEveryCardAndKeepsRowsDuringAFailedRefresh)
{
    HomeState state = withNotices();
    view->rebuild(state);
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(cards().size(), 4);
    EXPECT_TRUE(catalogNotice()->isVisible());
    EXPECT_TRUE(banner()->isVisible());
    // A smaller y is higher up: the catalog notice stands above the banner.
    EXPECT_LT(catalogNotice()->mapTo(view, QPoint()).y(), banner()->mapTo(view, QPoint()).y());
    EXPECT_TRUE(shownTexts(catalogNotice())
                    .value(0)
                    .startsWith(QStringLiteral(
                        "Using built-in product list (catalog not on www.orvane.example yet).")));
    shot("list");

    // An action reports the application's id, a product link its address; each press must add
    // exactly one entry.
    QTest::mouseClick(card(QStringLiteral("Quill"))->actionButton(), Qt::LeftButton);
    QTest::mouseClick(card(QStringLiteral("Lumen"))->productPageButton(), Qt::LeftButton);
    EXPECT_EQ(installed, QStringList{QStringLiteral("quill")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.orvane.example/lumen")});

    // A refresh that runs or fails with rows present leaves the list; only the header shows it.
    state.loading = true;
    // Now the state is loading and has an error as well. Without rows this would bring up the ring
    // or the error panel; the rows take precedence over both.
    state.error = QStringLiteral("Exception: offline");
    view->rebuild(state);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_FALSE(errorPanel()->isVisible());
    EXPECT_FALSE(button(QStringLiteral("Refresh"))->isEnabled());
}

TEST_F(HomeViewTest, EmptyCatalogShowsAnEmptyList)
{
    HomeState state;
    // Not loading, no error and no rows is a valid result, distinct from a failed load.
    state.loading = false;
    view->rebuild(state);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(cards().size(), 0);
    EXPECT_FALSE(errorPanel()->isVisible());
}

TEST_F(HomeViewTest, SignOutAsksFirstAndOnlyAConfirmationSignsOut)
{
    view->rebuild(listed());
    // The expected total grows with the confirmation alone: it stays 0 through escape, outside,
    // cancel and space, then becomes 1. The confirmation comes last, so the earlier ways are
    // checked against an untouched counter.
    int expected = 0;
    for (const DialogAnswer how :
         {DialogAnswer::escape, DialogAnswer::outside, DialogAnswer::cancel, DialogAnswer::space,
          DialogAnswer::confirm}) {
        SCOPED_TRACE(describe(how));
        QTest::mouseClick(button(QStringLiteral("Sign out")), Qt::LeftButton);
        QDialog *dialog = awaitDialog(&window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sign out?"));
        if (how == DialogAnswer::confirm)
            shot("sign_out_dialog");
        answerDialog(dialog, how);
        expected += how == DialogAnswer::confirm ? 1 : 0;
        EXPECT_EQ(signOuts, expected);
        // The dialog has to be gone before the next round, which opens a new one with the same
        // button.
        EXPECT_EQ(openDialog(&window), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("Sign out")))
            << "the focus returns to what opened the dialog";
    }
}

TEST_F(HomeViewTest, SelfUpdateDialogIsOfferedOncePerVersionAfterTheNextFrame)
{
    HomeState state = listed();
    state.selfUpdateVersion = QStringLiteral("1.1.0");
    state.selfUpdate.notice = QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).");
    view->rebuild(state);
    // Puts the view in the situation where nothing has the focus when the dialog opens, which
    // decides where the focus goes after it closes.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    EXPECT_EQ(openDialog(&window), nullptr) << "the dialog waits for the next frame";
    // The wait runs the event loop, and that lets the postponed dialog open.
    ASSERT_TRUE(QTest::qWaitFor([this] { return openDialog(&window) != nullptr; }));
    QDialog *dialog = awaitDialog(&window);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update Orvane Core?"));
    EXPECT_EQ(QApplication::focusWidget(), dialogButtons(dialog).first())
        << "Later, the safe answer";
    shot("self_update_dialog");
    // Neither Escape nor a click outside closes it.
    answerDialog(dialog, DialogAnswer::escape);
    // Had either attempt closed the dialog, the check below would find none or a different one;
    // comparing with the same pointer rules out both.
    answerDialog(dialog, DialogAnswer::outside);
    ASSERT_EQ(openDialog(&window), dialog);
    answerDialog(dialog, DialogAnswer::cancel); // Later
    EXPECT_EQ(selfUpdates, 0);
    EXPECT_EQ(QApplication::focusWidget(), button(QStringLiteral("Update Orvane Core")))
        << "nothing had the focus before: the banner's button, which offers the same, takes it";

    // Not again for the same version.
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    // Time for a postponed dialog to open; a check right after the call would pass even if one
    // were on its way.
    QTest::qWait(20);
    EXPECT_EQ(openDialog(&window), nullptr);

    // A newer release is offered, and accepting it starts the update.
    state.selfUpdateVersion = QStringLiteral("1.2.0");
    view->rebuild(state);
    view->promptSelfUpdateDialog(state.selfUpdateVersion, AppActionPhase::idle);
    ASSERT_TRUE(QTest::qWaitFor([this] { return openDialog(&window) != nullptr; }));
    // The version 1.1.0 was turned down, but that answer holds for 1.1.0 alone, so 1.2.0 gets its
    // own dialog.
    answerDialog(awaitDialog(&window), DialogAnswer::confirm);
    EXPECT_EQ(selfUpdates, 1);
}

TEST_F(HomeViewTest, NoSelfUpdateDialogWhileAnUpdateRuns)
{
    HomeState state = listed();
    state.selfUpdateVersion = QStringLiteral("1.1.0");
    // Notice, error, phase, received and total bytes: a download that has 5 of 20 MB, a quarter of
    // the way.
    state.selfUpdate = {QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0)."),
                        std::nullopt, AppActionPhase::downloading, 5 * 1048576, 20 * 1048576};
    view->rebuild(state);
    // The running phase is what holds the dialog back here, since this version has not been
    // offered before.
    view->promptSelfUpdateDialog(state.selfUpdateVersion, state.selfUpdate.phase);
    QTest::qWait(20);
    EXPECT_EQ(openDialog(&window), nullptr);
    EXPECT_TRUE(named(view, QStringLiteral("Orvane Core update progress"))->isVisible());
    shot("self_update_downloading");
}

TEST_F(HomeViewTest, AButtonBusyWithItsWorkLeavesTheFocusOnItsProgressUntilItIsBack)
{
    // Neither drops the focus nor hands it to another control, where Enter or Space would start
    // what the user did not choose.
    HomeState state = listed();
    view->rebuild(state);
    QAbstractButton *refresh = button(QStringLiteral("Refresh"));
    // Clicking gives the button the focus with a mouse reason, which is why no focus look is
    // expected at the end of the refresh.
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_EQ(refreshes, 1);
    // Loading disables the button, and Qt moves the focus on from a disabled widget to the next in
    // the tab chain. The view has to place it on the spinner instead.
    state.loading = true;
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), headerSpinner()) << "refreshing";
    // Sent to whatever has the focus now: if that were a button, one of these keys would press it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    state.loading = false;
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), refresh) << "refreshed";
    EXPECT_FALSE(KeyboardFocus::isShown(refresh)) << "the mouse brought the focus there";

    // From the keyboard, the focus comes back with its look.
    AppCard *quill = card(QStringLiteral("Quill"));
    // The Tab reason makes this a focus from the keyboard, the opposite of the mouse click above.
    quill->actionButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(quill->actionButton(), Qt::Key_Space);
    ASSERT_EQ(installed, QStringList{QStringLiteral("quill")});
    // The same progress part must hold the focus through both phases, so moving from downloading
    // to installing may not drop it.
    for (const AppActionPhase phase : {AppActionPhase::downloading, AppActionPhase::installing}) {
        state.rows[0]->phase = phase;
        view->rebuild(state);
        EXPECT_EQ(QApplication::focusWidget(), named(quill, QStringLiteral("Quill progress")));
    }
    QTest::qWait(30);
    // Saved directly because shot() would clear the focus, and the focus is what this picture is
    // about.
    EXPECT_FALSE(
        saveScreenshot(&window, QStringLiteral("home_installing_from_the_keyboard")).isEmpty());
    state.rows[0]->phase = AppActionPhase::idle;
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), quill->actionButton());
    EXPECT_TRUE(KeyboardFocus::isShown(quill->actionButton()));

    // An update that ends in an up-to-date row has no action left: the product link takes it.
    quill->actionButton()->setFocus(Qt::TabFocusReason);
    // The focus goes to the progress a second time, so that the next rebuild has to find a place
    // for it.
    state.rows[0]->phase = AppActionPhase::downloading;
    view->rebuild(state);
    // A replacement row starts idle, so this one rebuild ends the progress and changes the status
    // together, as the refresh after an install does.
    state.rows[0] = row(QStringLiteral("Quill"), InstallState::upToDate, QStringLiteral("1.3.0"),
                        QStringLiteral("1.3.0"));
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), quill->productPageButton());
}

TEST_F(HomeViewTest, TryAgainLeavesTheFocusWithTheLoadingThenTheFirstCard)
{
    HomeState state;
    state.loading = false;
    state.error = QStringLiteral("Exception: offline");
    view->rebuild(state);
    // The focus is set as if by Tab, and Return then presses the button; the panel that holds it
    // disappears with the next rebuild.
    button(QStringLiteral("Try again"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button(QStringLiteral("Try again")), Qt::Key_Return);
    ASSERT_EQ(refreshes, 1);
    state.loading = true;
    // The old error is still in the state: without rows, loading wins over it and the ring
    // replaces the panel.
    view->rebuild(state);
    EXPECT_EQ(QApplication::focusWidget(), named(view, QStringLiteral("Loading catalog")));
    view->rebuild(listed());
    // Try again no longer shows, so the focus moves to the first control of the new list, the
    // action button of Quill.
    EXPECT_EQ(QApplication::focusWidget(), card(QStringLiteral("Quill"))->actionButton());
}

TEST_F(HomeViewTest, TabGoesDownTheScreenAndEnterPressesEveryButton)
{
    HomeState state = withNotices();
    view->rebuild(state);
    // The walk starts at the topmost button; three Tab presses add three more widgets, which makes
    // the four compared below.
    QList<QWidget *> visited{button(QStringLiteral("Sign out"))};
    visited.first()->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (QList<QWidget *>{button(QStringLiteral("Sign out")),
                                         button(QStringLiteral("Refresh")),
                                         button(QStringLiteral("Update Orvane Core")),
                                         card(QStringLiteral("Quill"))->actionButton()}));

    // Focuses a control as Tab would and presses Return. Processing events afterwards delivers
    // queued results, so the answer to a dialog has arrived when this returns.
    const auto enter = [](QWidget *button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    enter(button(QStringLiteral("Refresh")));
    enter(button(QStringLiteral("Update Orvane Core")));
    enter(card(QStringLiteral("Quill"))->actionButton());
    // Lumen is up to date and has no update to start, so its product link is pressed instead.
    enter(card(QStringLiteral("Lumen"))->productPageButton());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(selfUpdates, 1);
    EXPECT_EQ(installed, QStringList{QStringLiteral("quill")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.orvane.example/lumen")});
    enter(button(QStringLiteral("Sign out")));
    ASSERT_NE(awaitDialog(&window), nullptr);
    // The confirming button is the last one; the first is the safe answer that has the focus when
    // a dialog opens.
    enter(dialogButtons(openDialog(&window)).last());
    EXPECT_EQ(signOuts, 1);

    HomeState failed;
    failed.loading = false;
    failed.error = QStringLiteral("Exception: offline");
    view->rebuild(failed);
    enter(button(QStringLiteral("Try again")));
    // One refresh came from the Refresh button and one from Try again.
    EXPECT_EQ(refreshes, 2);
}

TEST_F(HomeViewTest, ScreenReadersFindEachPartByWhatItIsAndWhoseItIs)
{
    HomeState state = withNotices();
    view->rebuild(state);
    // The tree is read once and lists its nodes in the order a screen reader meets them, so the
    // comparisons below check order as well as names.
    const QList<AccessibleNode> tree = accessibleTree(view);

    // Read from the top: the header (named after its title) before the notices, the notices
    // before the cards.
    const QStringList groups = namesWithRole(tree, QAccessible::Grouping);
    EXPECT_EQ(
        groups,
        (QStringList{QStringLiteral("Desktop installer · macOS"), QStringLiteral("Catalog notice"),
                     QStringLiteral("Orvane Core update"), QStringLiteral("Quill"),
                     QStringLiteral("Lumen"), QStringLiteral("Loom"), QStringLiteral("Atlas")}));
    // Each name says which application it belongs to, because a label such as Update would
    // otherwise sound the same on several cards.
    const QStringList buttons = namesWithRole(tree, QAccessible::Button);
    EXPECT_EQ(buttons,
              (QStringList{QStringLiteral("Sign out"), QStringLiteral("Refresh"),
                           QStringLiteral("Update Orvane Core"), QStringLiteral("Update Quill"),
                           QStringLiteral("Lumen installed"), QStringLiteral("Downloading Loom…"),
                           QStringLiteral("Atlas coming soon")}));
    // The product pages open in the browser: links, which still press.
    const QStringList links = namesWithRole(tree, QAccessible::Link);
    EXPECT_EQ(links, (QStringList{QStringLiteral("Product page of Quill"),
                                  QStringLiteral("Product page of Lumen"),
                                  QStringLiteral("Product page of Loom"),
                                  QStringLiteral("Product page of Atlas")}));
    // The chips are texts that say what they are; the visible labels stay as they were.
    QStringList chips;
    for (int index = 0; index < 4; ++index) {
        // The chip is found within its card, so position and status are tested together: the first
        // card must be the one with an update.
        QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(
            cards().at(index)->findChild<OrvaneStatusChip *>());
        EXPECT_EQ(chip->role(), QAccessible::StaticText);
        chips.append(chip->text(QAccessible::Name));
    }
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Install status: Update available"),
                                  QStringLiteral("Install status: Up to date"),
                                  QStringLiteral("Install status: Not installed"),
                                  QStringLiteral("Install status: Coming soon")}));
    AppCard *quill = card(QStringLiteral("Quill"));
    // The longer names are for screen readers; the text on the buttons stays short.
    EXPECT_EQ(quill->actionButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(quill->productPageButton()->text(), QStringLiteral("Product page"));
    // The icon only repeats the card's name.
    for (const AccessibleNode &node : tree)
        EXPECT_NE(node.object, static_cast<QObject *>(quill->findChild<AppIcon *>()));

    // The download's progress is a progress bar with its value.
    QAccessibleInterface *bar =
        QAccessible::queryAccessibleInterface(named(view, QStringLiteral("Loom progress")));
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Loom progress"));
    // Fatal, because the next lines dereference the interface.
    ASSERT_NE(bar->valueInterface(), nullptr);
    // 23 / 61 is 0.377, so the value is rounded to the nearest percent: cutting it off would give
    // 37.
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 38); // 23 of 61 MB
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    // Installing has no measured progress, so the bar reports busy. The interface fetched before
    // the rebuild is used again, which works because the view updates this card instead of
    // replacing it.
    state.rows[2]->phase = AppActionPhase::installing;
    view->rebuild(state);
    EXPECT_TRUE(bar->state().busy);

    const QScrollBar *scrollBar = list()->verticalScrollBar();
    // The query takes a non-const object, hence the cast; nothing is changed through it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QScrollBar *>(scrollBar))
                  ->text(QAccessible::Name),
              QStringLiteral("Applications"));
}

// What screen readers were last told without a move of the focus: the shown notification's text.
QString announced(const HomeView *view)
{
    const auto *announcer = view->findChild<AccessibleAnnouncer *>();
    // A hidden announcer counts as silence, so a message whose time has run out gives an empty
    // string, just like one that never came.
    if (!announcer || !announcer->isVisible())
        return QString();
    QAccessibleInterface *node =
        QAccessible::queryAccessibleInterface(const_cast<AccessibleAnnouncer *>(announcer));
    EXPECT_EQ(node->role(), QAccessible::Notification);
    return node->text(QAccessible::Name);
}

TEST_F(HomeViewTest, AnInstallsEndAndARowsNewStatusAreAnnouncedAndNothingElse)
{
    HomeState state = listed();
    view->rebuild(state);
    EXPECT_EQ(announced(view), QString()); // the first rows are read as they are shown

    // Progress and a refresh that changes nothing are not announced.
    const std::shared_ptr<AppRowState> quill = state.rows[0];
    // The row is changed in place and is the same object the view was given, so comparing pointers
    // would show no difference.
    quill->phase = AppActionPhase::downloading;
    view->rebuild(state);
    // New row objects with the same contents, as a refresh delivers them. The phase is set again
    // because catalogRows() starts Quill as idle, which would look like the end of an install.
    state.rows = catalogRows();
    state.rows[0]->phase = AppActionPhase::downloading;
    view->rebuild(state);
    EXPECT_EQ(announced(view), QString());

    // A failure: its error.
    state.rows[0]->phase = AppActionPhase::idle;
    // An idle phase with an error, after downloading, is how a failed install ends. The
    // announcement joins the application's name and the error.
    state.rows[0]->error = QStringLiteral("Bad state: Checksum mismatch for a.dmg");
    view->rebuild(state);
    EXPECT_EQ(announced(view), QStringLiteral("Quill: Bad state: Checksum mismatch for a.dmg"));

    // The refresh after a successful install: the new status, for every row that changed.
    state.rows = catalogRows();
    // The new rows carry no error. Quill goes from updateAvailable to upToDate and Lumen the other
    // way, while Loom and Atlas stay as they were and must not be mentioned.
    state.rows[0] = row(QStringLiteral("Quill"), InstallState::upToDate, QStringLiteral("1.3.0"),
                        QStringLiteral("1.3.0"));
    state.rows[1] = row(QStringLiteral("Lumen"), InstallState::updateAvailable,
                        QStringLiteral("4.0.1"), QStringLiteral("4.1.0"));
    view->rebuild(state);
    // Two changes at once share one announcement, in row order and separated by a full stop, so
    // that neither replaces the other.
    EXPECT_EQ(announced(view), QStringLiteral("Quill: Up to date. Lumen: Update available"));
    // Gone again after a snack bar's time.
    EXPECT_TRUE(QTest::qWaitFor([this] { return announced(view).isEmpty(); }, 6000));
}

TEST_F(HomeViewTest, TheProductPageLinkOpensItsPageFromAScreenReader)
{
    view->rebuild(listed());
    QAccessibleInterface *link =
        QAccessible::queryAccessibleInterface(card(QStringLiteral("Lumen"))->productPageButton());
    EXPECT_EQ(link->role(), QAccessible::Link);
    QAccessibleActionInterface *actions = link->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Press has to come first, and the list must not be empty; value(0) gives an empty string in
    // that case and the assertion fails.
    ASSERT_EQ(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    // Goes through the accessibility interface instead of a mouse event, the way a screen reader
    // activates a link.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.orvane.example/lumen")});
}

TEST_F(HomeViewTest, ADialogIsAModalWindowThatReadsItsTextFirst)
{
    view->rebuild(listed());
    QTest::mouseClick(button(QStringLiteral("Sign out")), Qt::LeftButton);
    QDialog *dialog = awaitDialog(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindow());
    // Window modality blocks the window the dialog belongs to.
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(dialog);
    EXPECT_EQ(described->role(), QAccessible::Dialog);
    EXPECT_EQ(described->text(QAccessible::Name), QStringLiteral("Sign out?"));
    // Read from its label, not repeated as a description.
    EXPECT_EQ(described->text(QAccessible::Description), QString());
    QStringList read;
    for (const AccessibleNode &node : accessibleTree(dialog))
        read.append(node.name);
    // Nodes without a name, such as plain containers, are dropped; what remains is what gets read,
    // in order: title, text, then Cancel before Sign out.
    read.removeAll(QString());
    EXPECT_EQ(read, (QStringList{QStringLiteral("Sign out?"),
                                 QStringLiteral("You will need to sign in again to manage "
                                                "Zivovurede installs."),
                                 QStringLiteral("Cancel"), QStringLiteral("Sign out")}));
    // The dialog is a window of its own: the page's tree does not hold it, and the page takes
    // no clicks while it is open.
    for (const AccessibleNode &node : accessibleTree(&window))
        EXPECT_NE(node.object, static_cast<QObject *>(dialog));
    // Through the window system, as a person's click comes.
    QAbstractButton *refresh = button(QStringLiteral("Refresh"));
    // A click sent to the widget itself would skip the check for modal windows and press the
    // button. Sent to the window handle, it meets that check; the position is therefore given in
    // the window's coordinates.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      refresh->mapTo(&window, refresh->rect().center()));
    // The counter shows that the click was held back, since Refresh is enabled in this state and
    // would have counted it.
    EXPECT_EQ(refreshes, 0);

    // Closing the dialog has to hand activation back to the page's window, or the keyboard would
    // have nowhere to go.
    answerDialog(dialog, DialogAnswer::escape);
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

} // namespace
