/*
 * Converts between Unicode text and the single-byte Cyrillic code page one character at a time:
 * ASCII passes through, the 64 letters А..я map by a fixed offset, and the other 64 high bytes go
 * through one table shared by both directions. Decoding never fails; encoding writes '?' for
 * anything that has no byte.
 */
#include "common/cp1251.h"

namespace zv {

namespace {

// 0x80..0xBF; 0xC0..0xFF are А..я in order. 0x98 is unassigned.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// The byte for a character, or 0 when the code page lacks it.
unsigned char byteOf(char16_t c)
{
    // ASCII, the null character included, is its own byte.
    if (c < 0x80)
        return static_cast<unsigned char>(c);
    // The letters are contiguous in both sets: У (0x0423) becomes 0xC0 + 0x13 = 0xD3.
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (c - 0x0410));
    // This value fills the table's unassigned slot; refusing it first keeps it from encoding to
    // that slot's byte.
    if (c == 0xFFFD)
        return 0;
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

} // namespace

bool InCp1251(char16_t c)
{
    // Character 0 has byte 0, which byteOf also returns for a miss, so it is let through here.
    return c == 0 || byteOf(c) != 0;
}

QString FromCp1251(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            text.append(QChar(b));
        else if (b >= 0xC0)
            text.append(QChar(static_cast<char16_t>(0x0410 + (b - 0xC0))));
        else
            text.append(QChar(kHigh[b - 0x80]));
    }
    return text;
}

QByteArray ToCp1251(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is a single character outside the code page and becomes one '?', not
        // two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside the code page
            bytes.append('?');
            continue;
        }
        const unsigned char b = byteOf(c.unicode());
        // A zero from byteOf is a miss except for the null character itself.
        bytes.append(b || c.unicode() == 0 ? static_cast<char>(b) : '?');
    }
    return bytes;
}

} // namespace zv
