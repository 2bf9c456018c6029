#include "zlib_funcs.h"

#include "base64.h"

#include "core/xmls.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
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

}  // namespace

TXMLText CompressToBase64(std::string_view bytes) {
    thread_local DeflateState state;
    z_stream& z = state.Fresh();
    TXMLText packed;
    // Every buffer counts against the memory of the call while the call lives.
    TXMLMemoryCharge charge;
    charge.Hold(deflateBound(&z, static_cast<uLong>(bytes.size())));
    packed.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    std::size_t outLeft = packed.size();
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    std::size_t inLeft = bytes.size();
    for (;;) {
        const std::size_t inPiece = std::min(inLeft, kSlice);
        const std::size_t outPiece = std::min(outLeft, kSlice);
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inPiece);
        z.avail_out = static_cast<uInt>(outPiece);
        const int flush = inPiece == inLeft ? Z_FINISH : Z_NO_FLUSH;
        const int rc = deflate(&z, flush);
        const std::size_t usedIn = inPiece - z.avail_in;
        in += usedIn;
        inLeft -= usedIn;
        outLeft -= outPiece - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::bad_alloc();
        if (outLeft == 0) {
            const std::size_t used = packed.size();
            charge.Add(used * 2 + 64);
            packed.resize(used * 2 + 64);
            outLeft = packed.size() - used;
            z.next_out = reinterpret_cast<Bytef*>(packed.data() + used);
        }
    }
    packed.resize(packed.size() - outLeft);
    charge.Keep();
    return Base64Encode(packed);
}

TXMLText Inflate(std::string_view stream, std::size_t limit) {
    if (stream.empty()) return {};
    InflateStream s;
    TXMLText out;
    TXMLMemoryCharge charge;
    const std::size_t first = std::min(limit + 1, std::max<std::size_t>(16384, stream.size() * 4));
    charge.Hold(first);
    out.resize(first);
    std::size_t produced = 0;
    const auto* in = reinterpret_cast<const Bytef*>(stream.data());
    std::size_t inLeft = stream.size();
    for (;;) {
        if (produced == out.size()) {
            if (produced > limit) throw EZipError();
            const std::size_t next = std::min(limit + 1, produced * 2);
            charge.Add(next);
            out.resize(next);
        }
        const std::size_t inPiece = std::min(inLeft, kSlice);
        const std::size_t outPiece = std::min(out.size() - produced, kSlice);
        s.z.next_in = const_cast<Bytef*>(in);
        s.z.avail_in = static_cast<uInt>(inPiece);
        s.z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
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
        if (rc == Z_BUF_ERROR && produced == out.size()) continue;
        throw EZipError();
    }
    if (produced > limit) throw EZipError();
    out.resize(produced);
    charge.Keep();
    return out;
}

TXMLText DecompressFromBase64(std::string_view text, std::size_t limit) {
    return Inflate(Base64Decode(text), limit);
}

}  // namespace zv::udf
