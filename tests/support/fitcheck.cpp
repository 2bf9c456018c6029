/*
 * Finds text widgets whose text is cut off on screen. CutTexts shows the window, lets the layouts
 * settle and checks the page in front. It then brings each page of every tab widget to the front
 * in turn, checks it, and finally restores the pages that were in front. checkPage compares the
 * size hint of each visible label, button with text and tab bar against the part of that widget
 * left inside its parents and the window.
 */
#include "fitcheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace zvtest {

namespace {

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// The widget's rectangle, cut by every parent up to the window.
QRect visiblePart(const QWidget* w)
{
    // The widget and each parent are mapped into window coordinates so their rectangles can be
    // intersected. A widget pushed partly outside a parent keeps only the overlap.
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r & w->window()->rect();
}

void checkPage(QWidget* window, QStringList& cut)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Widgets on pages that are not in front are not visible, so each call checks only what is
        // showing.
        if (!w->isVisible())
            continue;
        QString kind;
        QString text;
        QSize need;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Empty labels and pixmap labels have no text that could be cut.
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            kind = QStringLiteral("label");
            text = l->text();
            // A word-wrapping label can take any width, so only the height it needs at its current
            // width is checked; the width of 0 never fails.
            need = l->wordWrap() ? QSize(0, l->heightForWidth(l->contentsRect().width()))
                                 : l->sizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty())
                continue;
            kind = qobject_cast<QCheckBox*>(b) ? QStringLiteral("check box")
                   : qobject_cast<QRadioButton*>(b) ? QStringLiteral("radio button")
                                                     : QStringLiteral("button");
            text = b->text();
            need = b->sizeHint();
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            kind = QStringLiteral("tabs");
            for (int i = 0; i < bar->count(); ++i)
                text += (i ? QStringLiteral(" | ") : QString()) + bar->tabText(i);
            need = bar->sizeHint();
        } else {
            continue;
        }
        const QSize has = visiblePart(w).size();
        if (need.width() > has.width() || need.height() > has.height())
            cut << QStringLiteral("%1 '%2': needs %3, has %4")
                       .arg(kind, text, sizeText(need), sizeText(has));
    }
}

// Lets activation, texts set on it and the layouts they change settle.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // Layout requests are posted events that would otherwise wait. Repeating the round lets
        // layouts changed in one round settle in the next.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

} // namespace

QStringList CutTexts(QWidget* window)
{
    QStringList cut;
    window->show();
    settle();
    const QList<QTabWidget*> tabs = window->findChildren<QTabWidget*>();
    QList<int> fronts;
    for (QTabWidget* t : tabs)
        fronts << t->currentIndex();
    checkPage(window, cut);
    for (QTabWidget* t : tabs) {
        for (int i = 0; i < t->count(); ++i) {
            t->setCurrentIndex(i);
            settle();
            checkPage(t->widget(i), cut);
        }
    }
    for (int i = 0; i < tabs.size(); ++i)
        tabs[i]->setCurrentIndex(fronts[i]);
    settle();
    // Widgets on a front page are checked in the first pass and again in their tab's pass, so the
    // same line can appear twice.
    cut.removeDuplicates();
    return cut;
}

bool HasNoMinMaxButtons(const QWidget* window)
{
    const Qt::WindowFlags f = window->windowFlags();
    // CustomizeWindowHint is required as well, because without it Qt gives a top-level window its
    // default title-bar buttons whatever the minimise and maximise hints say.
    return f.testFlag(Qt::CustomizeWindowHint) && !f.testFlag(Qt::WindowMinimizeButtonHint) &&
           !f.testFlag(Qt::WindowMaximizeButtonHint);
}

} // namespace zvtest
