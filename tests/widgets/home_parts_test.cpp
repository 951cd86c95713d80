/*
 * Exercises the home screen's dialog, header, update banner and card list in a real, active
 * window, driving them with mouse and keyboard and checking what a person would see or hear. Tests
 * put their widget into the fixture's layout, show the window and then feed the widget new state
 * through rebuild(), reading the result back by accessible name or shown text. Work that runs in
 * the background, such as a dialog's answer or a refresh, is a coroutine that the test leaves
 * suspended and later resumes through an event or a signal. Events must be processed before layout
 * or scrolling results are read.
 */
#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "screens/home/confirm_dialog.h"
#include "screens/home/home_header.h"
#include "screens/home/self_update_banner.h"
#include "theme/keyboard_focus.h"
#include "theme/orvane_theme.h"
#include "widgets/elided_label.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"

#include "dialog_answers.h"
#include "theme_screenshot.h"
#include "widget_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class HomePartsTest : public testing::Test
{
protected:
    // The theme goes onto the application before any test builds its widgets. The layout belongs
    // to the window, and widgets added to it become the window's children, so the tests create
    // them with new and do not delete them.
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        window.resize(1100, 760);
        layout = new QVBoxLayout(&window);
    }

    // Called after a test has added its widgets, except where a dialog needs just an empty window
    // behind it. Keyboard focus exists only in an active window, so the focus checks and key
    // clicks depend on the second wait.
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QVBoxLayout *layout = nullptr;
};

// Waits for a dialog's answer in the background; `answer` holds it once the dialog has closed.
QCoro::Task<> ask(QWidget *window, bool dismissible, std::optional<bool> &answer)
{
    // The texts live in the coroutine's frame, so they stay valid while it is suspended in the
    // dialog. The answer is held by reference and must outlive the dialog.
    const ConfirmDialog::Texts texts{
        QStringLiteral("Sign out?"),
        QStringLiteral("You will need to sign in again to manage Zivovurede installs."),
        QStringLiteral("Cancel"), QStringLiteral("Sign out")};
    answer = co_await ConfirmDialog::ask(window, texts, dismissible);
}

TEST_F(HomePartsTest, DialogClosesByItsRules)
{
    struct Case
    {
        // Whether Escape or a click outside may close the dialog as a no. The two buttons close it
        // either way.
        bool dismissible;
        DialogAnswer how;
        std::optional<bool> answer; // none: still open
    };
    const std::vector<Case> cases = {
        {true, DialogAnswer::escape, false},          {true, DialogAnswer::outside, false},
        {true, DialogAnswer::cancel, false},          {true, DialogAnswer::space, false},
        {true, DialogAnswer::confirm, true},          {false, DialogAnswer::escape, std::nullopt},
        {false, DialogAnswer::outside, std::nullopt}, {false, DialogAnswer::cancel, false},
        {false, DialogAnswer::space, false},          {false, DialogAnswer::confirm, true},
    };
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << describe(c.how) << ", dismissible " << c.dismissible);
        std::optional<bool> answer;
        // The task is dropped on purpose: a QCoro coroutine starts at once, runs until it first
        // has to wait, and carries on without its task object. Control comes back here while the
        // dialog is still to be answered.
        ask(&window, c.dismissible, answer);
        QDialog *dialog = awaitDialog(&window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), dialog);
        answerDialog(dialog, c.how);
        // For an undismissible dialog and Escape both sides are empty: no answer has arrived, and
        // the next check expects the dialog to be open still.
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(openDialog(&window) != nullptr, !c.answer.has_value());
        // Closing the leftover dialog also lets the coroutine finish writing to this round's
        // answer before that variable goes out of scope, and leaves the window free for the next
        // case.
        if (!c.answer) // only its buttons close it
            answerDialog(dialog, DialogAnswer::cancel);
        EXPECT_EQ(openDialog(&window), nullptr);
    }
}

TEST_F(HomePartsTest, DialogKeepsKeyboardFocusInside)
{
    auto *outside = new QPushButton(QStringLiteral("Behind"));
    layout->addWidget(outside);
    show();
    // Activating the window may already have focused its one button, and setting focus on a
    // focused widget does nothing. Clearing it first makes the focus arrive anew with the Tab
    // reason, which the next check relies on.
    outside->clearFocus();
    outside->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(KeyboardFocus::isShown(outside));
    std::optional<bool> answer;
    ask(&window, false, answer);
    QDialog *dialog = awaitDialog(&window);
    ASSERT_NE(dialog, nullptr);
    const QList<QPushButton *> buttons = dialogButtons(dialog);
    ASSERT_EQ(QApplication::focusWidget(), buttons.first()) << "the safe answer";
    EXPECT_TRUE(KeyboardFocus::isShown(buttons.first())) << "the keyboard opened it";
    // Focus starts on the first button, so three Tabs must land on last, first, last. The second
    // one proves the wrap: focus goes round inside the dialog and not to the button behind it.
    for (const QPushButton *expected : {buttons.last(), buttons.first(), buttons.last()}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), buttons.first());
    answerDialog(dialog, DialogAnswer::cancel);
    EXPECT_EQ(QApplication::focusWidget(), outside) << "the focus is back where it was";
    EXPECT_TRUE(KeyboardFocus::isShown(outside));
}

TEST_F(HomePartsTest, HeaderShowsRefreshingAndEmail)
{
    int signOuts = 0;
    int refreshes = 0;
    auto *header = new HomeHeader([&] { ++signOuts; });
    layout->addWidget(header);
    layout->addStretch();
    show();
    // The shown label with the account email, if any: the one text besides the title.
    const auto email = [header]() -> QLabel * {
        // The title is an ElidedLabel and is skipped by type. Null means that no email is on show,
        // which is what an empty email must lead to.
        for (QLabel *label : header->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty() &&
                !qobject_cast<ElidedLabel *>(label))
                return label;
        }
        return nullptr;
    };
    const QString refreshing = QStringLiteral("Refreshing");
    header->rebuild([&] { ++refreshes; }, true, QStringLiteral("ada@example.com"));
    EXPECT_FALSE(header->refreshButton()->isEnabled());
    EXPECT_TRUE(isShown(header, refreshing));
    ASSERT_NE(email(), nullptr);
    EXPECT_EQ(email()->text(), QStringLiteral("ada@example.com"));
    // The button is disabled while refreshing, so this click must not reach the callback. The
    // later count of exactly one also shows that the click was not kept for afterwards.
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 0);

    header->rebuild([&] { ++refreshes; }, false, QString());
    EXPECT_TRUE(header->refreshButton()->isEnabled());
    EXPECT_FALSE(isShown(header, refreshing));
    EXPECT_EQ(email(), nullptr);
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(header->signOutButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(signOuts, 1);
    EXPECT_EQ(header->signOutButton()->toolTip(), QStringLiteral("Sign out"));
    EXPECT_EQ(header->refreshButton()->accessibleName(), QStringLiteral("Refresh"));
    EXPECT_EQ(header->height(), 48);
    EXPECT_GE(header->signOutButton()->width(), 40);

    // A long email is cut at 200 pixels with an ellipsis.
    header->rebuild(
        {}, false,
        QStringLiteral("a.very.long.name.for.an.account@an-unusually-long-domain.example"));
    ASSERT_NE(email(), nullptr);
    EXPECT_LE(email()->width(), 200);
    EXPECT_TRUE(email()->text().endsWith(QChar(0x2026)));

    // The title is cut with an ellipsis once the header is too narrow for it.
    const QString title = QStringLiteral("Desktop installer · macOS");
    const ElidedLabel *titleLabel = named<ElidedLabel>(header, title);
    ASSERT_NE(titleLabel, nullptr);
    EXPECT_EQ(titleLabel->shownText(), title);
    window.resize(440, 760);
    // The new width reaches the header through the layout, possibly some events after the resize,
    // so the test waits for it before reading the cut title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->width() < 440; }));
    const QString shown = titleLabel->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Dropping the final ellipsis must leave an unchanged beginning of the title: "Desktop inst…"
    // would give "Desktop inst".
    EXPECT_TRUE(title.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("home_header_narrow")).isEmpty());
}

TEST_F(HomePartsTest, SelfUpdateBannerFollowsThePhase)
{
    int updates = 0;
    auto *banner = new SelfUpdateBanner;
    layout->addWidget(banner);
    layout->addStretch();
    show();
    const QString notice = QStringLiteral("Orvane Core 1.1.0 is available (you have 1.0.0).");
    // Finds the bar even while it is hidden, so a test can ask for its visibility in each phase.
    const auto bar = [banner] {
        return named<OrvaneLinearProgress>(banner, QStringLiteral("Orvane Core update progress"));
    };
    // The texts under the notice: the error, the progress label.
    const auto below = [banner] { return shownTexts(banner).mid(1); };
    banner->rebuild({notice, std::nullopt, AppActionPhase::idle, 0, 0}, [&] { ++updates; });
    EXPECT_EQ(shownTexts(banner), QStringList{notice});
    EXPECT_TRUE(banner->updateButton()->isVisible());
    EXPECT_FALSE(bar()->isVisible());
    QTest::mouseClick(banner->updateButton(), Qt::LeftButton);
    EXPECT_EQ(updates, 1);

    // 3 * 1048576 / 2 is 1572864 bytes, shown as 1.5 MB. A total of 0 stands for an unknown size,
    // so the bar is indeterminate and the text has no percentage.
    banner->rebuild({notice, std::nullopt, AppActionPhase::downloading, 3 * 1048576 / 2, 0},
                    [&] { ++updates; });
    EXPECT_FALSE(banner->updateButton()->isVisible());
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_TRUE(bar()->isIndeterminate());
    EXPECT_EQ(below(), QStringList{QStringLiteral("Downloading update… 1.5 MB")});

    banner->rebuild({notice, std::nullopt, AppActionPhase::downloading, 1048576, 4 * 1048576}, {});
    // 1048576 of 4194304 bytes is a quarter. 0.25 is exact in binary, so a plain equality check
    // holds.
    EXPECT_EQ(bar()->value(), 0.25);
    EXPECT_EQ(below(), QStringList{QStringLiteral("Downloading update… 25% (1.0 / 4.0 MB)")});

    banner->rebuild({notice, std::nullopt, AppActionPhase::installing, 0, 0}, {});
    EXPECT_TRUE(bar()->isIndeterminate());
    EXPECT_EQ(below(), QStringList{QStringLiteral("Installing update and restarting…")});

    const QString error = QStringLiteral("Unsupported operation: not a disk image");
    // A failed update comes back as the idle phase with an error: the progress text is gone, the
    // error takes its place and the button is there again.
    banner->rebuild({notice, error, AppActionPhase::idle, 0, 0}, [&] { ++updates; });
    EXPECT_EQ(below(), QStringList{error});
    EXPECT_EQ(named<QLabel>(banner, error)->palette().color(QPalette::WindowText),
              OrvaneTheme::dark().selfUpdateError);
    EXPECT_TRUE(banner->updateButton()->isVisible());
}

// A row for an app that is not installed and has nothing in progress. The index is part of its id,
// name and tagline, so a test can tell from a card's texts which row it shows.
AppRowState plainRow(int index)
{
    CatalogEntry entry;
    entry.id = QStringLiteral("app%1").arg(index);
    entry.name = QStringLiteral("App %1").arg(index);
    entry.tagline = QStringLiteral("Tagline %1").arg(index);
    entry.latestManifestUrl = QStringLiteral("https://www.orvane.example/m.json");
    AppRelease latest{QStringLiteral("1.0.0"), QStringLiteral("https://www.orvane.example/a.dmg"),
                      QStringLiteral("a.dmg"), std::nullopt};
    return {entry,       {InstallState::notInstalled, {}, latest}, AppActionPhase::idle, 0, 0,
            std::nullopt};
}

TEST_F(HomePartsTest, LongListReusesAScreenfulOfCardsWhereverItIsScrolled)
{
    auto *list = new CardList;
    layout->addWidget(list);
    show();
    std::vector<AppRowState> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back(plainRow(i));
    // The list gets a row count and a function that fills a card for an index, and calls it again
    // when a card is reused for another row. The rows are captured by reference and must keep
    // matching that count.
    list->rebuild(int(rows.size()), [&rows](AppCard *card, int index) {
        card->rebuild(rows[size_t(index)], {}, {});
    });
    QCoreApplication::processEvents();
    // The card that shows a row, shown or waiting for reuse.
    const auto cardOf = [list](int row) {
        return named<AppCard>(list, QStringLiteral("App %1").arg(row));
    };
    const auto built = [list] { return list->findChildren<AppCard *>().size(); };
    ASSERT_NE(cardOf(0), nullptr);
    // The distance from one card's top to the next: the card's height and a gap of 12 pixels. The
    // last card has no gap below it, hence the 12 taken off in the scroll range.
    const int pitch = cardOf(0)->height() + 12;
    QScrollBar *bar = list->verticalScrollBar();
    // The scroll bar covers the whole list of 10,000 rows from the start.
    EXPECT_EQ(bar->maximum(), 10000 * pitch - 12 - list->viewport()->height());
    const qsizetype cardsAtTop = built();
    EXPECT_GT(cardsAtTop, 3);

    // Long jumps, the very end, positions part-way into a card and returns to the top, so that
    // cards are reused in both directions and not just for neighbouring rows.
    for (const int position : {bar->maximum() / 3, bar->maximum() / 2 + pitch / 2, bar->maximum(),
                               7 * pitch + 5, 0, 2 * pitch + 3}) {
        bar->setValue(position);
        QCoreApplication::processEvents();
        SCOPED_TRACE(position);
        // A position part-way into a card can bring one more row into view than the top does, so a
        // small surplus is allowed. The number must not grow with the distance scrolled.
        EXPECT_LE(built(), cardsAtTop + 2);
        // Every row in view has a card, in its place, showing that row.
        const int firstRow = position / pitch;
        const int lastRow = std::min(9999, (position + list->viewport()->height()) / pitch);
        for (int row = firstRow; row <= lastRow; ++row) {
            AppCard *card = cardOf(row);
            ASSERT_NE(card, nullptr) << row;
            EXPECT_TRUE(card->isVisible());
            EXPECT_TRUE(shownTexts(card).contains(QStringLiteral("Tagline %1").arg(row)));
            // At position 7 * pitch + 5 the first row in view is 7, and its card must start at -5,
            // five pixels above the viewport's edge.
            EXPECT_EQ(card->mapTo(list->viewport(), QPoint()).y(), row * pitch - position);
        }
        // Screen readers read the cards in list order, whichever rows they were made for.
        QStringList read;
        // The order of the child objects stands for the reading order here, so reused cards have
        // to be reordered among their siblings as well as moved. Hidden spare cards do not count.
        for (QObject *child : list->widget()->children()) {
            auto *card = qobject_cast<AppCard *>(child);
            if (card && card->isVisible())
                read.append(spokenName(card));
        }
        QStringList inOrder = read;
        // Compares the number after "App ", since as text "App 10" would come before "App 2".
        std::sort(inOrder.begin(), inOrder.end(), [](const QString &a, const QString &b) {
            return a.mid(4).toInt() < b.mid(4).toInt();
        });
        EXPECT_EQ(read, inOrder);
    }
}

TEST_F(HomePartsTest, TabWalksTheCardsInOrderAndScrollsThemIntoView)
{
    auto *list = new CardList;
    layout->addWidget(list);
    show();
    std::vector<AppRowState> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(plainRow(i));
    list->rebuild(int(rows.size()), [&rows](AppCard *card, int index) {
        card->rebuild(
            rows[size_t(index)], [] {}, [] {});
    });
    QCoreApplication::processEvents();
    named(list, QStringLiteral("Install App 0"))->setFocus();
    // A card has two stops for the Tab key, so 24 presses lead from the install button of App 0 to
    // that of App 12.
    for (int i = 0; i < 2 * 12; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(list->isAncestorOf(focused)) << "focus left the list";
    EXPECT_EQ(spokenName(focused), QStringLiteral("Install App 12"));
    const QRect seen = list->viewport()->rect();
    // The whole button must lie inside the viewport, not just an edge of it.
    EXPECT_TRUE(seen.contains(QRect(focused->mapTo(list->viewport(), QPoint()), focused->size())));
}

// A refresh that completes when the test says so.
class PendingRefresh : public QObject
{
    Q_OBJECT

public:
    int started = 0;

    QCoro::Task<> run()
    {
        // Counted before the coroutine suspends, so the number is right as soon as the list has
        // called it.
        ++started;
        co_await qCoro(this, &PendingRefresh::done);
    }

Q_SIGNALS:
    // Emitting this resumes a suspended run(), which then completes the task the list is waiting
    // for.
    void done();
};

TEST_F(HomePartsTest, PullToRefreshIndicatorStaysUntilTheRefreshCompletes)
{
    auto *list = new CardList;
    layout->addWidget(list);
    show();
    std::vector<AppRowState> rows = {plainRow(0), plainRow(1)};
    list->rebuild(
        2, [&rows](AppCard *card, int index) { card->rebuild(rows[size_t(index)], {}, {}); });
    PendingRefresh refresh;
    list->setOnRefresh([&refresh] { return refresh.run(); });
    QWidget *viewport = list->viewport();
    const QPoint start(viewport->width() / 2, viewport->height() - 30);
    const auto indicatorShown = [list] { return isShown(list, QStringLiteral("Refreshing")); };

    // A short pull springs back without refreshing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(start.x(), 5));
    // 20 pixels of pull: enough to show the indicator, too little to refresh on release.
    QTest::mouseMove(viewport, QPoint(start.x(), 25));
    EXPECT_TRUE(indicatorShown());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x(), 25));
    EXPECT_EQ(refresh.started, 0);
    EXPECT_FALSE(indicatorShown());

    // A pull past a quarter of the list's height refreshes; the indicator stays until the
    // refresh is done.
    const int pulled = 5 + viewport->height() / 4 + 10;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(start.x(), 5));
    QTest::mouseMove(viewport, QPoint(start.x(), pulled / 2));
    QTest::mouseMove(viewport, QPoint(start.x(), pulled));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x(), pulled));
    EXPECT_EQ(refresh.started, 1);
    EXPECT_TRUE(QTest::qWaitFor(indicatorShown));
    // Gives the event loop time to hide the indicator too early, which the next check would then
    // catch.
    QTest::qWait(50);
    EXPECT_TRUE(indicatorShown()) << "the refresh still runs";
    EXPECT_FALSE(saveScreenshot(&window, QStringLiteral("home_pull_to_refresh")).isEmpty());
    Q_EMIT refresh.done();
    QCoreApplication::processEvents();
    EXPECT_FALSE(indicatorShown());
}

} // namespace

#include "home_parts_test.moc"
