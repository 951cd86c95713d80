#pragma once

#include "qstring_printer.h"

#include <QAccessible>
#include <QList>
#include <QString>

// One node of the tree screen readers read: its role, its name and the object behind it.
struct AccessibleNode
{
    QAccessible::Role role;
    QString name;
    QObject *object;
};

// The nodes under `root` that are not invisible, depth first, in the order screen readers read
// them.
inline QList<AccessibleNode> accessibleTree(QObject *root)
{
    QList<AccessibleNode> nodes;
    const auto walk = [&nodes](QAccessibleInterface *parent, const auto &self) -> void {
        for (int index = 0; index < parent->childCount(); ++index) {
            QAccessibleInterface *child = parent->child(index);
            if (!child || child->state().invisible)
                continue;
            nodes.append({child->role(), child->text(QAccessible::Name), child->object()});
            self(child, self);
        }
    };
    walk(QAccessible::queryAccessibleInterface(root), walk);
    return nodes;
}

// The names of the nodes with a role, in reading order.
inline QStringList namesWithRole(const QList<AccessibleNode> &nodes, QAccessible::Role role)
{
    QStringList names;
    for (const AccessibleNode &node : nodes) {
        if (node.role == role)
            names.append(node.name);
    }
    return names;
}
