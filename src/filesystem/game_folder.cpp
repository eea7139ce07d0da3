/// @file game_folder.cpp Case-insensitive game paths and atomic, durable
/// writes over POSIX file calls.
#include "filesystem/game_folder.h"

#include "utils/ascii.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "filesystem/text.h"

namespace pvr::filesystem {

namespace fs = std::filesystem;

namespace {

std::atomic<CodePage> g_code_page{CodePage::utf8};

std::error_code generic(int number) { return {number, std::generic_category()}; }

bool names_match(std::string_view a, std::string_view b) { return pvr::utils::equals_ignoring_ascii_case(a, b); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The clearing of temporary files left by cut-off writes (below the writes).
bool is_random_temporary_name(std::string_view name);
bool remove_when_stale(const fs::path& path);

std::vector<std::string_view> split_path(std::string_view game_path, bool keep_empty) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= game_path.size(); ++i) {
    if (i == game_path.size() || is_separator(game_path[i])) {
      auto part = game_path.substr(start, i - start);
      if (keep_empty || !part.empty()) parts.push_back(part);
      start = i + 1;
    }
  }
  return parts;
}

using NameFunction = std::optional<std::string> (*)(const fs::path&);

std::optional<fs::path> entry_named(const fs::path& folder, std::string_view name, NameFunction name_of) {
  std::optional<fs::path> found;
  for_each_entry(folder, [&](const fs::directory_entry& entry) {
    auto entry_name = name_of(entry.path());
    if (entry_name && names_match(*entry_name, name)) {
      found = entry.path();
      return true;
    }
    return false;
  });
  return found;
}

bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// The order of listed names: bytes compared after ASCII folding, taken as
// signed 8-bit numbers, so names starting with a byte of 0x80 or above come
// before every ASCII name.
bool folded_less(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<signed char>(pvr::utils::fold_ascii(a[i]));
    const auto y = static_cast<signed char>(pvr::utils::fold_ascii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// UTF-8 to and from the Western code page (Windows-1252): every byte but the
// five undefined ones has a counterpart.
std::optional<std::string> windows_1252_from_utf8(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length == 4) return std::nullopt;
    // Control characters U+0080 to U+009F have no place in the code page; the
    // rest go through the game-text conversion, which knows the code page.
    auto converted = game_text_from_utf8(text.substr(i, length));
    if (!converted) return std::nullopt;
    out.push_back(static_cast<char>((*converted)[0]));
    i += length;
  }
  return out;
}

std::optional<std::string> utf8_from_windows_1252(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
      continue;
    }
    if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) return std::nullopt;
    const std::byte one[1] = {static_cast<std::byte>(byte)};
    out += utf8_from_game_text(one);
  }
  return out;
}

}  // namespace

CodePage system_code_page() { return g_code_page.load(); }
void set_system_code_page(CodePage code_page) { g_code_page.store(code_page); }

std::optional<std::string> system_text_from_utf8(std::string_view text) {
  if (system_code_page() == CodePage::windows_1252) return windows_1252_from_utf8(text);
  if (!is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> utf8_from_system_text(std::string_view text) {
  if (system_code_page() == CodePage::windows_1252) return utf8_from_windows_1252(text);
  if (!is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> system_name(const fs::path& path) {
  // Names on disk are UTF-8 bytes here; a name that isn't valid UTF-8 has no
  // reading and is refused.
  return system_text_from_utf8(path.filename().native());
}

std::optional<std::string> ascii_name(const fs::path& path) {
  std::string name = path.filename().native();
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  return name;
}

bool is_entry_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find(':') == std::string_view::npos;
}

void for_each_entry(const fs::path& folder, const std::function<bool(const fs::directory_entry&)>& callback) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return;
    if (callback(*it)) return;
  }
}

std::optional<fs::path> GameFolder::find(std::string_view game_path) const {
  fs::path current = folder_;
  for (auto part : split_path(game_path, false)) {
    if (!is_entry_name(part)) return std::nullopt;
    auto found = entry_named(current, part, &system_name);
    if (!found) return std::nullopt;
    current = std::move(*found);
  }
  return current;
}

bool GameFolder::has_folder(std::string_view game_path) const {
  auto found = find(game_path);
  return found && is_folder(*found);
}

std::optional<fs::path> GameFolder::path_of(std::string_view game_path, bool create_missing) const {
  fs::path current = folder_;
  const auto parts = split_path(game_path, true);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto part = parts[i];
    if (!is_entry_name(part)) return std::nullopt;
    if (auto found = entry_named(current, part, &ascii_name)) {
      current = std::move(*found);
    } else {
      current /= path_from_utf8(part);
    }
    if (i + 1 < parts.size()) {
      if (create_missing) {
        std::error_code ignored;
        fs::create_directories(current, ignored);
      }
      if (!is_folder(current)) return std::nullopt;
    }
  }
  return current;
}

std::vector<std::string> GameFolder::entries(std::string_view game_path, EntryKind kind) const {
  std::vector<std::string> names;
  for (ListedEntry& entry : listed_entries(game_path, kind)) names.push_back(std::move(entry.name));
  return names;
}

std::vector<GameFolder::ListedEntry> GameFolder::listed_entries(std::string_view game_path, EntryKind kind) const {
  std::vector<ListedEntry> listed;
  auto folder = path_of(game_path, false);
  if (!folder || !is_folder(*folder)) return listed;
  for_each_entry(*folder, [&](const fs::directory_entry& entry) {
    // A temporary file that a cut-off write left behind goes when its
    // folder is read.
    if (is_random_temporary_name(entry.path().filename().native()) && remove_when_stale(entry.path())) return false;
    auto name = system_name(entry.path());
    if (!name) return false;
    std::error_code error;
    const auto type = entry.status(error).type();
    if (error) return false;
    if ((kind == EntryKind::files && type == fs::file_type::regular) ||
        (kind == EntryKind::folders && type == fs::file_type::directory)) {
      listed.push_back({std::move(*name), entry.path()});
    }
    return false;
  });
  std::sort(listed.begin(), listed.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return folded_less(a.name, b.name); });
  return listed;
}

std::optional<pvr::utils::Bytes> GameFolder::read_whole(std::string_view game_path, std::uintmax_t limit) const {
  auto bytes = read_file(game_path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

ReadResult GameFolder::read_file(std::string_view game_path, std::uintmax_t limit) const {
  auto found = find(game_path);
  if (!found) return std::unexpected(generic(ENOENT));
  return read_file_bounded(*found, limit);
}

FileResult GameFolder::remove_file(std::string_view game_path) const {
  auto found = find(game_path);
  if (!found) return std::unexpected(generic(ENOENT));
  std::error_code error;
  if (fs::symlink_status(*found, error).type() == fs::file_type::directory) {
    return std::unexpected(generic(EISDIR));
  }
  if (::unlink(found->c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  return {};
}

FileResult GameFolder::overwrite(std::string_view game_path, pvr::utils::ByteView bytes) const {
  auto found = find(game_path);
  if (!found) return std::unexpected(generic(ENOENT));
  return write_atomically(*found, bytes);
}

FileResult GameFolder::write(std::string_view game_path, pvr::utils::ByteView bytes) const {
  if (find(game_path)) return overwrite(game_path, bytes);
  return write_new_file(game_path, bytes, write_atomically);
}

FileResult GameFolder::create(std::string_view game_path, pvr::utils::ByteView bytes) const {
  if (find(game_path)) return std::unexpected(generic(EEXIST));
  return write_new_file(game_path, bytes, create_atomically);
}

FileResult GameFolder::write_new_file(std::string_view game_path, pvr::utils::ByteView bytes,
                                      FileResult (*writer)(const fs::path&, pvr::utils::ByteView)) const {
  const auto last = game_path.find_last_of("\\/");
  const auto file_name = last == std::string_view::npos ? game_path : game_path.substr(last + 1);
  if (!is_entry_name(file_name)) return std::unexpected(generic(EINVAL));
  // The name is in the system code page; on disk names are UTF-8.
  const auto disk_name = utf8_from_system_text(file_name);
  if (!disk_name) return std::unexpected(generic(EINVAL));

  fs::path folder = folder_;
  if (last != std::string_view::npos) {
    auto resolved = path_of(game_path.substr(0, last), true);
    if (!resolved) return std::unexpected(generic(ENOTDIR));
    std::error_code ignored;
    fs::create_directories(*resolved, ignored);
    std::error_code error;
    const auto status = fs::status(*resolved, error);
    if (status.type() != fs::file_type::directory) {
      return std::unexpected(error ? error : generic(ENOTDIR));
    }
    folder = std::move(*resolved);
  }
  return writer(folder / *disk_name, bytes);
}

ReadResult read_file_bounded(const fs::path& path, std::uintmax_t limit) {
  // Only regular files are read: a pipe or device in a file's place would
  // block or never end. The type is looked at before the open (opening some
  // devices does something) and again on what was opened, in case the entry
  // was replaced in between; O_NONBLOCK keeps a pipe from blocking the open.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::unexpected(generic(errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(generic(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected(generic(EINVAL));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(generic(errno));
  const auto read_open = [&]() -> ReadResult {
    if (::fstat(fd, &status) != 0) return std::unexpected(generic(errno));
    if (!S_ISREG(status.st_mode)) return std::unexpected(generic(S_ISDIR(status.st_mode) ? EISDIR : EINVAL));
    const auto size = static_cast<std::uintmax_t>(std::max<off_t>(status.st_size, 0));
    if (size > limit) return std::unexpected(generic(EFBIG));
    pvr::utils::Bytes bytes;
    try {
      bytes.reserve(static_cast<std::size_t>(size));
      // Read to the end even when the file grew since its size was taken,
      // but never past the limit: a file that keeps growing is given up on.
      std::array<std::byte, 65536> buffer;
      for (;;) {
        const auto got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
          if (errno == EINTR) continue;
          return std::unexpected(generic(errno));
        }
        if (got == 0) return bytes;
        if (bytes.size() + static_cast<std::size_t>(got) > limit) return std::unexpected(generic(EFBIG));
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
      }
    } catch (const std::bad_alloc&) {
      return std::unexpected(generic(ENOMEM));
    } catch (const std::length_error&) {
      return std::unexpected(generic(ENOMEM));
    }
  };
  auto result = read_open();
  ::close(fd);
  return result;
}

namespace {

/// Writes the bytes to an open file, forces them to disk and closes it; a
/// failed write deletes the file at path. The first error of the write, the
/// forcing and the close is the result.
FileResult write_open_file(int fd, const fs::path& path, pvr::utils::ByteView bytes) {
  int first_error = 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 0x7FFFFFFF);
    // A call that writes nothing and sets no errno still reports a failure.
    errno = EIO;
    const auto written = ::write(fd, bytes.data() + done, chunk);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      first_error = errno;
      break;
    }
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0 && first_error == 0) first_error = errno;
  if (::close(fd) != 0 && first_error == 0) first_error = errno;
  if (first_error != 0) {
    ::unlink(path.c_str());
    return std::unexpected(generic(first_error));
  }
  return {};
}

/// Tries a few names before it gives up on finding a free one.
constexpr int kTemporaryNameTries = 16;
/// What a temporary name adds to its target's at most: ".XXXXXXXX.new".
constexpr std::size_t kTemporarySuffixBytes = 13;
/// The limit of a name where the file system gives none.
constexpr std::size_t kUsualNameLimit = 255;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

/// A name a temporary file with a random part takes: a file's name, '.',
/// eight lower-case hex digits and ".new".
bool is_random_temporary_name(std::string_view name) {
  constexpr std::string_view kEnd = ".new";
  if (name.size() < kTemporarySuffixBytes + 1 || !name.ends_with(kEnd)) return false;
  const std::string_view random = name.substr(name.size() - kTemporarySuffixBytes, 9);
  return random.front() == '.' && std::all_of(random.begin() + 1, random.end(), is_lower_hex);
}

/// Removes a temporary file that a write left behind when it was cut off
/// (a killed program): only a regular file of this user with no other name,
/// and only when no writer holds it, which every write here does from the
/// file's creation to its rename. A file in use, another user's, a link or
/// anything else stays. True when it was removed.
bool remove_when_stale(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  struct stat named {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() && opened.st_nlink == 1 &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

/// The stale temporary files of the writes into a folder: those with a
/// random part, and the first name of the file now written there.
void remove_stale_temporaries(const fs::path& target) {
  const std::string first_name = target.filename().native() + ".new";
  for_each_entry(target.parent_path(), [&](const fs::directory_entry& entry) {
    const std::string name = entry.path().filename().native();
    if (name == first_name || is_random_temporary_name(name)) remove_when_stale(entry.path());
    return false;
  });
}

/// A new file beside its target, open, with the lock that marks it in use.
/// The lock lives on a second descriptor, so that it outlasts the closing
/// of the written one until the file has its final name.
struct Temporary {
  int fd = -1;
  fs::path path;
  int lock = -1;
  Temporary(int written, fs::path at, int held) : fd(written), path(std::move(at)), lock(held) {}
  Temporary(Temporary&& other) noexcept
      : fd(other.fd), path(std::move(other.path)), lock(std::exchange(other.lock, -1)) {}
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  Temporary& operator=(Temporary&&) = delete;
  ~Temporary() {
    if (lock >= 0) ::close(lock);
  }
};

/// A new file beside the target, made by this call alone: created
/// exclusively and never through a link, so that nothing planted at its name
/// (a link to another file, a file another program writes) is written to.
/// The first name tried is the target's with ".new" added; when that is
/// taken (a leftover of an interrupted write, or anything else), names with
/// a random part are tried. The stale temporaries of earlier writes into
/// the folder are removed first. The file is locked from its creation on,
/// so that no other write's clearing takes it for stale; a file that such a
/// clearing took in the moment before the lock is given up for another name.
std::expected<Temporary, std::error_code> create_temporary(const fs::path& target) {
  static std::atomic<std::uint32_t> counter{0};
  remove_stale_temporaries(target);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    fs::path temporary = target;
    if (attempt == 0) {
      temporary += ".new";
    } else {
      std::uint32_t unique = 0;
      if (::getentropy(&unique, sizeof unique) != 0) unique = static_cast<std::uint32_t>(::getpid()) * 65537u;
      unique += counter.fetch_add(1, std::memory_order_relaxed);
      std::array<char, 16> suffix{};
      std::snprintf(suffix.data(), suffix.size(), ".%08x.new", static_cast<unsigned>(unique));
      temporary += suffix.data();
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EEXIST) return std::unexpected(generic(errno));
      continue;
    }
    // A file system without locks takes none; its clearings then remove nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::lstat(temporary.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
        named.st_dev != opened.st_dev) {
      ::close(fd);
      continue;
    }
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
      const int number = errno;
      ::unlink(temporary.c_str());
      ::close(fd);
      return std::unexpected(generic(number));
    }
    return Temporary(fd, std::move(temporary), lock);
  }
  return std::unexpected(generic(EEXIST));
}

}  // namespace

FileResult write_atomically(const fs::path& link_or_file, pvr::utils::ByteView bytes) {
  // A symbolic link is followed to the file it finally names, which is
  // replaced in its own folder: the link stays a link.
  fs::path target = link_or_file;
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(link_or_file, error))) {
    target = fs::canonical(link_or_file, error);
    if (error) return std::unexpected(error);
  }
  // The new file keeps the replaced one's permission bits: a private file
  // stays private.
  std::optional<std::uint32_t> permissions;
  if (struct stat replaced {}; ::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    permissions = replaced.st_mode & 0777;
  }

  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  const int fd = created->fd;
  const fs::path& temporary = created->path;
  // The bits are set before any byte goes in, so that no reader sees the
  // bytes with wider ones. A file system without permission bits refuses
  // the change, and the file keeps what that file system gives.
  if (permissions) ::fchmod(fd, static_cast<mode_t>(*permissions));
  if (auto written = write_open_file(fd, temporary, bytes); !written) return written;
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(std::error_code(number, std::system_category()));
  }
  return {};
}

FileResult rename_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int failure = errno;
  if (failure != EINVAL && failure != ENOSYS) return std::unexpected(generic(failure));
  // A file system that can't rename without replacing: a second name made
  // by a hard link refuses an existing one too.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(generic(errno));
  if (::unlink(from.c_str()) != 0) {
    const int number = errno;
    ::unlink(to.c_str());
    return std::unexpected(generic(number));
  }
  return {};
}

FileResult create_atomically(const fs::path& target, pvr::utils::ByteView bytes) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(target, error))) return std::unexpected(generic(EEXIST));
  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  const int fd = created->fd;
  const fs::path& temporary = created->path;
  if (auto written = write_open_file(fd, temporary, bytes); !written) return written;
  auto renamed = rename_without_replacing(temporary, target);
  if (!renamed) ::unlink(temporary.c_str());
  return renamed;
}

FileResult replace_atomically(const fs::path& target, pvr::utils::ByteView bytes) {
  auto created = create_temporary(target);
  if (!created) return std::unexpected(created.error());
  const int fd = created->fd;
  const fs::path& temporary = created->path;
  if (auto written = write_open_file(fd, temporary, bytes); !written) return written;
  // rename gives the name to the new file whatever holds it: a link there
  // is replaced, never followed.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(generic(number));
  }
  return {};
}

std::size_t longest_written_name(const fs::path& folder) {
  std::size_t limit = kUsualNameLimit;
  // A folder that isn't there yet is made on the file system of the
  // nearest one on its way that is.
  fs::path asked = folder;
  for (;;) {
    errno = 0;
    const long given = ::pathconf(asked.empty() ? "." : asked.c_str(), _PC_NAME_MAX);
    if (given > 0) {
      limit = static_cast<std::size_t>(given);
      break;
    }
    // None given without an error: the file system sets no limit.
    if (errno == 0 || asked.empty() || asked.parent_path() == asked) break;
    asked = asked.parent_path();
  }
  return limit > kTemporarySuffixBytes ? limit - kTemporarySuffixBytes : 0;
}

namespace {

constexpr int kLastAsideNumber = 99;

// The number-th name a file is moved aside to: path + suffix, then with ".2" on.
fs::path aside_name(const fs::path& path, std::string_view suffix, int number) {
  fs::path aside = path;
  aside += std::string(suffix);
  if (number > 1) aside += "." + std::to_string(number);
  return aside;
}

}  // namespace

fs::path next_aside_name(const fs::path& path, std::string_view suffix) {
  for (int number = 1; number <= kLastAsideNumber; ++number) {
    fs::path aside = aside_name(path, suffix, number);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(aside, error))) return aside;
  }
  return aside_name(path, suffix, 1);
}

std::expected<fs::path, std::error_code> move_aside(const fs::path& path, std::string_view suffix) {
  for (int number = 1; number <= kLastAsideNumber; ++number) {
    const fs::path aside = aside_name(path, suffix, number);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
      // A file system that can't rename without replacing: a second name
      // made by a hard link refuses an existing one too.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        if (::unlink(path.c_str()) == 0) return aside;
        failure = errno;
        ::unlink(aside.c_str());
        return std::unexpected(std::error_code(failure, std::system_category()));
      }
      failure = errno;
    }
    if (failure != EEXIST) return std::unexpected(std::error_code(failure, std::system_category()));
  }
  return std::unexpected(std::error_code(EEXIST, std::system_category()));
}

FileResult write_durably(const fs::path& path, pvr::utils::ByteView bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(generic(errno));
  return write_open_file(fd, path, bytes);
}

}  // namespace pvr::filesystem
