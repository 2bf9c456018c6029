// Results handed back to the server, and the guards that keep every failure inside
// the exported functions: each family answers a failure with its own fixed result.
#pragma once

#include "blob_io.h"
#include "udf_types.h"

#include "core/xmls.h"

#include <cstddef>
#include <exception>
#include <list>
#include <utility>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zv::udf {

// The longest text result the server hands on: results are declared
// CSTRING(32767), but the server passes them on as a VARCHAR, which holds at
// most 32,765 bytes. It would cut a longer one silently or fail the statement,
// so the library refuses it itself.
inline constexpr std::size_t kMaxTextResult = 32765;

// Raised when a text result would exceed kMaxTextResult.
class ResultTooLong : public std::length_error {
public:
    ResultTooLong();
};

// A copy of the text up to its first NUL in server-freed memory. Throws
// ResultTooLong when that is longer than a text result may be; null when the server's
// allocator has no memory.
char* TextResult(std::string_view text);

// A timestamp in server-freed memory; null when the allocator has no memory.
TISC_TIMESTAMP* TimestampResult(TISC_TIMESTAMP value);

// The message of the exception in flight, as a text result gives it.
std::string CurrentErrorMessage();

// The text of a value parameter: a null pointer counts as the empty text.
inline std::string_view ValueText(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// The memory that all calls of the process hold together: trees, documents read
// and texts written. The server runs every attachment in one process, so no
// number of statements at once can take its memory. Its size in MiB comes from
// the environment variable ZORVENA_XML_MEMORY when the module loads (default
// 1024, see MemoryBudgetBytes).
TXMLMemoryBudget& ProcessMemoryBudget();
inline constexpr std::size_t kDefaultMemoryBudget = std::size_t{1} << 30;
// The budget a value of ZORVENA_XML_MEMORY gives: a whole number of MiB from 1
// on; anything else (none included) gives the default.
std::size_t MemoryBudgetBytes(const char* mib);

// Every guard below runs its work under one memory bound: the trees a call makes
// hold at most kXMLMaxCallMemory together, and all it holds counts against the
// process budget, so no statement can take the server's memory. A call enters
// the budget with what it expects to need (CallNeed) and waits its turn while
// others hold it. A call that has to give way to others gives back all it holds
// and starts again with what it has learned it needs (the functions have no
// effect but their result; a blob document read is kept for the second start).
// It fails with "XML document is too large" only when it could never fit, or
// when its wait runs out. The work frees its trees before it returns; the bound
// gives the budget back however the call ends.

// What a call works on: its documents are read, and parsed into trees.
enum class CallKind {
    Read,   // parsed once, only read (get, count, path, find)
    Cut,    // parsed once, part of it written (sub)
    Write,  // parsed, changed, written and read back (set, insert)
    Pack,   // packed or unpacked, no tree
};

// The documents of a call as far as they are known: their bytes, and the
// marks ("<" and "=") that begin the nodes of their trees.
struct DocSize {
    std::size_t bytes = 0;
    std::size_t marks = 0;
    friend DocSize operator+(DocSize a, DocSize b) { return {a.bytes + b.bytes, a.marks + b.marks}; }
};
// A text parameter's size, marks counted; a blob's, marks guessed from its
// bytes (a document of one element per field) until it is read.
DocSize TextSize(const char* text);
DocSize BlobSize(const TBlob* blob);
DocSize TextMarks(std::string_view text);

// What a call expects to hold at most: a first reservation, which grows while
// the call runs should it need more.
struct CallEstimate {
    CallKind kind;
    DocSize size;
    std::size_t Bytes() const;
};
inline CallEstimate CallNeed(CallKind kind, DocSize size) { return {kind, size}; }
inline CallEstimate CallNeed(CallKind kind, std::size_t bytes) { return {kind, {bytes, bytes / 10}}; }
// The bytes a blob parameter claims to hold (as far as they would be read).
std::size_t BlobBytes(const TBlob* blob);
// The bytes of a text parameter.
std::size_t TextBytes(const char* text);

// One call over all its starts: what it expects to need, its place in line,
// and the blob documents it has read.
class CallScope {
public:
    explicit CallScope(const CallEstimate& estimate);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    TXMLCallTurn& Turn() { return turn_; }
    // The blob's text, read at the first start and counted again at each one;
    // nothing when it is too large to take whole.
    std::optional<std::string_view> BlobText(const TBlob& blob);

private:
    CallEstimate estimate_;
    TXMLCallTurn turn_;
    std::list<std::pair<const TBlob*, std::optional<TXMLText>>> kept_;
    CallScope* outer_;
};

// A blob's text for the call in progress (read once for all its starts);
// without a call, read as ReadBlobText does and kept until the thread's next read.
std::optional<std::string_view> CallBlobText(const TBlob& blob);

// The memory bound of one start of a call, on the process budget.
class CallBound {
public:
    explicit CallBound(TXMLCallTurn& turn);
    ~CallBound();
    CallBound(const CallBound&) = delete;
    CallBound& operator=(const CallBound&) = delete;

private:
    TXMLMemoryBound bound_;
};

// The call has made what it needed most for: what it reserved beyond what it
// holds now goes back to the calls that wait.
void CallSettled();

// Runs body as one call: under its bound, started again each time it gives way.
template <class Body>
decltype(auto) InCall(const CallEstimate& estimate, Body&& body) {
    CallScope call(estimate);
    for (;;) {
        try {
            const CallBound bound(call.Turn());
            return body();
        } catch (const EXMLGiveWay&) {
        }
    }
}

// Text results that report failures as their message.
template <class Work>
char* MessageResult(const CallEstimate& need, Work&& work) noexcept {
    try {
        return InCall(need, [&]() -> char* {
            auto r = work();
            return r ? TextResult(*r) : nullptr;
        });
    } catch (...) {
        try {
            return TextResult(CurrentErrorMessage());
        } catch (...) {
            return nullptr;
        }
    }
}

// Text results that give no text on failure.
template <class Work>
char* NullOnErrorResult(const CallEstimate& need, Work&& work) noexcept {
    try {
        return InCall(need, [&]() -> char* {
            auto r = work();
            return r ? TextResult(*r) : nullptr;
        });
    } catch (...) {
        return nullptr;
    }
}

// Integer and double results: the type's zero on failure.
template <class T, class Work>
T ValueResult(const CallEstimate& need, Work&& work) noexcept {
    try {
        return InCall(need, [&]() -> T { return work(); });
    } catch (...) {
        return T{};
    }
}

// The timestamp of the date-time 0, given for a missing input or a failure.
inline constexpr TISC_TIMESTAMP kZeroTimestamp{15018, 0};

template <class Work>
TISC_TIMESTAMP* TimestampValueResult(const CallEstimate& need, Work&& work) noexcept {
    TISC_TIMESTAMP value = kZeroTimestamp;
    try {
        value = InCall(need, [&]() -> TISC_TIMESTAMP { return work(); });
    } catch (...) {
        value = kZeroTimestamp;
    }
    return TimestampResult(value);
}

// A blob result that is not written is SQL NULL, not an empty blob: the server
// reads a cleared handle as no blob. An update that keeps its document with
// coalesce(f(DOC, ...), DOC) then never loses it to a failed call.
inline void NoBlobResult(TBlob* out) noexcept {
    if (out != nullptr) out->BlobHandle = nullptr;
}

// Blob results: the work gives the bytes to write, or nothing; nothing, a
// failure (not reported) and bytes more than a blob input may hold (the
// library could not read them back) give SQL NULL.
template <class Work>
void BlobResult(TBlob* out, const CallEstimate& need, Work&& work) noexcept {
    if (!HasOutBlob(out)) return NoBlobResult(out);
    try {
        // Written only once the call can no longer give way.
        const bool written = InCall(need, [&] {
            auto r = work();
            if (!r || r->size() > kBlobReadLimit) return false;
            WriteBlob(*out, *r);
            return true;
        });
        if (written) return;
    } catch (...) {
    }
    NoBlobResult(out);
}

}  // namespace zv::udf
