// Windows-1251, the single-byte Cyrillic code page of the old system's files and records.
#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// True when the code page has the character.
bool InCp1251(char16_t c);
QString FromCp1251(const QByteArray& bytes);
// Characters the code page lacks become '?'.
QByteArray ToCp1251(const QString& text);

} // namespace zv
