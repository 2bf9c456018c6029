// Base64 as the compressed texts carry it.
#pragma once

#include <string>

#include "core/xml_text.h"
#include <string_view>

namespace zv::udf {

// Standard alphabet, "=" padding, and a CR LF after every 76 characters written
// (also after a last line of exactly 76).
TXMLText Base64Encode(std::string_view bytes);

// Skips every character outside the alphabet and "="; decodes groups of four, where
// "=" in the third place ends the group after one byte and in the fourth after two.
// A last group of two or three characters gives one or two bytes; one alone gives none.
TXMLText Base64Decode(std::string_view text);

}  // namespace zv::udf
