// The pictures of the XML window, drawn in code: the tree's four kinds of node and the
// action images.
#pragma once

#include <QIcon>
#include <QList>

namespace postpad {

// `TreeImage`: 0 holding, 1 cinema, 2 room, 3 show day.
QList<QIcon> TreeImages();
// `ActionSend`: 0 send, 1 delete, 2 unload to a file, 3 form a document, 4 tick all.
QList<QIcon> ActionImages();

} // namespace postpad
