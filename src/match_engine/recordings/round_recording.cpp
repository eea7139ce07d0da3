/// @file round_recording.cpp A round's messages written as a recording, and
/// the recording saved and renamed in the game folder.
#include "match_engine/recordings/round_recording.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "filesystem/file_checks.h"
#include "filesystem/text.h"
#include "match_engine/recordings/header_request.h"
#include "match_engine/recordings/recording_files.h"
#include "protocol/wagame_container.h"

namespace pvr::match_engine {

namespace wagame = pvr::protocol::wagame;

namespace {

/// The folder of the game's recordings.
constexpr std::string_view kGamesFolder = "User\\Games";
/// A round's recording is written as the outside game's recordings are:
/// from its own machine (-1), at file version 20.
constexpr std::int32_t kRecordingSender = -1;
constexpr std::int32_t kRecordingFormat = 20;
/// The most copies of one name a save tries: " (2)" to " (99)".
constexpr int kMostCopies = 99;
/// The most bytes one message takes in the body.
constexpr std::size_t kEncodedMessageBytes = 4096;

/// A name's bytes up to its first NUL.
std::string bytes_until_nul(pvr::utils::ByteView bytes) {
  std::string text;
  for (const std::byte b : bytes) {
    if (b == std::byte{0}) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

}  // namespace

std::expected<pvr::utils::Bytes, wagame::BodyEncodeError> encode_messages(
    std::span<const pvr::sim::InputMessage> messages, const wagame::MessageContext& context) {
  // One message at a time through a reused record: a round of twenty
  // minutes holds tens of thousands of messages, and each record is a
  // kilobyte.
  pvr::utils::Bytes body;
  body.reserve(messages.size() * 4);
  std::array<std::byte, 1 + wagame::kPayloadBytes> record{};
  std::array<std::byte, kEncodedMessageBytes> encoded{};
  std::size_t dirty_words = 0;
  constexpr std::size_t kMaxWords = wagame::kPayloadBytes / 4;
  for (std::size_t index = 0; index < messages.size(); ++index) {
    const pvr::sim::InputMessage& message = messages[index];
    const std::size_t words = std::min(message.words.size(), kMaxWords);
    // Words the previous message wrote past this one's are zero again.
    if (dirty_words > words) std::memset(record.data() + 1 + 4 * words, 0, 4 * (dirty_words - words));
    record[0] = static_cast<std::byte>(message.kind);
    const std::span<std::byte, wagame::kPayloadBytes> payload(record.data() + 1, wagame::kPayloadBytes);
    for (std::size_t w = 0; w < words; ++w) wagame::store_word_le(payload, w, message.words[w]);
    dirty_words = words;
    const auto written = wagame::encode_input_message(record, context, encoded);
    if (written) {
      body.insert(body.end(), encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(*written));
    } else if (written.error() != wagame::EncodeError::not_allowed) {
      return std::unexpected(wagame::BodyEncodeError{written.error(), index});
    }
  }
  return body;
}

std::expected<pvr::utils::Bytes, RecordingWriteError> write_recording(const wagame::RecordingHeader& header,
                                                                      pvr::utils::ByteView map_block,
                                                                      std::span<const pvr::sim::InputMessage> messages) {
  auto header_block = wagame::write_recording_header(header);
  if (!header_block) return std::unexpected(RecordingWriteError{header_block.error()});
  auto body = encode_messages(messages, {kRecordingSender, header.logic_version, kRecordingFormat});
  if (!body) return std::unexpected(RecordingWriteError{body.error()});
  wagame::WagameContainer container;
  container.file_version = header.file_version;
  container.map_block.assign(map_block.begin(), map_block.end());
  container.header_block = std::move(*header_block);
  container.body = std::move(*body);
  return wagame::write_wagame_container(container);
}

std::vector<std::string> recording_names(const pvr::game::RoundRecord& record) {
  std::vector<std::string> names;
  const auto& request = record.request;
  if (record.kind == pvr::game::kOfflineRound) {
    for (const auto& team : request.teams) {
      if (!team.present) continue;
      names.push_back(std::visit(
          [](const auto& name) {
            using Name = std::decay_t<decltype(name)>;
            if constexpr (std::is_same_v<Name, pvr::sim::setup::RawName>) {
              return bytes_until_nul(name);
            } else {
              return std::string(reinterpret_cast<const char*>(name.data()), name.size());
            }
          },
          team.team_name));
    }
    return names;
  }
  for (std::size_t i = 0; i < request.players.size(); ++i) {
    const auto& player = request.players[i];
    if (!player.present) continue;
    const bool local = static_cast<std::int64_t>(i) == request.local_player;
    names.push_back((local ? "@" : "") + bytes_until_nul(player.name));
  }
  return names;
}

std::expected<SavedRecording, std::string> save_round_recording(const pvr::game::RoundRecord& record,
                                                                const pvr::filesystem::GameFolder& folder,
                                                                std::span<const pvr::sim::InputMessage> messages) {
  const wagame::RecordingHeader header = make_recording_header(
      record.request, static_cast<std::uint32_t>(record.start_time), wagame::kFixedGameVersionPair);
  const auto bytes = write_recording(header, record.map_block, messages);
  if (!bytes) return std::unexpected(std::string("the round's commands don't make a recording"));

  const std::vector<std::string> names = recording_names(record);
  const int round = record.round_index > 0 ? record.round_index + 1 : 0;
  // The names fit the file system's limit of a name, so that no name a
  // peer or a team picks keeps a round from being saved.
  const std::size_t limit =
      pvr::filesystem::longest_written_name(folder.path_of(kGamesFolder, false).value_or(folder.path()));
  std::string taken;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    auto named = fitting_recording_names(record.start_time, record.kind, names, round, record.round_index == 0, copy,
                                         limit);
    if (!named) return std::unexpected(fmt::format("the system can't name a file \"{}\"", named.error()));
    SavedRecording saved{std::move(named->file_name), std::move(named->first_round_name)};
    // Never over a file already there: a taken name (two rounds of the
    // same teams started in the same second, a clock that went back) gives
    // the next copy's name, and a failed write leaves every file and the
    // round's messages for another try.
    const auto system_name = pvr::filesystem::system_text_from_utf8(saved.file_name);
    if (!system_name) return std::unexpected(fmt::format("the system can't name a file \"{}\"", saved.file_name));
    const auto written = folder.create(fmt::format("{}\\{}", kGamesFolder, *system_name), *bytes);
    if (written) return saved;
    if (written.error() != std::errc::file_exists) {
      return std::unexpected(pvr::filesystem::file_error_text(saved.file_name, "written", written.error()));
    }
    taken = std::move(saved.file_name);
  }
  return std::unexpected(pvr::filesystem::file_error_text(taken, "written", std::make_error_code(std::errc::file_exists)));
}

std::optional<std::filesystem::path> recording_path(const pvr::filesystem::GameFolder& folder,
                                                    std::string_view file_name) {
  const auto system_name = pvr::filesystem::system_text_from_utf8(file_name);
  if (!system_name) return std::nullopt;
  return folder.path_of(fmt::format("{}\\{}", kGamesFolder, *system_name), false);
}

std::expected<void, std::string> rename_recording(std::string_view game_folder_utf8, const SavedRecording& saved) {
  if (!saved.first_round_name) {
    return std::unexpected(fmt::format("{} isn't a match's first round", saved.file_name));
  }
  const pvr::filesystem::GameFolder folder(pvr::filesystem::path_from_utf8(game_folder_utf8));
  const auto from = recording_path(folder, saved.file_name);
  const auto to = recording_path(folder, *saved.first_round_name);
  if (!from || !to) return std::unexpected(fmt::format("the system can't name a file \"{}\"", *saved.first_round_name));
  // Never over a file already there.
  const auto renamed = pvr::filesystem::rename_without_replacing(*from, *to);
  if (!renamed) return std::unexpected(pvr::filesystem::file_error_text(saved.file_name, "renamed", renamed.error()));
  return {};
}

}  // namespace pvr::match_engine
