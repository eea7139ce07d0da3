/// @file game_folder.h The one door to the outside game's installed folder.
///
/// Game paths ("DATA\Gfx\Gfx.dir", "User/Teams/WG.WGT") are resolved part by
/// part against the folder's real entries with ASCII letter case ignored, so
/// the program finds its files on a case-sensitive file system whatever the
/// spelling on disk. Every file written into the folder is written atomically:
/// the bytes go to a new file beside the target (its name with ".new" added,
/// or a name of its own when that one is taken), are forced to disk, and that
/// file is renamed over the target. Nothing here logs; results carry the
/// failure and the callers word it (see file_checks.h).
///
/// A GameFolder holds only its path: cheap to copy, safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "utils/bytes.h"

namespace pvr::filesystem {

/// Success, or why a write or removal failed: a POSIX errno number of the
/// generic category (2 ENOENT, 5 EIO, 20 ENOTDIR, 21 EISDIR, 22 EINVAL), or
/// the platform's own number in the system category.
using FileResult = std::expected<void, std::error_code>;
/// A whole file, or why it can't be had: 2 ENOENT (nothing there), 21 EISDIR
/// (a folder), 22 EINVAL (no regular file: a pipe or device), 27 EFBIG (more
/// bytes than the reader takes), 12 ENOMEM (no memory for it), or the errno of
/// the failed open or read; all of the generic category.
using ReadResult = std::expected<pvr::utils::Bytes, std::error_code>;

/// The most any whole-file read takes when its format sets no smaller bound:
/// 128 MiB.
inline constexpr std::uintmax_t kFileReadCap = 134'217'728;

/// Which entries GameFolder::entries lists.
enum class EntryKind : std::uint8_t { files = 0, folders = 1 };

class GameFolder {
 public:
  explicit GameFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& path() const { return folder_; }

  /// The existing entry, every part spelled as on disk; none when a part isn't
  /// there. Empty parts are skipped, so "" gives the folder itself.
  std::optional<std::filesystem::path> find(std::string_view game_path) const;
  /// True when find succeeds and the entry is a directory.
  bool has_folder(std::string_view game_path) const;
  /// The path a game path names, whether or not its last part exists;
  /// existing parts keep their spelling on disk. None for an empty part, ".",
  /// "..", a part holding ':', or a middle part that isn't a folder. With
  /// create_missing, folders on the way are made.
  std::optional<std::filesystem::path> path_of(std::string_view game_path, bool create_missing) const;
  /// Names (system code page) of the folder's regular files or folders, in
  /// the case-folded order; empty when the folder isn't there.
  std::vector<std::string> entries(std::string_view game_path, EntryKind kind) const;
  /// One listed entry: its name (system code page) and its path on disk.
  struct ListedEntry {
    std::string name;
    std::filesystem::path path;
  };
  /// The entries as entries() lists them, with their paths, so that a caller
  /// reading every listed file needn't look each name up again.
  std::vector<ListedEntry> listed_entries(std::string_view game_path, EntryKind kind) const;
  /// The whole file; none when it isn't a regular file, can't be read whole
  /// or holds more than limit bytes (its format's largest size, where it has
  /// one).
  std::optional<pvr::utils::Bytes> read_whole(std::string_view game_path,
                                              std::uintmax_t limit = kFileReadCap) const;
  /// read_whole with the reason of a failure.
  ReadResult read_file(std::string_view game_path, std::uintmax_t limit = kFileReadCap) const;
  FileResult remove_file(std::string_view game_path) const;
  /// Replaces an existing file (through a symbolic link, where the link points).
  FileResult overwrite(std::string_view game_path, pvr::utils::ByteView bytes) const;
  /// Writes a file, creating it and the missing folders on its way.
  FileResult write(std::string_view game_path, pvr::utils::ByteView bytes) const;
  /// Writes a new file, creating the missing folders on its way, and never
  /// replaces anything: 17 EEXIST when the name is taken, and whatever is
  /// there stays as it was.
  FileResult create(std::string_view game_path, pvr::utils::ByteView bytes) const;

 private:
  /// A file that isn't there yet, its folders made, written by the writer.
  FileResult write_new_file(std::string_view game_path, pvr::utils::ByteView bytes,
                            FileResult (*writer)(const std::filesystem::path&, pvr::utils::ByteView)) const;

  std::filesystem::path folder_;
};

/// A whole file at a full path, read to its end (also when it grew since its
/// size was taken) but never past limit bytes. No allocation failure escapes.
ReadResult read_file_bounded(const std::filesystem::path& path, std::uintmax_t limit);
/// Writes bytes to a new file beside the target, forces them to disk and
/// renames that file over the target. The target is untouched until the
/// rename. The new file is target + ".new", or target + ".XXXXXXXX.new" with
/// a random part when that name is taken; it is always created by this call,
/// never opened through a link or over a file already there. A target that is
/// a symbolic link is followed to the file it names, which is the one
/// replaced (the link stays); a replaced file's permission bits are kept.
FileResult write_atomically(const std::filesystem::path& target, pvr::utils::ByteView bytes);
/// Writes bytes to a new file beside the target and forces them to disk, as
/// write_atomically does, then gives it the target's name only when that
/// name is free: 17 EEXIST when it is taken. Nothing at the target is ever
/// touched, and a failed write leaves no file behind.
FileResult create_atomically(const std::filesystem::path& target, pvr::utils::ByteView bytes);
/// Writes bytes to a new file beside the target and forces them to disk, as
/// write_atomically does, then renames it to the target's name: whatever
/// is there (a file, a link) is replaced by the new file and never written
/// through or followed. A folder at the target stays, and the write fails.
FileResult replace_atomically(const std::filesystem::path& target, pvr::utils::ByteView bytes);
/// The most bytes the name of a file written into a folder by the writes
/// above may take: the file system's limit of a name (asked of the nearest
/// folder on the way that is there; 255 when it gives none) less the room
/// the new file's name beside the target adds to it.
std::size_t longest_written_name(const std::filesystem::path& folder);
/// Gives whatever is at `from` the name `to` only when nothing is there: 17
/// EEXIST when the name is taken, which stays as it was.
FileResult rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
/// Writes bytes to a path (made, or cut to nothing first) and forces them to
/// disk; a failed write deletes it.
FileResult write_durably(const std::filesystem::path& path, pvr::utils::ByteView bytes);
/// Renames whatever is at path (a file, a link, a folder) to the first free
/// name of path + suffix, path + suffix + ".2", ... up to ".99", never over
/// anything already there. Gives the name it now has.
std::expected<std::filesystem::path, std::error_code> move_aside(const std::filesystem::path& path,
                                                                 std::string_view suffix);
/// The name move_aside would give path now: its first free one (the first of
/// all when every one is taken, as move_aside then fails).
std::filesystem::path next_aside_name(const std::filesystem::path& path, std::string_view suffix);
/// Calls back for each entry of a folder in listing order until the callback
/// returns true; a folder that can't be listed calls nothing.
void for_each_entry(const std::filesystem::path& folder,
                    const std::function<bool(const std::filesystem::directory_entry&)>& callback);

/// The file name (last part) in the system code page; none when a character
/// doesn't convert.
std::optional<std::string> system_name(const std::filesystem::path& path);
/// The file name in UTF-8; none when it doesn't convert or isn't pure ASCII.
std::optional<std::string> ascii_name(const std::filesystem::path& path);
/// True for a name that isn't empty, "." or "..", and holds no ':'.
bool is_entry_name(std::string_view name);

/// The code page in which the platform takes file names. On Linux it is
/// UTF-8; tests switch it to a Western code page to reach the refusals.
enum class CodePage : std::uint8_t { utf8, windows_1252 };
CodePage system_code_page();
void set_system_code_page(CodePage code_page);

/// UTF-8 to the system code page; none for malformed UTF-8 or a character
/// without an exact counterpart.
std::optional<std::string> system_text_from_utf8(std::string_view text);
/// The system code page to UTF-8; none when the bytes aren't valid there.
std::optional<std::string> utf8_from_system_text(std::string_view text);

}  // namespace pvr::filesystem
