#include "screens/home/home_view.h"

#include "screens/home/app_card.h"
#include "screens/home/card_list.h"
#include "screens/home/confirm_dialog.h"
#include "screens/home/error_state.h"
#include "screens/home/home_header.h"
#include "screens/home/notice_box.h"
#include "support/build_info.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_progress.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QRgb accent = 0xFFFF6A2B;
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
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(accent)); }
};

QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

HomeView::HomeView(HomeActions actions, QWidget *parent)
    : QWidget(parent), _actions(std::move(actions)),
      _header(new HomeHeader([this] { _confirmSignOut(); })), _introduction(new QLabel(this)),
      _notice(new NoticeBox(this)), _banner(new SelfUpdateBanner(this)),
      _body(new QStackedWidget(this)), _loading(new OrvaneCircularProgress(36, 4)),
      _errorState(new ErrorState), _list(new CardList)
{
    const OrvaneTheme theme = OrvaneTheme::dark();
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
    _notice->hide();
    _banner->hide();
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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new HeaderBand(_header, this));
    layout->addLayout(content, 1);
    rebuild(_state);
}

void HomeView::rebuild(const HomeState &state)
{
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
}

void HomeView::_confirmSignOut()
{
    if (_dialog)
        return;
    _runSignOut(this);
}

QCoro::Task<> HomeView::_runSignOut(QPointer<HomeView> view)
{
    view->_dialog = new ConfirmDialog(
        view->window(),
        {QStringLiteral("Sign out?"),
         QStringLiteral("You will need to sign in again to manage Zivovurede installs."),
         QStringLiteral("Cancel"), QStringLiteral("Sign out")},
        true);
    const std::optional<bool> result =
        co_await qCoro(view->_dialog.data(), &ConfirmDialog::finished);
    if (!view)
        co_return;
    view->_dialog = nullptr;
    if (result != true)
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
    view->_dialog = new ConfirmDialog(
        view->window(),
        {QStringLiteral("Update Orvane Core?"),
         QStringLiteral("Version ") + version + QStringLiteral(" is available. You are on ") +
             BuildInfo::version() +
             QStringLiteral(". Install now to get the latest fixes and features."),
         QStringLiteral("Later"), QStringLiteral("Update now")},
        false);
    const std::optional<bool> result =
        co_await qCoro(view->_dialog.data(), &ConfirmDialog::finished);
    if (!view)
        co_return;
    view->_dialog = nullptr;
    view->_selfUpdateDialogOpen = false;
    if (result != true)
        co_return;
    const auto performSelfUpdate = view->_actions.performSelfUpdate;
    co_await performSelfUpdate();
}
