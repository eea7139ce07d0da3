/// @file recording_card.cpp The peek at a recording's head and the card of a
/// whole recording.
#include "protocol/recording_card.h"

#include <fstream>
#include <system_error>

#include "filesystem/file_checks.h"
#include "filesystem/text.h"
#include "protocol/message_codec.h"
#include "protocol/wagame_container.h"

namespace pvr::protocol::wagame {

using pvr::utils::Bytes;

namespace {

/// Kind of the frame message, one a step.
constexpr std::uint64_t kFrameMs = 20;

// Gives nothing when fewer than 4 bytes are left, so callers must test the result before using the
// number.
std::optional<std::uint32_t> read_stream_u32(std::istream& in) {
  const auto bytes = read_stream_bytes(in, 4);
  if (!bytes) return std::nullopt;
  return pvr::utils::get_u32(*bytes, 0);
}

// Tries the raw form first; otherwise the name must hold Bytes, since std::get throws on another
// alternative.
std::string name_text(const ShortName& name) {
  if (const auto* raw = std::get_if<RawName>(&name)) return pvr::filesystem::utf8_from_game_text(*raw);
  return pvr::filesystem::utf8_from_game_text(std::get<Bytes>(name));
}

}  // namespace

// Allocates count bytes before reading, so a count taken from a file must be bounded by the caller
// first. A short read discards what did arrive.
std::optional<Bytes> read_stream_bytes(std::istream& in, std::size_t count) {
  Bytes bytes(count);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  if (static_cast<std::size_t>(in.gcount()) != count) return std::nullopt;
  return bytes;
}

std::optional<std::int32_t> peek_recording_logic(const std::filesystem::path& path) {
  std::error_code error;
  const auto file_size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const auto head = read_stream_bytes(in, 4);
  // The null test comes first because the byte tests dereference head. Bytes 0 and 1 are the
  // magic, and bytes 2 and 3 hold the file version.
  if (!head || (*head)[0] != std::byte{0x57} || (*head)[1] != std::byte{0x41}) return std::nullopt;
  const std::uint16_t file_version = pvr::utils::get_u16(*head, 2);
  const auto map_length = read_stream_u32(in);
  if (!map_length) return std::nullopt;
  // A seek past the end of a file need not fail here; the length read that follows then finds no
  // bytes and ends the peek.
  in.seekg(*map_length, std::ios::cur);
  const auto header_length = read_stream_u32(in);
  // The block's bytes are allocated before they are read: a length past the
  // file, or past what any recording may hold, is refused first.
  if (!header_length || *header_length > file_size || *header_length > kRecordingFileCap) return std::nullopt;
  const auto block = read_stream_bytes(in, *header_length);
  if (!block) return std::nullopt;
  const auto prefix = read_header_prefix(*block, file_version);
  if (!prefix) return std::nullopt;
  return prefix->logic_version;
}

std::vector<CardTeam> recording_card_teams(const RecordingHeader& header) {
  std::vector<CardTeam> teams;
  for (const auto& slot : header.teams) {
    // Empty slots are dropped, so an index into the result is not a slot number: slots 0 and 3
    // present give entries 0 and 1.
    if (!slot) continue;
    teams.push_back({name_text(slot->team_name), slot->colour, slot->worms});
  }
  return teams;
}

RecordingCard recording_card(const std::filesystem::path& path) {
  RecordingCard card;
  const auto file = pvr::filesystem::read_file_capped(path);
  if (!file) return card;
  const auto container = read_wagame_container(*file);
  if (!container) return card;
  const auto header = read_recording_header(container->header_block, container->file_version);
  if (!header) return card;

  card.logic_version = header->logic_version;
  card.made_with_381 = header->game_version_pair.has_value() &&
                       header->game_version_pair->masked_game_version == kMaskedGameVersion381;
  card.teams = recording_card_teams(*header);
  // With implied frames the body is not walked, so length_ms stays 0 and length_counted stays
  // false.
  if (!frames_implied(*header, container->file_version)) {
    std::uint64_t frames = 0;
    const auto walked = walk_recorded_messages(container->body, recording_context(container->file_version, *header),
                                               [&frames](const RecordedMessage& message) {
                                                 if (message.kind == pvr::sim::kinds::kFrameTick) ++frames;
                                               });
    // A walk that fails partway leaves its partial count unused. After a full walk, 1500 frame
    // messages give 1500 * 20 = 30000 ms.
    if (walked) {
      card.length_ms = frames * kFrameMs;
      card.length_counted = true;
    }
  }
  // Set last, past the early returns, and independent of the walk: a card can be valid with no
  // counted length, so readers must test length_counted too.
  card.valid = true;
  return card;
}

}  // namespace pvr::protocol::wagame
