#include "blob_io.h"

#include <algorithm>

#include "core/xmls.h"
#include <cstring>

namespace zv::udf {

namespace {

// The largest request the read routine's 16-bit size can carry.
constexpr std::size_t kMaxRequest = 65535;

// A routine that keeps answering "more" without delivering anything would hold the
// server thread for good; this many empty answers in a row end the reading.
constexpr unsigned kMaxEmptyReads = 1u << 20;

}  // namespace

bool HasBlob(const TBlob* blob) { return blob != nullptr && blob->BlobHandle != nullptr; }

bool HasBlob4(const TBlob* blob) { return HasBlob(blob) && blob->TotalSize >= 4; }

bool HasOutBlob(const TBlob* out) {
    return out != nullptr && out->BlobHandle != nullptr && out->PutSegment != nullptr;
}

std::optional<TXMLText> ReadBlobBytes(const TBlob& blob, std::size_t limit) {
    TXMLText buf;
    if (blob.GetSegment == nullptr) return buf;
    // What is read here cannot be read again: a call that reads it cannot
    // start again.
    if (TXMLMemoryBound* bound = TXMLMemoryBound::Current()) bound->StartsOnce();
    // The claimed size only sizes the first buffer; one byte more lets the final
    // "nothing more" answer arrive without growing it.
    const std::size_t claimed = blob.TotalSize > 0 ? static_cast<std::size_t>(blob.TotalSize) : 0;
    // The bytes count against the memory of the call while the call lives.
    TXMLMemoryCharge charge;
    charge.Hold(std::min(claimed, limit) + 1);
    buf.resize(std::min(claimed, limit) + 1);
    std::size_t n = 0;
    unsigned empty = 0;
    for (;;) {
        if (n == buf.size()) {
            if (n > limit) break;
            const std::size_t next = std::min(std::max(n * 2, std::size_t{65536}), limit + 1);
            charge.Add(next);
            buf.resize(next);
        }
        const std::size_t want = std::min(buf.size() - n, kMaxRequest);
        unsigned short got = 0;
        const short more = blob.GetSegment(blob.BlobHandle,
                                           reinterpret_cast<unsigned char*>(buf.data() + n),
                                           static_cast<unsigned short>(want), &got);
        const std::size_t delivered = std::min<std::size_t>(got, want);
        n += delivered;
        if (more == 0) break;
        empty = delivered == 0 ? empty + 1 : 0;
        if (empty >= kMaxEmptyReads) break;
    }
    if (n > limit) return std::nullopt;
    buf.resize(n);
    charge.Keep();
    return buf;
}

std::optional<TXMLText> ReadBlobText(const TBlob& blob, std::size_t limit) {
    auto bytes = ReadBlobBytes(blob, limit);
    if (bytes) {
        const auto nul = bytes->find('\0');
        if (nul != TXMLText::npos) bytes->resize(nul);
    }
    return bytes;
}

void WriteBlob(const TBlob& out, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    if (left == 0) {
        static const unsigned char none = 0;
        out.PutSegment(out.BlobHandle, &none, 0);
        return;
    }
    while (left > 0) {
        const std::size_t piece = std::min(left, kMaxPutSegment);
        out.PutSegment(out.BlobHandle, p, static_cast<unsigned short>(piece));
        p += piece;
        left -= piece;
    }
}

}  // namespace zv::udf
