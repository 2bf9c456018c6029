// Reading blob parameters and writing output blobs.
#pragma once

#include "udf_types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/xml_text.h"

namespace zv::udf {

// The most a blob parameter may hold; a larger one counts as no input at all, so a
// document is never worked on in part and written back shorter than it was.
inline constexpr std::size_t kBlobReadLimit = std::size_t{16} << 20;

// The most one write call takes: the server's routine has a 16-bit length.
inline constexpr std::size_t kMaxPutSegment = 65535;

// True when the blob record names a blob: a record with a non-zero handle.
bool HasBlob(const TBlob* blob);

// True when it names a blob that claims at least four bytes (a document needs them).
bool HasBlob4(const TBlob* blob);

// True when the output record can be written to.
bool HasOutBlob(const TBlob* out);

// All bytes of the blob, or nothing when it holds more than `limit` bytes. Requests
// never exceed the buffer taken, whatever the record's TotalSize says.
std::optional<TXMLText> ReadBlobBytes(const TBlob& blob, std::size_t limit = kBlobReadLimit);

// The blob's text: its bytes up to the first NUL; nothing when it is too large.
std::optional<TXMLText> ReadBlobText(const TBlob& blob, std::size_t limit = kBlobReadLimit);

// Writes the bytes in pieces the server's routine can take. An empty text is one
// call with length 0.
void WriteBlob(const TBlob& out, std::string_view bytes);

}  // namespace zv::udf
