// The toolbar images of the editable directories, drawn in code: 0 new, 1 delete, 2 save.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace refs {

QList<QPixmap> NormalImages();
// The same pictures in grey, for disabled buttons.
QList<QPixmap> DisableImages();
// One image with both looks.
QIcon ToolIcon(const QList<QPixmap>& normal, const QList<QPixmap>& disabled, int index);

} // namespace refs
