#include "common/pagecontrol.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>

namespace zv {

namespace {

class TWrapTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    bool wrap = false;

protected:
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override
    {
        QTabBar::initStyleOption(option, tabIndex);
        if (wrap)
            option->text = TwoLineCaption(tabText(tabIndex), fontMetrics());
    }

    QSize tabSizeHint(int index) const override
    {
        const QSize one = QTabBar::tabSizeHint(index);
        if (!wrap)
            return one;
        const QFontMetrics fm = fontMetrics();
        const QSize line = fm.size(Qt::TextShowMnemonic, tabText(index));
        const QSize two = fm.size(Qt::TextShowMnemonic, TwoLineCaption(tabText(index), fm));
        return {one.width() - line.width() + two.width(), one.height() - fm.height() + two.height()};
    }

    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

} // namespace

QString TwoLineCaption(const QString& caption, const QFontMetrics& fm)
{
    int best = -1;
    int bestWidth = fm.horizontalAdvance(caption);
    for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        const int w = qMax(fm.horizontalAdvance(caption.left(i)), fm.horizontalAdvance(caption.mid(i + 1)));
        if (w < bestWidth) {
            bestWidth = w;
            best = i;
        }
    }
    if (best < 0)
        return caption;
    return caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    auto* bar = new TWrapTabBar(this);
    bar->setElideMode(Qt::ElideNone);
    bar->setExpanding(false);
    setTabBar(bar);
}

void TPageControl::setTwoLineCaptions(bool on)
{
    auto* bar = static_cast<TWrapTabBar*>(tabBar());
    if (bar->wrap == on)
        return;
    bar->wrap = on;
    // A font change makes the bar measure its tabs again.
    bar->setFont(bar->font());
    QEvent change(QEvent::FontChange);
    QCoreApplication::sendEvent(bar, &change);
    updateGeometry();
}

bool TPageControl::twoLineCaptions() const
{
    return static_cast<const TWrapTabBar*>(tabBar())->wrap;
}

} // namespace zv
