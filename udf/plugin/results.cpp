#include "results.h"

#include <ib_util.h>

#include <cstring>
#include <new>

namespace zv::udf {

ResultTooLong::ResultTooLong() : std::length_error("Text result longer than 32767 bytes") {}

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
