#include "shell/About.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("О программе"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64)
                                          : windowIcon().pixmap(64, 64));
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
    setFixedSize(sizeHint());
}
