/*
 * Drives an app's card through its install states and checks what a person sees and hears, then
 * tests the caption and progress texts and the icon loading behind it. A table of row states feeds
 * the card tests: show() rebuilds one shared card from a row, and shown() reads the result back
 * for comparison with a second table in the same order. Icon tests serve files from a local site,
 * wait for the shared loader's finished signal, and then look at both the drawn widget and the
 * loader's cache.
 */
#include "screens/home/app_card.h"
#include "screens/home/app_icon.h"
#include "screens/home/download_text.h"
#include "screens/home/icon_loader.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"
#include "widgets/orvane_status_chip.h"

#include "loopback_site.h"
#include "shown_colours.h"
#include "test_images.h"
#include "theme_screenshot.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace {

// Byte counts in the tests are multiples of this, so the megabytes shown come out even: 5 *
// mebibyte reads as 5.0 MB.
constexpr qint64 mebibyte = 1048576;

// With manifest false the entry has no manifest address, which the tables use for an app that
// can't be installed here.
CatalogEntry entry(const QString &name, bool comingSoon = false, bool manifest = true)
{
    CatalogEntry result;
    // The lower-case id also ends the product address, so "Quill" gives "quill" in both.
    result.id = name.toLower();
    result.name = name;
    result.tagline = QStringLiteral("Notes that sync between your Macs.");
    result.productUrl = QStringLiteral("https://www.orvane.example/products/") + result.id;
    if (manifest)
        result.latestManifestUrl = QStringLiteral("https://www.orvane.example/latest.json");
    result.comingSoon = comingSoon;
    return result;
}

AppRelease release(const QString &version)
{
    return {version, QStringLiteral("https://www.orvane.example/a.dmg"), QStringLiteral("a.dmg"),
            std::nullopt};
}

InstalledAppInfo installed(const QString &version)
{
    return {version, QStringLiteral("/Applications/A.app")};
}

// The defaults describe an idle row with nothing received and no error. A total of 0 stands for an
// unknown download size.
struct RowSpec
{
    // Names the row in failure messages and in the screenshot's file name.
    const char *title;
    CatalogEntry entry;
    AppInstallStatus status;
    AppActionPhase phase = AppActionPhase::idle;
    qint64 received = 0;
    qint64 total = 0;
    std::optional<QString> error;

    // Must list the values in the order of AppRowState's members, since it is initialised by
    // position.
    AppRowState row() const { return {entry, status, phase, received, total, error}; }
};

// What a person sees on a card: chip, action, caption, progress.
struct Shown
{
    QString chip;
    QString action; // the action button's label, or the disabled pill's
    QString spoken; // what a screen reader calls it
    bool actionEnabled;
    bool busy;
    // Empty when the card shows no such line, which differs from showing an empty one.
    std::optional<QString> caption;
    std::optional<QString> progress;
};

class AppCardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OrvaneTheme::applyTo(*qApp);
        window.resize(900, 300);
        auto *layout = new QVBoxLayout(&window);
        card = new AppCard;
        layout->addWidget(card);
        layout->addStretch();
    }

    // May be called many times in one test: the same card is rebuilt, so leftovers from the
    // previous row would show up in the checks. The counters are not reset in between.
    void show(const AppRowState &row)
    {
        card->rebuild(
            row, [this] { ++installs; }, [this] { ++productPages; });
        // The window opens on the first call only, after the card has its content.
        if (!window.isVisible()) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        // Lets pending layout work run, so that visibility and geometry match the new row.
        QCoreApplication::processEvents();
        // A focused button would have a lit border in the screenshots.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
    }

    // The shown button in the action's place: the action button, or the disabled pill.
    QAbstractButton *shownAction() const
    {
        // isVisible() is false until the window is shown, so show() must come first. The product
        // page button is left out, as it isn't the card's install action.
        for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button != card->productPageButton())
                return button;
        }
        // shown() needs a button here and uses the result directly.
        return nullptr;
    }

    // The shown text that starts with one of the prefixes, if any.
    std::optional<QString> textStartingWith(const QStringList &prefixes) const
    {
        // The first matching text wins, in the order shownTexts() gives them, whatever the order
        // of the prefixes.
        for (const QString &text : shownTexts(card)) {
            for (const QString &prefix : prefixes) {
                if (text.startsWith(prefix))
                    return text;
            }
        }
        return std::nullopt;
    }

    Shown shown() const
    {
        QAbstractButton *action = shownAction();
        // May be null, as not every button in the action's place need have a spin; busy is then
        // false.
        const auto *spin = action->findChild<QVariantAnimation *>();
        const QString chip = spokenName(card->findChild<OrvaneStatusChip *>());
        // Cuts the 16 characters of "Install status: " off the spoken name, leaving "Not
        // installed", for example. The space that ends the "Downloading… " prefix below keeps the
        // button's own label, "Downloading…", from being taken for the progress text.
        return {chip.mid(QStringLiteral("Install status: ").size()),
                action->text(),
                action->accessibleName(),
                action->isEnabled(),
                spin && spin->state() == QAbstractAnimation::Running,
                textStartingWith(
                    {QStringLiteral("Current version: "), QStringLiteral("Latest version: ")}),
                textStartingWith(
                    {QStringLiteral("Downloading… "), QStringLiteral("Running installer…")})};
    }

    QWidget window;
    AppCard *card = nullptr;
    int installs = 0;
    int productPages = 0;
};

// The order matters: the table of expected results is matched by index, and other tests pick rows
// by number, such as 2 for an available update, 7 for a download of known size and 10 for an
// error. Add new rows at the end, with a matching expected one.
const RowSpec rowSpecs[] = {
    {"not_installed",
     entry(QStringLiteral("Quill")),
     {InstallState::notInstalled, {}, release(QStringLiteral("2.0.0"))},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"up_to_date",
     entry(QStringLiteral("Quill")),
     {InstallState::upToDate, installed(QStringLiteral("2.0.0")), release(QStringLiteral("2.0.0"))},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"update_available",
     entry(QStringLiteral("Quill")),
     {InstallState::updateAvailable, installed(QStringLiteral("1.2.0")),
      release(QStringLiteral("1.3.0"))},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"unknown",
     entry(QStringLiteral("Quill")),
     {InstallState::unknown, installed(QStringLiteral("garbled")),
      release(QStringLiteral("2.0.0"))},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"coming_soon",
     entry(QStringLiteral("Loom"), true, false),
     {InstallState::unknown, {}, std::nullopt},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"no_release",
     entry(QStringLiteral("Quill")),
     {InstallState::unknown, {}, std::nullopt},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"no_installer",
     entry(QStringLiteral("Quill"), false, false),
     {InstallState::upToDate, installed(QStringLiteral("3.1.0")), std::nullopt},
     AppActionPhase::idle,
     0,
     0,
     std::nullopt},
    {"downloading_known_size",
     entry(QStringLiteral("Quill")),
     {InstallState::updateAvailable, installed(QStringLiteral("1.2.0")),
      release(QStringLiteral("1.3.0"))},
     AppActionPhase::downloading,
     5 * mebibyte,
     10 * mebibyte,
     std::nullopt},
    {"downloading_unknown_size",
     entry(QStringLiteral("Quill")),
     {InstallState::notInstalled, {}, release(QStringLiteral("2.0.0"))},
     AppActionPhase::downloading,
     5 * mebibyte,
     0,
     std::nullopt},
    {"installing",
     entry(QStringLiteral("Quill")),
     {InstallState::notInstalled, {}, release(QStringLiteral("2.0.0"))},
     AppActionPhase::installing,
     10 * mebibyte,
     10 * mebibyte,
     std::nullopt},
    {"error",
     entry(QStringLiteral("Quill")),
     {InstallState::notInstalled, {}, release(QStringLiteral("2.0.0"))},
     AppActionPhase::idle,
     0,
     0,
     QStringLiteral("Bad state: Checksum mismatch for a.dmg")},
};

// All rows pass through one card in turn, so this also checks that each rebuild removes what the
// row before it showed.
TEST_F(AppCardTest, EveryRowStateShowsItsChipActionCaptionAndProgress)
{
    struct Want
    {
        const char *chip;
        const char *action;
        const char *spoken;
        bool actionEnabled;
        bool busy;
        const char *caption;  // null: none
        const char *progress; // null: none
    };
    // Turns a null pointer into "no text", so that it can be compared with the optional values in
    // Shown.
    const auto text = [](const char *value) {
        return value ? std::optional(QString::fromUtf8(value)) : std::nullopt;
    };
    // Some rows separate the chip from the action. An installed app without an installer still
    // reads "Up to date" while its action says "Not on this platform", and an unreadable version
    // is shown as it is and still offers "Install". A download without a known size has no
    // percentage. After an error the action is enabled again.
    const std::vector<Want> expected = {
        {"Not installed", "Install", "Install Quill", true, false, "Latest version: 2.0.0",
         nullptr},
        {"Up to date", "Installed", "Quill installed", false, false, "Current version: 2.0.0",
         nullptr},
        {"Update available", "Update", "Update Quill", true, false,
         "Current version: 1.2.0 · Latest: 1.3.0", nullptr},
        {"Status unknown", "Install", "Install Quill", true, false, "Current version: garbled",
         nullptr},
        {"Coming soon", "Coming soon", "Loom coming soon", false, false, nullptr, nullptr},
        {"Status unknown", "Not on this platform", "Quill not on this platform", false, false,
         nullptr, nullptr},
        {"Up to date", "Not on this platform", "Quill not on this platform", false, false,
         "Current version: 3.1.0", nullptr},
        {"Update available", "Downloading…", "Downloading Quill…", false, false,
         "Current version: 1.2.0 · Latest: 1.3.0", "Downloading… 50% (5.0 / 10.0 MB)"},
        {"Not installed", "Downloading…", "Downloading Quill…", false, false,
         "Latest version: 2.0.0", "Downloading… 5.0 MB"},
        {"Not installed", "Installing…", "Installing Quill…", false, true, "Latest version: 2.0.0",
         "Running installer…"},
        {"Not installed", "Install", "Install Quill", true, false, "Latest version: 2.0.0",
         nullptr},
    };
    // Stops before the loop could index past the shorter table.
    ASSERT_EQ(std::size(rowSpecs), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        show(rowSpecs[i].row());
        const Shown actual = shown();
        const char *title = rowSpecs[i].title;
        EXPECT_EQ(actual.chip, QString::fromUtf8(expected[i].chip)) << title;
        EXPECT_EQ(actual.action, QString::fromUtf8(expected[i].action)) << title;
        EXPECT_EQ(actual.spoken, QString::fromUtf8(expected[i].spoken)) << title;
        EXPECT_EQ(actual.actionEnabled, expected[i].actionEnabled) << title;
        EXPECT_EQ(actual.busy, expected[i].busy) << title;
        EXPECT_EQ(actual.caption, text(expected[i].caption)) << title;
        EXPECT_EQ(actual.progress, text(expected[i].progress)) << title;
        // Only the presence of an error is compared here; its wording is checked in the test for
        // the error label.
        EXPECT_EQ(textStartingWith({QStringLiteral("Error: ")}).has_value(),
                  rowSpecs[i].error.has_value())
            << title;
        // A screenshot that wasn't saved counts as a failure only if ORVANE_TEST_BUILD_DIR is set.
        EXPECT_TRUE(
            saveScreenshot(card, QStringLiteral("app_card_%1").arg(QLatin1String(title))).size() >
                0 ||
            qEnvironmentVariableIsEmpty("ORVANE_TEST_BUILD_DIR"));
    }
}

TEST_F(AppCardTest, ProgressBarFollowsThePhase)
{
    // A missing value means the bar has no known position: either the total is unknown or the
    // installer is running.
    struct Case
    {
        AppActionPhase phase;
        qint64 received;
        qint64 total;
        std::optional<qreal> value;
    };
    for (const Case &c :
         {Case{AppActionPhase::downloading, 5 * mebibyte, 10 * mebibyte, 0.5},
          Case{AppActionPhase::downloading, 5 * mebibyte, 0, std::nullopt},
          Case{AppActionPhase::downloading, 12 * mebibyte, 10 * mebibyte, 1.0},
          Case{AppActionPhase::installing, 10 * mebibyte, 10 * mebibyte, std::nullopt}}) {
        // Entry and status stay those of row 0, so the phase and the byte counts alone decide the
        // bar. Received bytes beyond the total, 12 of 10, must stop at 1.0.
        show(AppRowState{rowSpecs[0].entry, rowSpecs[0].status, c.phase, c.received, c.total,
                         std::nullopt});
        // The bar's name is built from the entry's name, "Quill".
        const auto *bar = named<OrvaneLinearProgress>(card, QStringLiteral("Quill progress"));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), c.value);
        EXPECT_EQ(bar->height(), 6);
    }
}

TEST_F(AppCardTest, ErrorIsShownInRedUnderTheTopRow)
{
    // Row 10 is the one with an error.
    show(rowSpecs[10].row());
    const QString error = QStringLiteral("Bad state: Checksum mismatch for a.dmg");
    // The label is looked up with the "Error: " prefix, while the text it draws is the message
    // alone.
    const QLabel *label = named<QLabel>(card, QStringLiteral("Error: ") + error);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), error);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), OrvaneTheme::dark().installError);
    // Both tops are mapped into the card's coordinates. As y grows downwards, the smaller value
    // means the error sits above the action button.
    EXPECT_LT(label->mapTo(card, QPoint()).y(), card->actionButton()->mapTo(card, QPoint()).y());
}

TEST_F(AppCardTest, ButtonsRunTheirActions)
{
    // Row 2 has an update available, so its action is enabled.
    show(rowSpecs[2].row());
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_EQ(installs, 1);
    QTest::mouseClick(card->productPageButton(), Qt::LeftButton);
    EXPECT_EQ(productPages, 1);
    // While downloading the action is disabled; the product link stays.
    show(rowSpecs[7].row());
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    QTest::mouseClick(card->productPageButton(), Qt::LeftButton);
    // Still 1 from the first click, since the counters run on across both rows.
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(productPages, 2);
}

TEST_F(AppCardTest, TabReachesTheActionThenTheProductLink)
{
    show(rowSpecs[0].row());
    window.activateWindow();
    // hasFocus() needs the active window, hence the activation just before.
    card->actionButton()->setFocus();
    ASSERT_TRUE(card->actionButton()->hasFocus());
    QTest::keyClick(card->actionButton(), Qt::Key_Tab);
    EXPECT_TRUE(card->productPageButton()->hasFocus());
    // Space must open the product page from the keyboard, just as a click does.
    QTest::keyClick(card->productPageButton(), Qt::Key_Space);
    EXPECT_EQ(productPages, 1);
    EXPECT_EQ(card->productPageButton()->text(), QStringLiteral("Product page"));
}

// Pins the card's measures, so a change to its margins, icon or text style has to be made here as
// well.
TEST_F(AppCardTest, CardHasItsPaddingAndIconSize)
{
    show(rowSpecs[0].row());
    const AppIcon *icon = card->findChild<AppIcon *>();
    EXPECT_EQ(icon->geometry().topLeft(), QPoint(20, 20));
    EXPECT_EQ(icon->size(), QSize(56, 56));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a card 200 high
    // with the button's bottom at 179, 200 - 179 - 1 = 20.
    EXPECT_EQ(card->height() - card->actionButton()->geometry().bottom() - 1, 20);
    EXPECT_EQ(card->actionButton()->height(), 44);

    // The tagline is body text: 14 pixels on lines 1.45 times as high.
    const QString text = QStringLiteral("Notes that sync between your Macs.");
    const QLabel *tagline = named<QLabel>(card, text);
    ASSERT_NE(tagline, nullptr);
    EXPECT_EQ(tagline->font().pixelSize(), 14);
    // A width of 1000 holds the whole tagline on one line.
    const int oneLine = tagline->heightForWidth(1000);
    // Three quarters of the text's width forces a second line but not a third.
    const int twoLines =
        tagline->heightForWidth(tagline->fontMetrics().horizontalAdvance(text) * 3 / 4);
    // The difference is the height of one line without any margins: 14 * 1.45 = 20.3, rounded to
    // 20.
    EXPECT_EQ(twoLines - oneLine, qRound(14 * 1.45));
}

// The caption depends on the status and the coming-soon flag alone, so it is tested without
// building a card.
TEST(AppCardCaption, VersionCaptionRules)
{
    struct Case
    {
        AppInstallStatus status;
        bool comingSoon;
        std::optional<QString> caption;
    };
    // Both versions appear only for an available update. Coming soon hides the caption even when
    // versions are known, and with neither version there is none.
    const std::vector<Case> cases = {
        {{InstallState::updateAvailable, installed(QStringLiteral("1.2.0")),
          release(QStringLiteral("1.3.0"))},
         false,
         QStringLiteral("Current version: 1.2.0 · Latest: 1.3.0")},
        {{InstallState::upToDate, installed(QStringLiteral("1.3.0")),
          release(QStringLiteral("1.3.0"))},
         false,
         QStringLiteral("Current version: 1.3.0")},
        {{InstallState::notInstalled, {}, release(QStringLiteral("1.3.0"))},
         false,
         QStringLiteral("Latest version: 1.3.0")},
        {{InstallState::upToDate, installed(QStringLiteral("1.3.0")),
          release(QStringLiteral("1.3.0"))},
         true,
         std::nullopt},
        {{InstallState::unknown, {}, std::nullopt}, false, std::nullopt},
        // An empty installed version does not count; the latest one is shown instead.
        {{InstallState::upToDate, installed(QString()), release(QStringLiteral("1.3.0"))},
         false,
         QStringLiteral("Latest version: 1.3.0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppCard::versionCaption(c.status, c.comingSoon), c.caption);
}

// The label and the bar treat the same counts alike: a total of 0 means unknown, and more than the
// total counts as full.
TEST(AppCardText, DownloadLabelsAndBarValues)
{
    const QString prefix = QStringLiteral("Downloading… ");
    EXPECT_EQ(DownloadText::label(prefix, 5 * mebibyte, 0), QStringLiteral("Downloading… 5.0 MB"));
    EXPECT_EQ(DownloadText::label(prefix, 5 * mebibyte, 10 * mebibyte),
              QStringLiteral("Downloading… 50% (5.0 / 10.0 MB)"));
    // Above the total: 100 %, the megabytes unclamped.
    EXPECT_EQ(DownloadText::label(prefix, 12 * mebibyte, 10 * mebibyte),
              QStringLiteral("Downloading… 100% (12.0 / 10.0 MB)"));
    // Halves round away from zero.
    EXPECT_EQ(DownloadText::label(prefix, 1, 200),
              QStringLiteral("Downloading… 1% (0.0 / 0.0 MB)"));
    // With nothing received and no total there is no percentage to work out, so the plain form is
    // used.
    EXPECT_EQ(DownloadText::label(prefix, 0, 0), QStringLiteral("Downloading… 0.0 MB"));
    // 1572864 / 1048576 = 1.5, shown with one decimal.
    EXPECT_EQ(DownloadText::megabytes(1572864), QStringLiteral("1.5"));
    // The prefix is taken as given, so other callers can use their own wording.
    EXPECT_EQ(DownloadText::label(QStringLiteral("Downloading update… "), 3 * mebibyte / 2, 0),
              QStringLiteral("Downloading update… 1.5 MB"));
    // An idle phase gives 0 whatever the counts say.
    EXPECT_EQ(DownloadText::barValue(AppActionPhase::idle, 5, 10), 0.0);
    EXPECT_EQ(DownloadText::barValue(AppActionPhase::downloading, 5, 10), 0.5);
    EXPECT_EQ(DownloadText::barValue(AppActionPhase::downloading, 5, 0), std::nullopt);
    EXPECT_EQ(DownloadText::barValue(AppActionPhase::downloading, 15, 10), 1.0);
    // The installer reports no progress of its own, so the known counts are ignored.
    EXPECT_EQ(DownloadText::barValue(AppActionPhase::installing, 5, 10), std::nullopt);
}

// The letter is the upper-case first character of the name, accented ones included; an empty name
// gives a question mark.
TEST(AppCardIcon, FallbackLetter)
{
    EXPECT_EQ(AppIcon::fallbackLetter(QStringLiteral("quill")), QStringLiteral("Q"));
    EXPECT_EQ(AppIcon::fallbackLetter(QString()), QStringLiteral("?"));
    EXPECT_EQ(AppIcon::fallbackLetter(QStringLiteral("élan")), QStringLiteral("É"));
}

// The fill of every test PNG. The SVGs use #36a instead, whose blue is 0xaa, 17 more than here,
// and showsPicture() has to accept both.
const QColor iconBlue(0x33, 0x66, 0x99);

// Padding is spaces inside an XML comment, so it makes the file larger without changing the
// picture, which is twice as wide as it is high.
QByteArray svgOf(qsizetype padding)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><!--)" +
           QByteArray(padding, ' ') + R"(--><rect width="40" height="20" fill="#36a"/></svg>)";
}

// Icons served by a loopback site, each shown by its own icon widget.
class AppIconTest : public testing::Test
{
protected:
    AppIcon *show(const QString &path, const QByteArray &body, const QByteArray &type)
    {
        // The route must exist before rebuild() asks for the address.
        site.route("GET", path.toUtf8(), SiteResponse::text(body, type));
        auto *icon = new AppIcon(&window);
        // The name supplies the fallback letter while there is no picture.
        icon->rebuild(site.url(path), QStringLiteral("quillmere"));
        return icon;
    }

    // Waits until the loader is done with every icon shown; counts the turns of the event loop
    // meanwhile.
    void waitForLoader(qsizetype icons)
    {
        // A timer of 0 ms fires on each turn of the event loop. If decoding blocked the loop, the
        // beats would stop.
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [this] { ++beats; });
        heartbeat.start(0);
        // Broken icons are reported as finished too, or the wait for them would run into the 60
        // second limit. The set holds distinct addresses, so each icon awaited needs its own path.
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() >= icons; }, 60000));
    }

    static QSize pixelSize()
    {
        // In device pixels: a side of 56 at a ratio of 2 gives 112. The cache is asked for an
        // image of exactly this size.
        return QSize(AppIcon::side, AppIcon::side) * qApp->devicePixelRatio();
    }

    // Whether an icon draws its picture (the test's blue) rather than the fallback letter.
    static bool showsPicture(AppIcon *icon)
    {
        // grab() draws the widget even though this fixture's window is not shown.
        const QImage drawn = icon->grab().toImage();
        return colourNear(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2), iconBlue, 20);
    }

    LoopbackSite site;
    QWidget window;
    // Addresses the loader has reported on since this fixture was built, whether or not they gave
    // a picture.
    QSet<QString> finished;
    int beats = 0;
    // Connected while the fixture is being built, so no report on this test's icons can be missed.
    QMetaObject::Connection watch =
        QObject::connect(&IconLoader::instance(), &IconLoader::finished,
                         [this](const QString &iconUrl, QSize) { finished.insert(iconUrl); });

    // The loader is shared and outlives the fixture. Without this, a later signal would write into
    // a set that no longer exists.
    void TearDown() override { QObject::disconnect(watch); }
};

// Each icon fails in its own way, and none may hold up the event loop or replace the letter.
TEST_F(AppIconTest, OversizedAndBrokenIconsKeepTheFallbackLetterWhileTheLoopTurns)
{
    // In order: an SVG of 4 million bytes, a PNG of 25 million pixels, bytes that are no image at
    // all, and a small SVG that grows when drawn. In the last, eight groups each repeat the one
    // before three times, so two rectangles become 2 * 3^8 = 13122.
    const QList<AppIcon *> icons = {
        show(QStringLiteral("/large.svg"), svgOf(4000000), "image/svg+xml"),
        show(QStringLiteral("/huge.png"), TestImages::png({5000, 5000}, iconBlue), "image/png"),
        show(QStringLiteral("/broken.png"), QByteArray(2000, 'x'), "image/png"),
        show(
            QStringLiteral("/nested.svg"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
            R"(<defs><g id="a"><rect width="1" height="1"/><rect width="1" height="1"/></g>)"
            R"(<g id="b"><use xlink:href="#a"/><use xlink:href="#a"/><use xlink:href="#a"/></g>)"
            R"(<g id="c"><use xlink:href="#b"/><use xlink:href="#b"/><use xlink:href="#b"/></g>)"
            R"(<g id="d"><use xlink:href="#c"/><use xlink:href="#c"/><use xlink:href="#c"/></g>)"
            R"(<g id="e"><use xlink:href="#d"/><use xlink:href="#d"/><use xlink:href="#d"/></g>)"
            R"(<g id="f"><use xlink:href="#e"/><use xlink:href="#e"/><use xlink:href="#e"/></g>)"
            R"(<g id="g"><use xlink:href="#f"/><use xlink:href="#f"/><use xlink:href="#f"/></g>)"
            R"(<g id="h"><use xlink:href="#g"/><use xlink:href="#g"/><use xlink:href="#g"/></g>)"
            R"(<g id="i"><use xlink:href="#h"/><use xlink:href="#h"/><use xlink:href="#h"/></g>)"
            R"(</defs><use xlink:href="#i"/></svg>)",
            "image/svg+xml"),
    };
    // The event loop has not run yet, so no reply can have arrived and each icon must start with
    // its letter.
    for (AppIcon *icon : icons)
        EXPECT_FALSE(showsPicture(icon));
    waitForLoader(icons.size());
    EXPECT_GT(beats, 0);
    for (AppIcon *icon : icons)
        EXPECT_FALSE(showsPicture(icon));
    // Nothing of them is kept but the fact that they cannot be drawn.
    for (const char *path : {"/large.svg", "/huge.png", "/broken.png", "/nested.svg"}) {
        const std::optional<QImage> kept =
            IconLoader::instance().cached(site.url(QLatin1String(path)), pixelSize());
        // Either no entry or an entry with a null image is accepted; a null one records that the
        // icon can't be drawn.
        EXPECT_TRUE(!kept || kept->isNull()) << path;
    }
}

TEST_F(AppIconTest, GoodIconsAreKeptAtTheSizeTheyAreDrawn)
{
    // A wide PNG, an SVG with 100 KiB of padding, which is still accepted, and a PNG whose path
    // ends in .SVG, so the ending alone must not decide the format.
    const QList<AppIcon *> icons = {
        show(QStringLiteral("/wide.png"), TestImages::png({600, 300}, iconBlue), "image/png"),
        show(QStringLiteral("/padded.svg"), svgOf(100 * 1024), "image/svg+xml"),
        show(QStringLiteral("/upper.SVG"), TestImages::png({24, 24}, iconBlue), "image/png"),
    };
    waitForLoader(icons.size());
    for (AppIcon *icon : icons)
        EXPECT_TRUE(showsPicture(icon));
    for (const char *path : {"/wide.png", "/padded.svg", "/upper.SVG"}) {
        const std::optional<QImage> kept =
            IconLoader::instance().cached(site.url(QLatin1String(path)), pixelSize());
        // Stops here if there is no entry, as the next line reads through it.
        ASSERT_TRUE(kept.has_value()) << path;
        // Holds for the 24 pixel PNG too, which is smaller than the square on a side and has to be
        // scaled.
        EXPECT_EQ(kept->size(), pixelSize()) << path;
    }
    // A wide raster covers the square; an SVG picture fits inside it, centred.
    const QImage wide =
        *IconLoader::instance().cached(site.url(QStringLiteral("/wide.png")), pixelSize());
    // The 2:1 picture is scaled to cover the square and cut at the sides, so even the corner is
    // filled.
    EXPECT_EQ(wide.pixelColor(0, 0), iconBlue);
    const QImage svg =
        *IconLoader::instance().cached(site.url(QStringLiteral("/padded.svg")), pixelSize());
    // Fitted inside instead, the 2:1 picture takes the full width and half the height, leaving the
    // corners transparent.
    EXPECT_EQ(svg.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(svg.pixelColor(svg.width() / 2, svg.height() / 2), QColor(0x33, 0x66, 0xaa));

    // A second card for the same icon shows it at once, without another request.
    auto *again = new AppIcon(&window);
    // There is no wait between this and the check, so the picture can come only from the cache.
    again->rebuild(site.url(QStringLiteral("/wide.png")), QStringLiteral("quillmere"));
    EXPECT_TRUE(showsPicture(again));
    // One request for two icons shows that the second didn't go back to the site.
    EXPECT_EQ(site.requestCount("GET", "/wide.png"), 1);
}

} // namespace
