// Typing into a directory grid's cell as the operator does, for window tests.
#pragma once

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace zvtest {

// Edits a cell through the grid's own editor: type, then Enter.
inline void TypeIntoCell(QTableView* grid, int row, int column, const QString& text)
{
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = grid->viewport()->findChild<QLineEdit*>(QStringLiteral("TextEditor"));
    if (auto* spin = grid->viewport()->findChild<QAbstractSpinBox*>(QStringLiteral("AmountEditor")))
        editor = spin;
    ASSERT_NE(editor, nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        spin->selectAll();
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid commits and closes the editor from its event queue.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace zvtest
