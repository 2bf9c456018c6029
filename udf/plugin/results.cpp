#include "results.h"

#include <ib_util.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>

namespace zv::udf {

std::size_t MemoryBudgetBytes(const char* mib) {
    constexpr std::size_t kMaxMiB = std::size_t{1} << 30;  // 1 PiB: far beyond any machine
    if (mib == nullptr || *mib == '\0') return kDefaultMemoryBudget;
    std::size_t n = 0;
    for (const char* p = mib; *p; ++p) {
        if (*p < '0' || *p > '9') return kDefaultMemoryBudget;
        n = n * 10 + static_cast<std::size_t>(*p - '0');
        if (n > kMaxMiB) return kDefaultMemoryBudget;
    }
    return n == 0 ? kDefaultMemoryBudget : n << 20;
}

namespace {

// The budget outlives every call: it is never destroyed, so a call still
// running as the process ends never finds it gone. At exit the waiters are
// woken and refused, so that no wait holds the exit up.
struct ClosedAtExit {
    TXMLMemoryBudget* budget;
    ~ClosedAtExit() { budget->Close(); }
};

}  // namespace

TXMLMemoryBudget& ProcessMemoryBudget() {
    // Read once, as the module loads, like the locale.
    // One guard for every call to pass.
    static TXMLMemoryBudget& budget = []() -> TXMLMemoryBudget& {
        const std::size_t limit = MemoryBudgetBytes(std::getenv("ZORVENA_XML_MEMORY"));
        // A 64th is kept for small calls, so that a get on a small document is
        // answered at once however big the calls beside it: room for a few
        // dozen of them, and little enough that the big calls that fitted the
        // budget together before still do (four gets on 12 MiB at 1 GiB).
        auto* made = new TXMLMemoryBudget(limit, kXMLMaxWait, limit / 64);
        static const ClosedAtExit closer{made};
        return *made;
    }();
    return budget;
}

namespace {
// Takes the setting at load, not at the first call.
[[maybe_unused]] TXMLMemoryBudget& gLoadedBudget = ProcessMemoryBudget();

thread_local CallScope* tCall = nullptr;

// The bytes equal to c among 8 at once: the top bit of each such byte is set
// in t, and the multiply sums those bits into the top byte.
inline std::size_t CountByte(std::uint64_t v, std::uint64_t c) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = v ^ c;
    const std::uint64_t t = ~(((x & kLow7) + kLow7) | x | kLow7);
    return static_cast<std::size_t>(((t >> 7) * 0x0101010101010101ULL) >> 56);
}

}  // namespace

std::size_t BlobBytes(const TBlob* blob) {
    if (blob == nullptr || blob->TotalSize <= 0) return 0;
    return std::min(static_cast<std::size_t>(blob->TotalSize), kBlobReadLimit + 1);
}

std::size_t TextBytes(const char* text) { return text ? std::strlen(text) : 0; }

DocSize TextMarks(std::string_view text) {
    constexpr std::uint64_t kLt = 0x3C3C3C3C3C3C3C3CULL;  // '<'
    constexpr std::uint64_t kEq = 0x3D3D3D3D3D3D3D3DULL;  // '='
    std::size_t marks = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, 8);
        marks += CountByte(v, kLt) + CountByte(v, kEq);
    }
    for (; i < text.size(); ++i) marks += text[i] == '<' || text[i] == '=';
    return {text.size(), marks};
}

DocSize TextSize(const char* text) {
    // A text parameter holds at most 32 KiB: counted as if a node began every
    // 4 bytes (as in "<a/>"), which spares the count on every call.
    const std::size_t bytes = TextBytes(text);
    return {bytes, bytes / 4};
}

DocSize BlobSize(const TBlob* blob) { return CallNeed(CallKind::Read, BlobBytes(blob)).size; }

std::size_t CallEstimate::Bytes() const {
    // A tree takes about 150 bytes a node (a node, its two lists, its slot in
    // its parent's list and its name) and a node begins at about every "<" or
    // "=": a document of small elements needs some 40 bytes a byte, one of an
    // element per field about 18. Per byte of document besides: the text read
    // and the names and values kept in the tree; a cut-out writes a text, a
    // set or insert writes one and checks it against a record of the tree.
    std::size_t perByte = 0, perMark = 150;
    switch (kind) {
    case CallKind::Read: perByte = 4; break;
    case CallKind::Cut: perByte = 9; break;
    case CallKind::Write: perByte = 14; break;
    case CallKind::Pack: perByte = 4; perMark = 0; break;
    }
    constexpr std::size_t kLeast = 64 << 10;  // the first blocks of a small call
    // The first block of a tree.
    const std::size_t first = perMark ? std::min<std::size_t>(size.bytes * 12, 1 << 20) : 0;
    const std::size_t most = ProcessMemoryBudget().CallLimit();
    // Documents hold at most some 64 MiB (a blob, or a text unpacked), so
    // none of this overflows.
    const std::size_t texts = size.bytes * perByte;
    const std::size_t need = kLeast + first + texts + size.marks * perMark;
    // Trees beyond the bound of a call fail however much is free: no more
    // than that is worth holding.
    const std::size_t cap = kLeast + kXMLMaxCallMemory + texts;
    return std::min({need, cap, most});
}

CallScope::CallScope(const CallEstimate& estimate) : estimate_(estimate), outer_(tCall) {
    turn_.Need = estimate_.Bytes();
    tCall = this;
}

CallScope::~CallScope() { tCall = outer_; }

std::optional<std::string_view> CallScope::BlobText(const TBlob& blob) {
    for (auto& [b, text] : kept_) {
        if (b != &blob) continue;
        if (!text) return std::nullopt;
        // Counted again by this start's bound, which gives it back as it ends.
        TXMLMemoryBound::Charge(text->capacity() + 1);
        return std::string_view(*text);
    }
    const bool once = turn_.Once;
    auto& [b, text] = kept_.emplace_back(&blob, ReadBlobText(blob));
    turn_.Once = once;  // kept here: a second start reads it from here
    if (!text) return std::nullopt;
    // The document is known now: the call reserves what it shows it needs.
    estimate_.size = estimate_.size + TextMarks(*text);
    const DocSize guessed = CallNeed(CallKind::Read, BlobBytes(&blob)).size;
    estimate_.size.bytes -= std::min(estimate_.size.bytes, guessed.bytes);
    estimate_.size.marks -= std::min(estimate_.size.marks, guessed.marks);
    turn_.Need = estimate_.Bytes();
    if (TXMLMemoryBound* bound = TXMLMemoryBound::Current()) bound->Reserve(turn_.Need);
    return std::string_view(*text);
}

std::optional<std::string_view> CallBlobText(const TBlob& blob) {
    if (tCall) return tCall->BlobText(blob);
    thread_local std::optional<TXMLText> last;
    last = ReadBlobText(blob);
    if (!last) return std::nullopt;
    return std::string_view(*last);
}

CallBound::CallBound(TXMLCallTurn& turn) : bound_(kXMLMaxCallMemory, &ProcessMemoryBudget(), turn) {}

CallBound::~CallBound() {
    // Everything the call made is freed by now. A light call leaves too little
    // to be worth the walk over the allocator's free lists.
    constexpr std::size_t kHandBackFrom = std::size_t{8} << 20;
    if (bound_.SharedPeak() >= kHandBackFrom) malloc_trim(0);
}

void CallSettled() {
    if (TXMLMemoryBound* bound = TXMLMemoryBound::Current()) bound->Settle();
}

ResultTooLong::ResultTooLong() : std::length_error("Text result longer than 32765 bytes") {}

char* TextResult(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.size() > kMaxTextResult) throw ResultTooLong();
    auto* p = static_cast<char*>(ib_util_malloc(static_cast<long>(text.size() + 1)));
    if (p == nullptr) return nullptr;
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

TISC_TIMESTAMP* TimestampResult(TISC_TIMESTAMP value) {
    auto* p = static_cast<TISC_TIMESTAMP*>(ib_util_malloc(static_cast<long>(sizeof(TISC_TIMESTAMP))));
    if (p != nullptr) *p = value;
    return p;
}

std::string CurrentErrorMessage() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace zv::udf
