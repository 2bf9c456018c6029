#include "send/sendCards.h"

#include <QPainter>

TRecordCard::TRecordCard(int nodeHeight, QWidget* parent) : QWidget(parent), FNodeHeight(nodeHeight)
{
    setAutoFillBackground(true);
}

void TRecordCard::clear()
{
    FRec = std::monostate{};
    update();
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

void TRecordCard::paintEvent(QPaintEvent*)
{
    if (isEmpty())
        return;
    QPainter p(this);
    const QRect cell(0, 0, width() - 20, FNodeHeight);
    p.fillRect(cell, palette().color(QPalette::Base));
    if (const TOrgRec* o = org())
        p.drawText(cell.adjusted(8, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, o->OrgName);
    else if (const TRoomRec* r = room())
        p.drawText(cell.adjusted(8, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, r->RoomName);
}
