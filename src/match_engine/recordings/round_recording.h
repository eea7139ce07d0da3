/// @file round_recording.h A round played here as a `.WAgame` recording:
/// its messages joined with its header and map block into a file's bytes,
/// and that file saved in the game folder's "User\Games" under a name of
/// the round's start time, kind and teams or players, and renamed once the
/// match goes on past its first round.
///
/// Saving never replaces a file: it writes a new file beside the target and
/// gives it its name only when the name is free (else the next free copy of
/// the name), so a failed save (a full disk, a folder that can't be
/// written) leaves every file as it was. The caller keeps the round's
/// messages for another try.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "filesystem/game_folder.h"
#include "game/round_record/round_record.h"
#include "protocol/header_writer.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "sim/core/input_message.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

/// Which part of a recording didn't write: the header, or the body with the
/// index of the message that failed.
using RecordingWriteError = std::variant<pvr::protocol::wagame::HeaderWriteError, pvr::protocol::wagame::BodyEncodeError>;

/// The body of the messages, in order; a kind the body's table doesn't
/// store is left out, and the first message that can't be stored fails with
/// its index.
std::expected<pvr::utils::Bytes, pvr::protocol::wagame::BodyEncodeError> encode_messages(
    std::span<const pvr::sim::InputMessage> messages, const pvr::protocol::wagame::MessageContext& context);

/// The whole file of a recording: the header's file version, the map block,
/// the header block and the body. The header's failure comes first.
std::expected<pvr::utils::Bytes, RecordingWriteError> write_recording(
    const pvr::protocol::wagame::RecordingHeader& header, pvr::utils::ByteView map_block,
    std::span<const pvr::sim::InputMessage> messages);

/// Where a round's recording was saved.
struct SavedRecording {
  /// The file's name in "User\Games" (UTF-8).
  std::string file_name;
  /// A match's first round only: the name the file takes when the match
  /// goes on to a second round.
  std::optional<std::string> first_round_name;
  friend bool operator==(const SavedRecording&, const SavedRecording&) = default;
};

/// The names a round's file is named after: the present teams' names
/// (offline), or the present players' names with "@" before this
/// machine's player (online). The game's 8-bit text.
std::vector<std::string> recording_names(const pvr::game::RoundRecord& record);

/// Writes the round's recording into "User\Games" (made when missing) as a
/// new file. Its name keeps as many whole team or player names as fit the
/// file system's limit of a name; when the name is taken, the first free
/// copy of it (" (2)" before the extension, up to " (99)") is taken, and the
/// result says which. The errors: "the round's commands don't make a
/// recording", "the system can't name a file \"{}\"", or the file error of
/// the name with "written" (every copy taken gives that of EEXIST).
std::expected<SavedRecording, std::string> save_round_recording(const pvr::game::RoundRecord& record,
                                                                const pvr::filesystem::GameFolder& folder,
                                                                std::span<const pvr::sim::InputMessage> messages);

/// Gives a match's first-round file its name with " Round 1", never over a
/// file already there. The errors: "{} isn't a match's first round", "the
/// system can't name a file \"{}\"", or the file error with "renamed".
std::expected<void, std::string> rename_recording(std::string_view game_folder_utf8, const SavedRecording& saved);

/// The path of a recording's file name in "User\Games"; none when the name
/// doesn't convert to the system's code page or the path doesn't resolve.
std::optional<std::filesystem::path> recording_path(const pvr::filesystem::GameFolder& folder,
                                                    std::string_view file_name);

}  // namespace pvr::match_engine
