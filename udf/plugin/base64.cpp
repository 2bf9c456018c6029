/*
 * Encodes bytes as Base64 text with a CR LF after every 76 output characters, and decodes Base64
 * text while skipping any character outside the alphabet and "=". Both routines charge their
 * output size to the call's memory before allocating a buffer sized in advance; decoding then
 * shrinks that buffer to the bytes it actually produced.
 */
#include "base64.h"

#include "core/xmls.h"

#include <array>
#include <cstdint>

namespace zv::udf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLine = 76;

// kSkip marks characters that decoding ignores; kPad marks "=" and lies outside 0..63, so it can
// never be taken for a six-bit value.
constexpr uint8_t kSkip = 0xFF;
constexpr uint8_t kPad = 0x40;

constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kSkip;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    t['='] = kPad;
    return t;
}

constexpr std::array<uint8_t, 256> kTable = MakeTable();

}  // namespace

TXMLText Base64Encode(std::string_view bytes) {
    const std::size_t groups = (bytes.size() + 2) / 3;
    const std::size_t chars = groups * 4;
    // Only full 76-character lines get a CR LF. For example, 57 bytes give 19 groups, which is 76
    // characters plus 2, so 78.
    const std::size_t size = chars + chars / kLine * 2;
    TXMLMemoryCharge charge;
    charge.Hold(size);
    charge.Keep();
    TXMLText out(size, '\0');
    char* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    std::size_t column = 0;
    while (left > 0) {
        const uint32_t b0 = p[0];
        const uint32_t b1 = left > 1 ? p[1] : 0;
        const uint32_t b2 = left > 2 ? p[2] : 0;
        // For example, "Ma" gives v = 0x4D6100, whose six-bit fields 19, 22 and 4 are "TWE", and
        // the missing third byte becomes "=".
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        o[0] = kAlphabet[v >> 18 & 63];
        o[1] = kAlphabet[v >> 12 & 63];
        o[2] = left > 1 ? kAlphabet[v >> 6 & 63] : '=';
        o[3] = left > 2 ? kAlphabet[v & 63] : '=';
        o += 4;
        // A short last group consumes only the bytes that are left, so `left` reaches zero and the
        // loop ends.
        const std::size_t used = left > 3 ? 3 : left;
        p += used;
        left -= used;
        column += 4;
        if (column == kLine) {
            o[0] = '\r';
            o[1] = '\n';
            o += 2;
            column = 0;
        }
    }
    return out;
}

TXMLText Base64Decode(std::string_view text) {
    TXMLText out;
    TXMLMemoryCharge charge;
    charge.Hold(text.size() / 4 * 3 + 3);
    charge.Keep();
    out.resize(text.size() / 4 * 3 + 3);
    char* o = out.data();
    uint8_t q[4] = {0, 0, 0, 0};
    int k = 0;
    // "=" counts as zero bits; where it stands decides how many bytes the group gives.
    auto emit = [&](int count) {
        // Slots past `count` still hold the previous group's values, so they are cleared before
        // the bits are combined.
        for (int i = count; i < 4; ++i) q[i] = 0;
        auto bits = [](uint8_t x) { return x == kPad ? 0u : static_cast<uint32_t>(x); };
        const uint32_t v = bits(q[0]) << 18 | bits(q[1]) << 12 | bits(q[2]) << 6 | bits(q[3]);
        int n = 3;
        // For example, "TWE=" has count 4 and kPad in q[3], so n is 2 and the output is 0x4D,
        // 0x61.
        if (count < 2) n = 0;
        else if (count == 2 || q[2] == kPad) n = 1;
        else if (count == 3 || q[3] == kPad) n = 2;
        if (n > 0) *o++ = static_cast<char>(v >> 16);
        if (n > 1) *o++ = static_cast<char>(v >> 8);
        if (n > 2) *o++ = static_cast<char>(v);
    };
    for (const char c : text) {
        const uint8_t v = kTable[static_cast<unsigned char>(c)];
        if (v == kSkip) continue;
        q[k++] = v;
        if (k == 4) {
            emit(4);
            k = 0;
        }
    }
    if (k > 0) emit(k);
    // The buffer was sized for the longest possible output, so it is cut back to the bytes
    // emitted.
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace zv::udf
