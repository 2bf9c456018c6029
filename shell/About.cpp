#include "shell/About.h"

#include "common/dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal u = size / 16.0;
        // A ticket with notched sides and a perforation line.
        QPainterPath ticket;
        ticket.addRoundedRect(QRectF(1 * u, 4 * u, 14 * u, 8 * u), 1.2 * u, 1.2 * u);
        QPainterPath notches;
        notches.addEllipse(QPointF(1 * u, 8 * u), 1.5 * u, 1.5 * u);
        notches.addEllipse(QPointF(15 * u, 8 * u), 1.5 * u, 1.5 * u);
        p.fillPath(ticket.subtracted(notches), QColor(0, 0, 128));
        p.setPen(QPen(QColor(255, 255, 255), std::max(1.0, 0.6 * u), Qt::DashLine));
        p.drawLine(QPointF(11 * u, 5 * u), QPointF(11 * u, 11 * u));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("О программе"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(64, 64));
    icon->setScaledContents(true);
    icon->setFixedSize(64, 64);
    grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    const char* lines[] = {"Посеансовая продажа билетов", "DocForge",
                           "Версия 1.0",
                           "Учёт продажи билетов по сеансам", "и отправка отчётов в XML"};
    for (int i = 0; i < 5; ++i)
        grid->addWidget(new QLabel(QString::fromUtf8(lines[i]), this), i, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 5, 0, 1, 2, Qt::AlignCenter);
    zv::SetFixedDialog(this, sizeHint());
}
