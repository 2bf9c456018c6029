/*
 * Builds and paints read-only record cards for three record kinds: organisation, room and seans.
 * For each kind, a layout function turns the record into a TCardLayout, which holds a list of
 * label and value texts at pixel offsets plus a node height and a box height. PaintCard draws any
 * such layout into a cell: a background fill, the texts, then a frame. TRecordCard stores one
 * record in a variant, picks the layout matching whichever record it holds, and repaints it in
 * paintEvent. Its setters replace the record and schedule a repaint, and setSeans also resizes the
 * enclosing box, because a seans card grows with its film count.
 */
#include "common/cards.h"

#include <QGroupBox>
#include <QPaintEvent>
#include <QPainter>

namespace zv {

namespace {

// The labels are UTF-8 literals in the source, so they are decoded explicitly rather than through
// the default conversion.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// The label flag later chooses the pen in PaintCard: label colour when set, value colour
// otherwise.
void add(TCardLayout& l, int x, int y, const QString& text, bool label)
{
    l.texts.append({QPoint(x, y), text, label});
}

// Places a label and its value on the same row, at two x offsets.
void pair(TCardLayout& l, int y, int lx, const char* label, int vx, const QString& value)
{
    add(l, lx, y, u8(label), true);
    add(l, vx, y, value, false);
}

} // namespace

QColor CardLabelColor()
{
    return QColor(0, 128, 0);
}

QColor CardValueColor()
{
    return QColor(128, 128, 128);
}

QColor CardFrameColor()
{
    return QColor(0, 0, 255);
}

// The TypeWriter hint lets font matching fall back to a monospaced face if the named family is
// absent.
QFont CardFont()
{
    // The metrics of Courier New.
    QFont f(QStringLiteral("Liberation Mono"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(10);
    return f;
}

// Returns the first text placed exactly at (x, y), or an empty string if none is there.
QString TCardLayout::textAt(int x, int y) const
{
    for (const TCardText& t : texts)
        if (t.pos == QPoint(x, y))
            return t.text;
    return {};
}

// Three text rows at y 2, 18 and 34; the second row packs the code, OGRN and email side by side.
TCardLayout OrgCardLayout(const TOrgRec& rec, const QString& codeLabel)
{
    TCardLayout l;
    l.nodeHeight = 3 * kCardLineHeight + 4;
    l.boxHeight = l.nodeHeight + kCardBoxExtra;
    pair(l, 2, 8, "НАИМЕНОВАНИЕ:", 128, rec.OrgName);
    add(l, 8, 18, codeLabel, true);
    add(l, 48, 18, QString::number(rec.Cod), false);
    pair(l, 18, 88, "ОГРН:", 136, rec.OGRN);
    pair(l, 18, 272, "EMAIL:", 330, rec.Mail);
    pair(l, 34, 8, "АДРЕС:", 64, rec.Address);
    return l;
}

TCardLayout RoomCardLayout(const TRoomRec& rec)
{
    TCardLayout l;
    l.nodeHeight = 2 * kCardLineHeight + 4;
    l.boxHeight = l.nodeHeight + kCardBoxExtra;
    pair(l, 2, 8, "НАИМЕНОВАНИЕ:", 128, rec.RoomName);
    pair(l, 18, 8, "КОЛИЧЕСТВО МЕСТ:", 146, QString::number(rec.Places));
    return l;
}

// Any count of zero or less gets the fixed 68.
int SeansNodeHeight(int filmCount)
{
    return filmCount > 0 ? kCardLineHeight * filmCount + 52 : 68;
}

int SeansBoxHeight(int filmCount)
{
    return SeansNodeHeight(filmCount) + kCardBoxExtra;
}

TCardLayout SeansCardLayout(const TSeansRec& rec, const QLocale& locale)
{
    TCardLayout l;
    // Seans cards use a background other than Window, so paintEvent takes the widget's role colour
    // for them.
    l.background = TCardBackground::Canvas;
    l.nodeHeight = SeansNodeHeight(rec.FilmCount);
    l.boxHeight = SeansBoxHeight(rec.FilmCount);
    pair(l, 2, 8, "ДАТА:", 56, DateText(rec.SeansDate));
    pair(l, 2, 150, "ВРЕМЯ:", 208, TimeText(rec.SeansTime, locale));
    int totalsY = 34;
    if (rec.FilmCount > 0) {
        pair(l, 2, 256, "СЕАНС (НАЗВАНИЕ):", 400, rec.FilmName);
        // Only the films the list holds, however many the count says.
        const int have = rec.NonStop ? static_cast<int>(rec.NonStop->size()) : 0;
        // Bounded by both the count and the list size: a count above the list length leaves blank
        // rows, yet totalsY below still reserves space for the full count.
        for (int k = 1; k <= rec.FilmCount && k <= have; ++k) {
            const TNonStopRec& film = (*rec.NonStop)[static_cast<size_t>(k - 1)];
            const int y = kCardLineHeight * k + 2;
            pair(l, y, 8, "УДОСТОВЕРЕНИЕ №", 136, film.PUNumber);
            pair(l, y, 224, "ФИЛЬМ:", 280, film.FilmName);
        }
        // The totals start 16 pixels below the last film row, whose y is kCardLineHeight *
        // FilmCount + 2.
        totalsY = kCardLineHeight * rec.FilmCount + 18;
    } else {
        pair(l, 18, 8, "УДОСТОВЕРЕНИЕ №", 136, rec.PUNumber);
        pair(l, 18, 224, "ФИЛЬМ:", 280, rec.FilmName);
    }
    pair(l, totalsY, 8, "ПРОДАНО БИЛЕТОВ:", 144, QString::number(rec.TotalTickets));
    pair(l, totalsY, 182, "ВОЗВРАЩЕНО БИЛЕТОВ:", 340, QString::number(rec.AnnulTickets));
    pair(l, totalsY + kCardLineHeight, 8, "СУММА ВЫРУЧКИ:", 124, FormatSum7(rec.TotalSum, locale));
    pair(l, totalsY + kCardLineHeight, 220, "СУММА СКИДКИ:", 328, FormatSum7(rec.TotalDiscount, locale));
    return l;
}

// For example, width 400, no scroll bar, indent 10 and margin 5 give 400 - 0 - 10 - 5 - 20 = 365.
int CardNodeWidth(int cardWidth, bool scrolls, int scrollBarWidth, int indent, int margin)
{
    return cardWidth - (scrolls ? scrollBarWidth : 0) - indent - margin - 20;
}

void PaintCard(QPainter& p, const QRect& cell, const TCardLayout& layout, const QColor& background)
{
    // save and restore leave the caller's pen, brush and font unchanged after painting.
    p.save();
    // Only nodeHeight is filled, not the whole cell.
    p.fillRect(QRect(cell.left(), cell.top(), cell.width(), layout.nodeHeight), background);
    const QFont font = CardFont();
    p.setFont(font);
    p.setBackgroundMode(Qt::TransparentMode);
    const int ascent = QFontMetrics(font).ascent();
    for (const TCardText& t : layout.texts) {
        p.setPen(t.label ? CardLabelColor() : CardValueColor());
        // drawText takes a baseline, while layout y is the top of the text, so the ascent is
        // added.
        p.drawText(cell.left() + t.pos.x(), cell.top() + t.pos.y() + ascent, t.text);
    }
    p.setPen(QPen(CardFrameColor(), 1));
    p.setBrush(Qt::NoBrush);
    // The outline from (Left + 1, Top + 1) to (Right - 1, Top + height - 1), those two
    // corners excluded as a Windows rectangle has it: the last pixels drawn lie one inside.
    const int right = cell.x() + cell.width();
    // The width works out to cell.width() - 3 and the height to nodeHeight - 3. For example, x 10
    // and width 100 give a rectangle at x 11 with width 97.
    p.drawRect(QRect(cell.x() + 1, cell.y() + 1, (right - 1) - (cell.x() + 1) - 1, layout.nodeHeight - 3));
    p.restore();
}

TRecordCard::TRecordCard(Kind kind, const QString& objectName, QWidget* parent)
    : QWidget(parent), FKind(kind)
{
    setObjectName(objectName);
    setAutoFillBackground(true);
    // The constructor sets the background role to Base, so both branches in paintEvent give the
    // Base colour unless the role is changed later.
    setBackgroundRole(QPalette::Base);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TRecordCard::setOrg(const TOrgRec& rec)
{
    FRec = rec;
    update();
}

void TRecordCard::setRoom(const TRoomRec& rec)
{
    FRec = rec;
    update();
}

// The seans height depends on FilmCount, so the box is resized and updateGeometry makes the layout
// re-read sizeHint.
void TRecordCard::setSeans(const TSeansRec& rec)
{
    FRec = rec;
    if (FBox)
        FBox->setFixedHeight(SeansBoxHeight(rec.FilmCount));
    updateGeometry();
    update();
}

// With no record held, layout() finds no alternative and returns an empty layout.
void TRecordCard::clear()
{
    FRec = std::monostate{};
    update();
}

// Checks the record alternatives in a fixed order and builds the first one present; an empty
// variant yields a default layout.
TCardLayout TRecordCard::layout() const
{
    if (const TOrgRec* r = org())
        return OrgCardLayout(*r, FCodeLabel);
    if (const TRoomRec* r = room())
        return RoomCardLayout(*r);
    if (const TSeansRec* r = seans())
        return SeansCardLayout(*r);
    return {};
}

// Org and Room return fixed heights whatever the record holds; a Seans card with no record is
// sized as for a film count of 0.
int TRecordCard::nodeHeight() const
{
    switch (FKind) {
    case Kind::Org:
        return 52;
    case Kind::Room:
        return 36;
    case Kind::Seans:
        return SeansNodeHeight(seans() ? seans()->FilmCount : 0);
    }
    return 0;
}

int TRecordCard::nodeWidth() const
{
    // The card never scrolls: its box is sized to the node.
    return CardNodeWidth(width(), false, 0, kIndent, kMargin);
}

QSize TRecordCard::sizeHint() const
{
    // The width hint is a fixed 400; the height follows the card kind and, for seans, the film
    // count.
    return QSize(400, nodeHeight());
}

void TRecordCard::paintEvent(QPaintEvent*)
{
    if (!hasNode())
        return;
    QPainter p(this);
    const TCardLayout l = layout();
    const QColor bg = l.background == TCardBackground::Window ? palette().color(QPalette::Base)
                                                               : palette().color(backgroundRole());
    // The cell starts after indent plus margin, and its width comes from the widget's current
    // width.
    PaintCard(p, QRect(kIndent + kMargin, 0, nodeWidth(), l.nodeHeight), l, bg);
}

} // namespace zv
