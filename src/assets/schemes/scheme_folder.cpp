/// @file scheme_folder.cpp The schemes folder through the game folder.
#include "assets/schemes/scheme_folder.h"

#include <fmt/format.h>

#include <array>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "utils/ascii.h"

namespace pvr::assets {

namespace {

// Turns a scheme name without its extension into a game path and carries blocks between that path
// and SchemeInUse. Names stay in the system code page; only the texts for messages are converted
// to UTF-8. Listing and single reads meet in scheme_of_bytes, so both convert legacy settings and
// word their failures alike. No list or block is kept between calls. A typed name has to go
// through check_scheme_file_name first, because the functions that take a name put it into the
// path unchecked.
constexpr std::string_view kFolder = "User\\Schemes";
constexpr std::string_view kExtension = ".wsc";
constexpr std::size_t kNameLimit = 32;

std::string game_path(std::string_view name) { return fmt::format("{}\\{}{}", kFolder, name, kExtension); }

// The game path as UTF-8 for messages, or its raw bytes when it isn't valid
// in the system code page.
std::string shown_path(std::string_view name) {
  const std::string path = game_path(name);
  return pvr::filesystem::utf8_from_system_text(path).value_or(path);
}

// The texts are clauses that follow a colon in the callers' messages. Two kinds share one text,
// since both mean too few bytes; the return after the switch covers a value outside the enum.
std::string_view reason(SchemeFileError error) {
  switch (error) {
    case SchemeFileError::too_short:
    case SchemeFileError::cut_short:
      return "it is cut short";
    case SchemeFileError::not_scheme:
      return "it isn't a scheme file";
    case SchemeFileError::bad_version:
      return "a newer version of the game wrote it";
    case SchemeFileError::out_of_range:
      return "an option in it is out of its range";
    case SchemeFileError::left_over:
      return "it holds more than a scheme";
  }
  return "it isn't a scheme file";
}

}  // namespace

namespace {

std::expected<SchemeInUse, std::string> scheme_of_bytes(const std::string& name,
                                                        const pvr::filesystem::ReadResult& bytes) {
  // Both callers cap the read at kLargestSchemeFile, 5 + 402 = 407 bytes, so a larger file fails
  // before read_scheme sees it. It gets the text read_scheme's own left_over error would get.
  if (!bytes && bytes.error() == std::errc::file_too_large) {
    return std::unexpected(
        fmt::format("{} can't be read: {}", shown_path(name), reason(SchemeFileError::left_over)));
  }
  if (!bytes) return std::unexpected(fmt::format("{} can't be read", shown_path(name)));
  // With the conversion on, the block in memory can differ from the bytes on disk; the file itself
  // stays as it is until the scheme is saved.
  const auto read = read_scheme(*bytes, true);
  if (!read) return std::unexpected(fmt::format("{} can't be read: {}", shown_path(name), reason(read.error())));
  return SchemeInUse::from_file(name, read->block);
}

}  // namespace

std::vector<UserScheme> list_user_schemes(const pvr::filesystem::GameFolder& folder) {
  std::vector<UserScheme> schemes;
  for (const auto& entry : folder.listed_entries(kFolder, pvr::filesystem::EntryKind::files)) {
    // The extension test comes first and guarantees at least four characters, so the subtraction
    // in substr below can't wrap. It ignores case, so "A.WSC" is listed as "A".
    if (!pvr::utils::ends_with_ignoring_ascii_case(entry.name, kExtension) ||
        !pvr::filesystem::listable_name(entry.name) || is_builtin_scheme_file_name(entry.name)) {
      continue;
    }
    std::string name = entry.name.substr(0, entry.name.size() - kExtension.size());
    // The listing found the file: it is read where it lies, not looked up again.
    auto scheme = scheme_of_bytes(name, pvr::filesystem::read_file_bounded(entry.path, kLargestSchemeFile));
    // A file that doesn't read is still listed, with its error text in place of a scheme;
    // SchemeInUse::step relies on that to report the files it skips.
    schemes.push_back({std::move(name), std::move(scheme)});
  }
  return schemes;
}

std::expected<SchemeInUse, std::string> read_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                         const std::string& name) {
  // No scheme file is larger than a version-3 one: a larger file holds more
  // than a scheme, however large it is, and is never read whole.
  return scheme_of_bytes(name, folder.read_file(game_path(name), kLargestSchemeFile));
}

bool user_scheme_exists(const pvr::filesystem::GameFolder& folder, const std::string& name) {
  return folder.find(game_path(name)).has_value();
}

std::expected<void, std::string> save_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                  const std::string& name, const SchemeInUse& scheme) {
  // The whole file is built in memory before the folder is touched, so a refused block leaves an
  // existing file of that name unchanged.
  const auto bytes = write_scheme(scheme.block());
  if (!bytes) {
    return std::unexpected(
        fmt::format("{} can't be written: {}", shown_path(name), reason(SchemeFileError::out_of_range)));
  }
  const auto written = folder.write(game_path(name), *bytes);
  if (!written) return std::unexpected(pvr::filesystem::file_error_text(shown_path(name), "written", written.error()));
  return {};
}

std::expected<void, std::string> delete_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                    const std::string& name) {
  const auto removed = folder.remove_file(game_path(name));
  if (!removed) return std::unexpected(pvr::filesystem::file_error_text(shown_path(name), "deleted", removed.error()));
  return {};
}

bool is_builtin_scheme_file_name(std::string_view name) {
  // The length test must stay in front: it makes the fixed positions 2 to 5 valid to read.
  if (name.size() < 6 || !name.starts_with("{{") || name.substr(4, 2) != "}}") return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(name[2]) || !digit(name[3])) return false;
  // "{{07}}" gives 0 * 10 + 7 = 7 and counts as a copy; "{{00}}" and "{{14}}" fall outside 1 to 13
  // and are ordinary names.
  const int number = (name[2] - '0') * 10 + (name[3] - '0');
  return number >= 1 && number <= 13;
}

std::expected<std::string, SchemeFileNameError> check_scheme_file_name(std::string_view typed) {
  constexpr std::array<std::string_view, 1> kExtensions{kExtension};
  auto checked = pvr::filesystem::check_file_name(typed, kExtensions, kNameLimit);
  if (!checked) {
    // Kinds 0 to 3 have the same numbers in both enums and can be cast. A higher kind must not be,
    // since 4 means builtin_copy here.
    const auto kind = static_cast<std::uint8_t>(checked.error());
    if (kind > 3) return std::unexpected(SchemeFileNameError::not_in_code_page);
    return std::unexpected(static_cast<SchemeFileNameError>(kind));
  }
  if (is_builtin_scheme_file_name(*checked)) return std::unexpected(SchemeFileNameError::builtin_copy);
  for (const auto& builtin : builtin_scheme_names()) {
    if (pvr::utils::equals_ignoring_ascii_case(*checked, builtin.name)) {
      return std::unexpected(SchemeFileNameError::builtin_name);
    }
  }
  return std::move(*checked);
}

}  // namespace pvr::assets
