#include "widgets/accessible_role.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char *roleProperty = "orvaneAccessibleRole";
constexpr const char *decorativeProperty = "orvaneDecorative";

// A widget of ours as screen readers see it: its role, and only the children that carry meaning.
class RoleAccessible : public QAccessibleWidget
{
public:
    explicit RoleAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Role(widget->property(roleProperty).toInt()))
    {
    }

    // A button presented as something else (a link) still presses.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (_button())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && _button())
            _button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    int childCount() const override { return int(_children().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> children = _children();
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return int(_children().indexOf(qobject_cast<QWidget *>(child->object())));
    }

private:
    QAbstractButton *_button() const { return qobject_cast<QAbstractButton *>(widget()); }

    QList<QWidget *> _children() const
    {
        QList<QWidget *> children;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !child->property(decorativeProperty).toBool())
                children.append(child);
        }
        return children;
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(roleProperty).isValid())
        return new RoleAccessible(widget);
    return nullptr;
}

} // namespace

void AccessibleRole::set(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
    // A change announced while the widget was being made may have had Qt describe it already,
    // without the role: that description goes, and the next question gets the role.
    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(widget);
    if (described && !dynamic_cast<RoleAccessible *>(described))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(described));
}

void AccessibleRole::setName(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void AccessibleRole::setDecorative(QWidget *widget)
{
    widget->setProperty(decorativeProperty, true);
}
