// Text results as the server takes them.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zv::udf::test {

// A text result as the server gets it, freed like the server frees it.
inline std::optional<std::string> Take(char* p) {
    if (p == nullptr) return std::nullopt;
    std::string s(p);
    std::free(p);
    return s;
}

}  // namespace zv::udf::test
