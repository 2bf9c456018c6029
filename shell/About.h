// The about box.
#pragma once

#include <QDialog>
#include <QIcon>

// The program's icon: a cinema ticket.
QIcon ProgramIcon();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
