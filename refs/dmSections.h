// The sections directory's data module: its actions, popup menu and toolbar images. The
// actions work on the window in front, as the host reports it.
#pragma once

#include "refs/refbook.h"

#include <QList>
#include <QPixmap>

class QAction;
class QMenu;
class TChildWindow;
class TSections;

class REFBOOK_API TSectionDM {
public:
    explicit TSectionDM(TChildWindow* owner);
    TSectionDM(const TSectionDM&) = delete;
    TSectionDM& operator=(const TSectionDM&) = delete;

    QList<QPixmap> NormalImage;
    QList<QPixmap> DisableImage;
    QAction* actnNewSection;
    QAction* actnSaveSection;
    QAction* actnDelSection;
    QMenu* ppSections;

    void actnNewSectionExecute();
    void actnSaveSectionExecute();
    void actnDelSectionExecute();

private:
    // The host's window in front, when it is a sections window.
    TSections* activeSections() const;

    TChildWindow* FOwner;
};
