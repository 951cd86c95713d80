#pragma once

#include "controllers/app_row_state.h"

#include <QFrame>
#include <functional>
#include <optional>

class AppIcon;
class OrvaneActionButton;
class OrvaneLinearProgress;
class OrvaneStatusChip;
class QLabel;
class QPushButton;
class QWidget;

// One catalog row of the home screen: icon, name, tagline and status chip; the progress of a
// running install or update; the row's last error; the action, the product link and a version
// caption. It keeps no state of its own: rebuild() shows a row as it is now.
class AppCard : public QFrame
{
    Q_OBJECT

public:
    explicit AppCard(QWidget *parent = nullptr);

    void rebuild(const AppRowState &row, std::function<void()> onInstall,
                 std::function<void()> onOpenProductPage);

    // The caption under the action row, or none: coming-soon entries have none; an available
    // update shows both versions, otherwise the installed or else the latest version.
    static std::optional<QString> versionCaption(const AppInstallStatus &status, bool comingSoon);

    // Its controls, in the order Tab visits them: the list chains the cards' controls.
    OrvaneActionButton *actionButton() const { return _action; }
    QPushButton *productPageButton() const { return _productPage; }

private:
    void _rebuildAction(const AppRowState &row, std::function<void()> onInstall);
    void _rebuildProgress(const AppRowState &row);

    AppIcon *_icon;
    QLabel *_name;
    QLabel *_tagline;
    OrvaneStatusChip *_chip;
    QWidget *_progress;
    OrvaneLinearProgress *_progressBar;
    QLabel *_progressLabel;
    QWidget *_errorBox;
    QLabel *_error;
    OrvaneActionButton *_action;
    QPushButton *_disabledPill;
    QPushButton *_productPage;
    QLabel *_caption;
    std::function<void()> _onOpenProductPage;
};
