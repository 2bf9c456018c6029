#include "zlib_funcs.h"

#include "base64.h"

#include "core/xmls.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace zv::udf {

namespace {

// zlib counts in 32-bit units; larger inputs go through in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

// The deflate state (about 270 KB) is kept per thread and reset for each text: taking
// and freeing it on every call made the heap grow and shrink each time, which cost
// far more than compressing a short text. Reset leaves nothing of the last text.
class DeflateState {
public:
    ~DeflateState() {
        if (ready_) deflateEnd(&z_);
    }
    z_stream& Fresh() {
        if (!ready_) {
            z_ = z_stream{};
            if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
            ready_ = true;
        } else if (deflateReset(&z_) != Z_OK) {
            throw std::bad_alloc();
        }
        return z_;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

struct InflateStream {
    z_stream z{};
    InflateStream() {
        if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    }
    ~InflateStream() { inflateEnd(&z); }
};

// zlib's output, whose length is known only once the stream ends. While it
// is small it lives on the heap and grows by doubling. Past that it takes room
// at once for all it is expected to reach, as address space mapped from the
// system: it never moves again, and only the part written is touched. Growing
// into a new mapping each time cost a page fault for every page of every copy,
// which took longer than the unpacking.
class TStreamOutput {
public:
    // first: the size to begin with; room: what it is expected to reach.
    TStreamOutput(std::size_t first, std::size_t room) : room_(std::max(first, room)) { Resize(first); }

    char* Data() { return text_.data(); }
    std::size_t Size() const { return text_.size(); }
    // Doubles, but to no more than most bytes.
    void Grow(std::size_t most) { Resize(std::min(most, std::max(text_.size() * 2, kFirst))); }
    // The text of the first used bytes; it stays counted while the call lives.
    TXMLText Take(std::size_t used) {
        text_.resize(used);
        charge_.Keep();
        return std::move(text_);
    }

    static constexpr std::size_t kFirst = 16384;

private:
    void Resize(std::size_t n) {
        if (n > text_.capacity()) {
            const std::size_t capacity = n < kSystemFrom ? n : std::max(n, room_);
            // The old buffer is there until its bytes are copied.
            charge_.Add(Held(capacity, n));
            text_.reserve(capacity);
        }
        text_.resize(n);
        charge_.Hold(Held(text_.capacity(), n));
    }

    // What a buffer takes: room of huge pages takes them one by one as it is
    // written, whole.
    static std::size_t Held(std::size_t capacity, std::size_t size) {
        if (capacity < kHugePage) return capacity;
        return std::min(capacity, (size + kHugePage - 1) / kHugePage * kHugePage);
    }

    const std::size_t room_;
    TXMLText text_;
    // Every buffer counts against the memory of the call while the call lives.
    TXMLMemoryCharge charge_;
};

}  // namespace

TXMLText CompressToBase64(std::string_view bytes) {
    thread_local DeflateState state;
    z_stream& z = state.Fresh();
    // Room for the most deflate may write; a document shrinks to a fraction of it.
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(bytes.size()));
    TStreamOutput packed(std::min(bound, std::max(TStreamOutput::kFirst, bytes.size() / 4)), bound);
    std::size_t written = 0;
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t inLeft = bytes.size();
    for (;;) {
        if (written == packed.Size()) packed.Grow(SIZE_MAX);
        const std::size_t inPiece = std::min(inLeft, kSlice);
        const std::size_t outPiece = std::min(packed.Size() - written, kSlice);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inPiece);
        z.next_out = reinterpret_cast<Bytef*>(packed.Data() + written);
        z.avail_out = static_cast<uInt>(outPiece);
        const int flush = inPiece == inLeft ? Z_FINISH : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        const std::size_t usedIn = inPiece - z.avail_in;
        in += usedIn;
        inLeft -= usedIn;
        written += outPiece - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
    }
    return Base64Encode(packed.Take(written));
}

TXMLText Inflate(std::string_view stream, std::size_t limit) {
    if (stream.empty()) return {};
    InflateStream s;
    // One byte past the limit shows that the data unpacks beyond it.
    const std::size_t most = limit + 1;
    TStreamOutput out(std::min(most, std::max(TStreamOutput::kFirst, stream.size() * 4)), most);
    std::size_t produced = 0;
    const auto* in = reinterpret_cast<const Bytef*>(stream.data());
    std::size_t inLeft = stream.size();
    for (;;) {
        if (produced == out.Size()) {
            if (produced > limit) throw EZipError();
            out.Grow(most);
        }
        const std::size_t inPiece = std::min(inLeft, kSlice);
        const std::size_t outPiece = std::min(out.Size() - produced, kSlice);
        s.z.next_in = const_cast<Bytef*>(in);
        s.z.avail_in = static_cast<uInt>(inPiece);
        s.z.next_out = reinterpret_cast<Bytef*>(out.Data() + produced);
        s.z.avail_out = static_cast<uInt>(outPiece);
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        const std::size_t usedIn = inPiece - s.z.avail_in;
        in += usedIn;
        inLeft -= usedIn;
        produced += outPiece - s.z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && inLeft > 0) continue;
        // Z_BUF_ERROR with all input taken: the stream ends early.
        if (rc == Z_BUF_ERROR && produced == out.Size()) continue;
        throw EZipError();
    }
    if (produced > limit) throw EZipError();
    return out.Take(produced);
}

TXMLText DecompressFromBase64(std::string_view text, std::size_t limit) {
    return Inflate(Base64Decode(text), limit);
}

}  // namespace zv::udf
