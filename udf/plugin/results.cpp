#include "results.h"

#include <ib_util.h>

#include <malloc.h>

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

CallBound::~CallBound() {
    // Everything the call made is freed by now. A light call leaves too little
    // to be worth the walk over the allocator's free lists.
    constexpr std::size_t kHandBackFrom = std::size_t{8} << 20;
    if (bound_.SharedPeak() >= kHandBackFrom) malloc_trim(0);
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
