#include "results.h"

#include <ib_util.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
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

TXMLMemoryBudget& ProcessMemoryBudget() {
    // Read once, as the module loads, like the locale.
    static TXMLMemoryBudget budget(MemoryBudgetBytes(std::getenv("ZORVENA_XML_MEMORY")));
    return budget;
}

namespace {
// Takes the setting at load, not at the first call.
[[maybe_unused]] TXMLMemoryBudget& gLoadedBudget = ProcessMemoryBudget();
}  // namespace

std::size_t BlobBytes(const TBlob* blob) {
    if (blob == nullptr || blob->TotalSize <= 0) return 0;
    return std::min(static_cast<std::size_t>(blob->TotalSize), kBlobReadLimit + 1);
}

std::size_t TextBytes(const char* text) { return text ? std::strlen(text) : 0; }

std::size_t CallNeed(CallKind kind, std::size_t bytes) {
    // Per byte of document: the text read, its tree (about 17 bytes a byte for
    // a document of one element per field, fewer with attributes) and, for a
    // call that writes, the text written and the record it is checked against.
    // A call that needs more grows while it runs; one that needs less gives the
    // rest back once its tree is made.
    std::size_t perByte = 0;
    switch (kind) {
    case CallKind::Read: perByte = 18; break;
    case CallKind::Cut: perByte = 21; break;
    case CallKind::Write: perByte = 24; break;
    case CallKind::Pack: perByte = 4; break;
    }
    constexpr std::size_t kLeast = 64 << 10;  // the first blocks of a small call
    const std::size_t most = ProcessMemoryBudget().Limit();
    if (bytes > (most - kLeast) / perByte) return most;
    return kLeast + bytes * perByte;
}

CallBound::CallBound(std::size_t need) : bound_(kXMLMaxCallMemory, &ProcessMemoryBudget(), need) {}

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
