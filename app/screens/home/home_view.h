#pragma once

#include "controllers/app_row_state.h"
#include "screens/home/self_update_banner.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccessibleAnnouncer;
class CardList;
class ErrorState;
class HomeHeader;
class NoticeBox;
class OrvaneCircularProgress;
class QLabel;
class QStackedWidget;

// What the home screen shows, taken from the controller and the auth service at each change.
struct HomeState
{
    bool loading = true;
    std::optional<QString> error;
    std::optional<QString> catalogNotice;
    std::vector<std::shared_ptr<AppRowState>> rows;
    // The launcher's own newer release, and its update's progress.
    std::optional<QString> selfUpdateVersion;
    SelfUpdateBanner::State selfUpdate;
    std::optional<QString> email;
};

// What the home screen's controls do.
struct HomeActions
{
    std::function<QCoro::Task<>()> refresh;
    std::function<void(QString id)> installOrUpdate;
    std::function<void(QString productUrl)> openProductPage;
    std::function<QCoro::Task<>()> performSelfUpdate;
    std::function<QCoro::Task<>()> signOut;
};

// The signed-in main screen's content: the orange header band, the introduction, the catalog
// notice, the self-update banner and the body (loading ring, error panel or card list), plus
// the sign-out and self-update dialogs. rebuild() shows a new state; the widgets persist, so
// scroll position, focus and a running pull-to-refresh survive every change. Tab and screen
// readers go through it from top to bottom. The dialogs are window-modal: while one is open, the
// page is out of reach.
class HomeView : public QWidget
{
    Q_OBJECT

public:
    explicit HomeView(HomeActions actions, QWidget *parent = nullptr);

    void rebuild(const HomeState &state);

    // Offers the launcher update `version` in a dialog, once per version for the life of this
    // view, after the next frame, unless an update runs (`phase` is not idle) or a dialog is open.
    // The caller passes the controller's state of the moment: a refresh finds the release before
    // it notifies, so the last rebuild may not know it yet.
    void promptSelfUpdateDialog(const std::optional<QString> &version, AppActionPhase phase);

private:
    // What an announcement compares: a row's work and status when last shown.
    struct ShownRow
    {
        AppActionPhase phase;
        InstallState state;
    };

    // Tells screen readers how each row's install or update ended (its error) and when a row's
    // status changed (the refresh after an install), as snack bars are told.
    void _announceRowChanges(const std::vector<std::shared_ptr<AppRowState>> &rows);
    void _confirmSignOut();
    // After the body changed pages under the keyboard focus, its first control takes it.
    void _refocusBody();
    static QCoro::Task<> _runSignOut(QPointer<HomeView> view);
    static QCoro::Task<> _showSelfUpdateDialog(QPointer<HomeView> view, QString version);

    HomeActions _actions;
    HomeState _state;
    HomeHeader *_header;
    QWidget *_headerBand;
    QLabel *_introduction;
    NoticeBox *_notice;
    SelfUpdateBanner *_banner;
    QStackedWidget *_body;
    OrvaneCircularProgress *_loading;
    ErrorState *_errorState;
    CardList *_list;
    AccessibleAnnouncer *_announcer;
    QHash<QString, ShownRow> _shownRows;
    std::optional<QString> _lastPromptedVersion;
    bool _selfUpdateDialogOpen = false;
};
