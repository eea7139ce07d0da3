/// @file records.cpp The player and team records' fields and the player check.
#include "protocol/lobby/records.h"

#include "protocol/lobby/message.h"

namespace pvr::protocol::lobby {

std::string LobbyPlayer::name() const { return text_at(view(), kName); }

std::uint16_t LobbyPlayer::slot() const { return utils::get_u16(view(), kSlot); }

void LobbyPlayer::set_slot(std::uint16_t slot) { utils::store_u16(writable(), kSlot, slot); }

std::int32_t LobbyPlayer::mark() const { return static_cast<std::int32_t>(utils::get_u32(view(), kMark)); }

void LobbyPlayer::set_mark(std::int32_t mark) { utils::store_u32(writable(), kMark, static_cast<std::uint32_t>(mark)); }

bool LobbyPlayer::is_valid(std::int32_t version) const {
  if (!present()) return true;
  // present() accepts any nonzero byte, but a record in use has to hold exactly 1.
  if ((*this)[kPresent] != 1 || (*this)[kBack] > 1 || (*this)[kReady] > 1) return false;
  if (mark() < 1 || mark() > 50) return false;
  const auto record = view();
  const auto name_text = text_view_in_field(record, kName, 16);
  // These widths search 17, 49 and 41 bytes, one more than the longest text, for the NUL.
  if (!name_text || !text_view_in_field(record, kExtension, 48) || !text_view_in_field(record, kRemark, 40)) return false;
  // Below version 121 the characters of the name aren't checked, though the name still has to end
  // within its field.
  return version < 121 || is_lobby_name(*name_text);
}

std::string LobbyTeam::name() const { return text_at(view(), kName); }

}  // namespace pvr::protocol::lobby
