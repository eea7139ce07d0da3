/// @file message.cpp Message shapes, text fields and the player-name rule.
#include "protocol/lobby/message.h"

#include <algorithm>

namespace pvr::protocol::lobby {

namespace {

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::string_view message_error_text(MessageError error) {
  switch (error) {
    case MessageError::too_short: return "the message is too short";
    case MessageError::out_of_range: return "a number of the message is out of range";
    case MessageError::unterminated_text: return "a text of the message has no end";
  }
  return "the message doesn't read";
}

std::optional<std::uint16_t> read_message_id(utils::ByteView message) { return utils::load_u16(message, 0); }

Message make_bare_message(std::uint16_t id) { return make_sized_message(id, 2); }

Message make_sized_message(std::uint16_t id, std::size_t size) {
  // At least 2 bytes are made whatever size is asked for, so the id always fits.
  Message message(std::max<std::size_t>(size, 2));
  utils::store_u16(message, 0, id);
  return message;
}

Message make_number_message(std::uint16_t id, std::uint32_t n) {
  Message message = make_sized_message(id, 8);
  utils::store_u32(message, 4, n);
  return message;
}

Message make_step(std::uint16_t id, std::uint32_t place, std::int32_t step) {
  Message message = make_sized_message(id, 12);
  utils::store_u32(message, 4, place);
  utils::store_u32(message, 8, static_cast<std::uint32_t>(step));
  return message;
}

std::optional<std::string> text_in_field(utils::ByteView bytes, std::size_t offset, std::size_t width) {
  const auto text = text_view_in_field(bytes, offset, width);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string_view> text_view_in_field(utils::ByteView bytes, std::size_t offset, std::size_t width) {
  if (offset >= bytes.size()) return std::nullopt;
  // The extra byte is where the NUL of a text of exactly `width` characters stands: a width of 16
  // searches 17 bytes. The offset was checked above, so the subtraction can't wrap.
  const auto window = bytes.subspan(offset, std::min(width + 1, bytes.size() - offset));
  const auto end = std::find(window.begin(), window.end(), std::byte{0});
  if (end == window.end()) return std::nullopt;
  return utils::text_of(window.first(static_cast<std::size_t>(end - window.begin())));
}

std::optional<std::string> read_text(utils::ByteView bytes, std::size_t offset, TextField field) {
  // text_in_field adds one byte to the width it gets, so one is taken off here. A window of 17 is
  // passed as 16 and 17 bytes are searched.
  return text_in_field(bytes, offset, field.window - 1);
}

void write_text(Message& message, std::size_t offset, std::string_view text, TextField field) {
  if (offset >= message.size()) return;
  // No NUL is written; the end of the text relies on zeros already in the message. A team name of
  // 17 characters fills its whole field and leaves none inside it.
  const auto cut = up_to_nul(text).substr(0, std::min(field.limit, message.size() - offset));
  const auto bytes = utils::bytes_of(cut);
  std::copy(bytes.begin(), bytes.end(), message.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::string text_at(utils::ByteView record, std::size_t offset) {
  if (offset >= record.size()) return {};
  // This width makes the window end exactly at the record's last byte. A text without a NUL and an
  // empty text both come back as empty.
  return text_in_field(record, offset, record.size() - offset - 1).value_or(std::string());
}

utils::Bytes name_field(std::string_view text, bool flag) {
  utils::Bytes field(kNameFieldBytes);
  write_text(field, 0, text, kMapNameField);
  // The text stops at 32 characters, so byte 32 stays 0 as its NUL and byte 33 is free for the
  // flag.
  field[kNameFieldBytes - 1] = std::byte{flag ? std::uint8_t{1} : std::uint8_t{0}};
  return field;
}

std::string name_text(utils::ByteView name) {
  // The smaller of the two sizes is taken because first() must not ask for more than the view
  // holds.
  const auto view = name.first(std::min<std::size_t>(name.size(), 32));
  return std::string(up_to_nul(utils::text_of(view)));
}

bool is_lobby_name(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The comparison needs unsigned bytes: where char is signed, characters above 127 would be
    // negative and all fall under the limit of 32.
    const auto b = static_cast<std::uint8_t>(c);
    return b <= 32 || b == ':' || b == 127 || b == 149 || b == 160 || b == 164 || (b >= 181 && b <= 190);
  });
}

std::uint32_t take_u32(utils::ByteView bytes, std::size_t& cursor) {
  const auto value = utils::load_u32(bytes, cursor);
  // A failed read leaves the cursor in place, so repeated calls at the end go on giving 0.
  if (!value) return 0;
  cursor += 4;
  return *value;
}

}  // namespace pvr::protocol::lobby
