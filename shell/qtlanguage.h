// Qt's own texts (standard buttons, file dialogs) in the desktop's language.
#pragma once

#include <QLocale>

class QFont;
class QTranslator;

// Installs Qt's translation for `locale` on the application (which owns it); null when
// there is none (an English desktop needs none).
QTranslator* LoadQtTranslations(const QLocale& locale);

// The program's font: Liberation Sans, the metric twin of Tahoma, at 8 points, the size
// every window and dialog of the program was laid out for.
QFont ProgramFont();
