#include "screens/home/home_view.h"

#include "screens/auth/navigation_stack.h"
#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "screens/home/confirm_dialog.h"
#include "screens/home/error_state.h"
#include "screens/home/home_header.h"
#include "screens/home/notice_box.h"
#include "support/build_info.h"
#include "theme/orvane_theme.h"
#include "widgets/accessible_announcer.h"
#include "widgets/accessible_role.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"
#include "widgets/orvane_status_chip.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int sideMargin = 24;

// The orange band across the top that holds the header row.
class HeaderBand : public QWidget
{
public:
    explicit HeaderBand(QWidget *row, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 8, 16, 8);
        layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), OrvaneTheme::dark().header.band);
    }
};

// A page of the body with `child` in its middle, which takes the focus the page is given.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(child, 0, Qt::AlignCenter);
    box->setFocusProxy(child);
    return box;
}

} // namespace

HomeView::HomeView(HomeActions actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions)),
      _header(new HomeHeader([this] { _confirmSignOut(); })),
      _headerBand(new HeaderBand(_header, this)), _introduction(new QLabel(this)),
      _notice(new NoticeBox(this)), _banner(new SelfUpdateBanner(this)),
      _body(new QStackedWidget(this)), _loading(new OrvaneCircularProgress(36, 4)),
      _errorState(new ErrorState), _list(new CardList), _announcer(new AccessibleAnnouncer(this))
{
    const OrvaneTheme &theme = OrvaneTheme::dark();
    // The body's pages are presented on their own, without a nameless layered pane around them.
    AccessibleRole::set(_body, QAccessible::Client);
    setAutoFillBackground(true);
    OrvaneTheme::setParagraph(
        _introduction,
        QStringLiteral("Install and update Zivovurede apps from ") + BuildInfo::siteHost() +
            QStringLiteral(
                ". We detect what you already have and compare it to the latest release."),
        theme.body);
    _notice->setMessage(
        QStringLiteral("Using built-in product list (catalog not on ") + BuildInfo::siteHost() +
        QStringLiteral(" yet). Install buttons still use live download manifests when available."));
    _notice->setAccessibleName(QStringLiteral("Catalog notice"));
    _notice->hide();
    _banner->hide();
    _loading->setAccessibleName(QStringLiteral("Loading catalog"));
    _body->addWidget(centred(_loading, _body));
    _body->addWidget(_errorState);
    _body->addWidget(_list);
    _list->setOnRefresh([this]() -> QCoro::Task<> { return _actions.refresh(); });

    auto *content = new QVBoxLayout;
    content->setContentsMargins(sideMargin, 20, sideMargin, 0);
    content->setSpacing(0);
    content->addWidget(_introduction);
    // The gaps above the notices belong to them, so a hidden notice takes no room.
    for (QWidget *notice : {static_cast<QWidget *>(_notice), static_cast<QWidget *>(_banner)}) {
        auto *spaced = new QWidget(this);
        auto *spacedLayout = new QVBoxLayout(spaced);
        spacedLayout->setContentsMargins(0, 12, 0, 0);
        spacedLayout->addWidget(notice);
        content->addWidget(spaced);
    }
    content->addSpacing(24);
    content->addWidget(_body, 1);
    // Screen readers read a widget's children in the order they were made: the body, made before
    // the boxes that space the notices, goes last.
    _body->raise();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_headerBand);
    layout->addLayout(content, 1);
    // Tab follows the screen: the header, the self-update banner, then the body.
    setTabOrder(_header->refreshButton(), _banner->updateButton());
    setTabOrder(_banner->updateButton(), _errorState->retryButton());
    rebuild(_state);
}

void HomeView::rebuild(const HomeState &state)
{
    _announceRowChanges(state.rows);
    _state = state;
    _header->rebuild([this] { _actions.refresh(); }, state.loading,
                     state.email.value_or(QString()));
    _notice->parentWidget()->setVisible(state.catalogNotice.has_value());
    _notice->setVisible(state.catalogNotice.has_value());
    const bool banner = state.selfUpdateVersion.has_value();
    _banner->parentWidget()->setVisible(banner);
    _banner->setVisible(banner);
    if (banner)
        _banner->rebuild(state.selfUpdate, [this] { _actions.performSelfUpdate(); });

    if (state.loading && state.rows.empty()) {
        _body->setCurrentIndex(0);
    } else if (state.error && state.rows.empty()) {
        _errorState->rebuild(*state.error, [this] { _actions.refresh(); });
        _body->setCurrentIndex(1);
    } else {
        _body->setCurrentIndex(2);
    }
    // The list keeps its cards while hidden; it is rebuilt only from rows that exist.
    _list->rebuild(int(state.rows.size()), [this](AppCard *card, int index) {
        const std::shared_ptr<AppRowState> row = _state.rows[size_t(index)];
        const QString id = row->entry.id;
        const QString productUrl = row->entry.productUrl;
        card->rebuild(
            *row, [this, id] { _actions.installOrUpdate(id); },
            [this, productUrl] { _actions.openProductPage(productUrl); });
    });
    _refocusBody();
}

void HomeView::_announceRowChanges(const std::vector<std::shared_ptr<AppRowState>> &rows)
{
    QStringList changes;
    for (const std::shared_ptr<AppRowState> &row : rows) {
        const ShownRow now{row->phase, row->status.state};
        const auto before = _shownRows.constFind(row->entry.id);
        if (before != _shownRows.cend()) {
            const bool ended =
                before->phase != AppActionPhase::idle && now.phase == AppActionPhase::idle;
            if (ended && row->error)
                changes << row->entry.name + QStringLiteral(": ") + *row->error;
            else if (before->state != now.state)
                changes << row->entry.name + QStringLiteral(": ") +
                               OrvaneStatusChip::labelFor(now.state, row->entry.comingSoon);
        }
        _shownRows.insert(row->entry.id, now);
    }
    if (!changes.isEmpty())
        _announcer->announce(changes.join(QStringLiteral(". ")));
}

void HomeView::_refocusBody()
{
    // Qt gives the focus to the new page itself when it has no control yet (the list before its
    // cards exist).
    if (QApplication::focusWidget() == _list)
        NavigationStack::focusFirstControl(_list);
}

void HomeView::_confirmSignOut()
{
    _runSignOut(this);
}

QCoro::Task<> HomeView::_runSignOut(QPointer<HomeView> view)
{
    // Named rather than made inside the co_await: g++ 12 destroys a temporary made there twice.
    const ConfirmDialog::Texts texts{
        QStringLiteral("Sign out?"),
        QStringLiteral("You will need to sign in again to manage Zivovurede installs."),
        QStringLiteral("Cancel"), QStringLiteral("Sign out")};
    const bool confirmed =
        co_await ConfirmDialog::ask(view->window(), texts, true, view->_header->signOutButton());
    if (!view || !confirmed)
        co_return;
    const auto signOut = view->_actions.signOut;
    co_await signOut();
}

void HomeView::promptSelfUpdateDialog(const std::optional<QString> &version, AppActionPhase phase)
{
    if (!version || phase != AppActionPhase::idle || _selfUpdateDialogOpen)
        return;
    if (version == _lastPromptedVersion)
        return;
    _lastPromptedVersion = version;
    // After the next frame: a zero timer runs once the pending paint has been handled.
    QTimer::singleShot(0, this, [this, release = *version] {
        if (isVisible() && !_selfUpdateDialogOpen)
            _showSelfUpdateDialog(this, release);
    });
}

QCoro::Task<> HomeView::_showSelfUpdateDialog(QPointer<HomeView> view, QString version)
{
    view->_selfUpdateDialogOpen = true;
    const ConfirmDialog::Texts texts{
        QStringLiteral("Update Orvane Core?"),
        QStringLiteral("Version ") + version + QStringLiteral(" is available. You are on ") +
            BuildInfo::version() +
            QStringLiteral(". Install now to get the latest fixes and features."),
        QStringLiteral("Later"), QStringLiteral("Update now")};
    const bool accepted =
        co_await ConfirmDialog::ask(view->window(), texts, false, view->_banner->updateButton());
    if (!view)
        co_return;
    view->_selfUpdateDialogOpen = false;
    if (!accepted)
        co_return;
    const auto performSelfUpdate = view->_actions.performSelfUpdate;
    co_await performSelfUpdate();
}
