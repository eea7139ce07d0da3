/// @file speech_bank.cpp Speech bank places and their checks.
#include "assets/teams/speech_bank.h"

#include <fmt/format.h>

#include <algorithm>

namespace pvr::assets {

std::string speech_bank_error_text(SpeechBankError error) {
  switch (error) {
    case SpeechBankError::too_many_places: return "more teams than WA's six";
    case SpeechBankError::name_too_long: return "a speech bank's name is too long for WA";
  }
  // Reached for a number outside the enum, which still gets a text.
  return fmt::format("speech bank error {}", static_cast<int>(error));
}

SpeechBankPlace make_speech_place(bool data_folder, pvr::utils::ByteView name_field) {
  const std::string_view text = pvr::utils::text_of(name_field);
  // Without a NUL, find gives npos and substr keeps the whole field. The name is copied, so the
  // place doesn't depend on the field's memory.
  return {data_folder ? "Data\\user\\speech" : "user\\speech", std::string(text.substr(0, text.find('\0')))};
}

bool is_plain_bank_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a byte such as 0xE9 would be negative and fail the control character
    // test; as unsigned it passes.
    const auto byte = static_cast<unsigned char>(c);
    return c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace pvr::assets
