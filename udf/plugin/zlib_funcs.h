// Text compressed into one zlib stream and written as base64, and back.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/xml_text.h"

namespace zv::udf {

// The most a compressed text may unpack to; more counts as damaged data, so a small
// input can never make the server run out of memory.
inline constexpr std::size_t kMaxInflated = std::size_t{64} << 20;

// Damaged compressed data: a bad header, bad data, a wrong check value, a stream
// that ends early or unpacks past the bound.
class EZipError : public std::runtime_error {
public:
    EZipError() : std::runtime_error("Error") {}
};

// The bytes as one zlib stream at the default level, written as base64.
TXMLText CompressToBase64(std::string_view bytes);

// A deflate state (about 270 KB) counts against the call that packs with it.
// Between calls up to kKeptDeflaters wait for the next one, for the whole
// process and outside any budget: making one for every call cost more than
// packing a short text.
inline constexpr std::size_t kKeptDeflaters = 8;
// How many wait now.
std::size_t KeptDeflaters();

// All bytes of the zlib stream that the base64 text carries (NUL bytes included);
// bytes after the end of the stream are ignored. A text without base64 characters
// gives the empty result. Throws EZipError for damaged data.
TXMLText DecompressFromBase64(std::string_view text, std::size_t limit = kMaxInflated);

// The zlib part alone, on already decoded bytes.
TXMLText Inflate(std::string_view stream, std::size_t limit = kMaxInflated);

// What a text result gives of the same: the bytes up to the first NUL, and at
// most keep of them. The rest is unpacked through a small window only to check
// the stream, so that the call holds little more than keep bytes however much
// the stream unpacks to; the same data fails as above.
TXMLText DecompressTextFromBase64(std::string_view text, std::size_t keep, std::size_t limit = kMaxInflated);
TXMLText InflateText(std::string_view stream, std::size_t keep, std::size_t limit = kMaxInflated);

}  // namespace zv::udf
