// Reaching and clicking nodes of the input window's organisation tree, for window tests.
#pragma once

#include "sales/frmSalesPad.h"

#include <QStringList>
#include <QTest>
#include <QTreeWidget>

namespace zvtest {

// The node reached from the root by node texts, expanding on the way.
inline QTreeWidgetItem* OrgNode(TInputSeansData* w, const QStringList& path)
{
    QTreeWidgetItem* item = nullptr;
    for (const QString& text : path) {
        if (item)
            w->OrgTree()->expandItem(item);
        QTreeWidgetItem* found = nullptr;
        const int n = item ? item->childCount() : w->OrgTree()->topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* c = item ? item->child(i) : w->OrgTree()->topLevelItem(i);
            if (c->text(0) == text)
                found = c;
        }
        if (!found)
            return nullptr;
        item = found;
    }
    return item;
}

// A left click on a node, as the operator does it.
inline void ClickOrgNode(TInputSeansData* w, QTreeWidgetItem* item)
{
    w->OrgTree()->scrollToItem(item);
    QTest::mouseClick(w->OrgTree()->viewport(), Qt::LeftButton, {}, w->OrgTree()->visualItemRect(item).center());
}

} // namespace zvtest
