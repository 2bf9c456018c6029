// Checks that a fixed-size window shows the whole text of every label, check box, radio
// button, button and tab, on every page of its tab widgets.
#pragma once

#include <QStringList>

class QWidget;

namespace zvtest {

// Descriptions of what is cut ("label 'Серия бланка': needs 120x16, has 100x16"); empty
// when everything fits. The window is shown (and each page brought to the front in turn)
// to lay it out; pages in front are put back as they were.
QStringList CutTexts(QWidget* window);

// Whether a top-level window asks for no minimise and no maximise button.
bool HasNoMinMaxButtons(const QWidget* window);

} // namespace zvtest
