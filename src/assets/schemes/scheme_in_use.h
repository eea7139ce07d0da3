/// @file scheme_in_use.h The scheme a page or the lobby holds "in use": a
/// built-in scheme, a saved file's scheme or one the player changed; how it
/// is named on screen, how edits change what it is, and how the player steps
/// through the built-in schemes and the saved files.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_file.h"
#include "assets/schemes/scheme_options.h"

namespace pvr::assets {

struct UserScheme;

class SchemeInUse {
 public:
  /// A built-in number (or -1), a changed flag and a block; no names.
  SchemeInUse(std::int32_t builtin_number, bool changed, const SchemeBlock& block)
      : builtin_number_(builtin_number), changed_(changed), block_(block) {}
  /// The scheme of a saved file: no built-in number, unchanged, both names
  /// the file's name (without ".wsc", system code page).
  static SchemeInUse from_file(const std::string& file_name, const SchemeBlock& block);

  std::int32_t builtin_number() const { return builtin_number_; }
  bool changed() const { return changed_; }
  const std::optional<std::string>& file_name() const { return file_name_; }
  const std::optional<std::string>& shown_name() const { return shown_name_; }
  const SchemeBlock& block() const { return block_; }

  /// Takes built-in scheme `number`: unchanged, no names.
  void load_builtin(const BuiltinSchemes& schemes, std::int32_t number);
  /// After the game folder changed: reloads an unchanged built-in scheme.
  void refresh_builtin(const BuiltinSchemes& schemes);
  /// The text shown for the scheme (UTF-8).
  std::string display_name() const;
  std::uint8_t option_byte(LobbyOption option) const;

  /// The player changed the scheme (the built-in number stays).
  void mark_changed();
  void step_lobby_option(LobbyOption option, bool backwards, bool clamp);
  /// Rules and weapons edits: the scheme becomes a user-defined one.
  void step_option(SchemeOption option, bool backwards, bool clamp);
  void step_super_weapon_setting(std::size_t index, std::size_t setting, bool backwards, bool clamp);
  void step_weapon_setting(std::size_t slot, std::size_t setting, bool backwards, bool clamp);
  void toggle_super_weapons();
  void toggle_team_weapons();
  /// After saving under a name: the scheme is that file's.
  void set_file_name(const std::string& file_name);
  /// After its file was deleted: no file name, and the scheme counts as
  /// changed (the name it offers for saving stays).
  void forget_file();

  /// Moves to the next (or previous) scheme of the cycle of built-in schemes
  /// and listed files; gives the names of the files it skipped because they
  /// don't read.
  std::vector<std::string> step(const BuiltinSchemes& schemes, bool backwards, std::span<const UserScheme> files);

 private:
  void become_user_defined();

  std::int32_t builtin_number_ = -1;
  bool changed_ = false;
  std::optional<std::string> file_name_;
  std::optional<std::string> shown_name_;
  SchemeBlock block_{};
};

/// One entry of the schemes folder: the file's name without ".wsc", and its
/// scheme or the text of why it can't be read.
struct UserScheme {
  std::string name;
  std::expected<SchemeInUse, std::string> scheme;
};

/// The order in which stepping reaches the built-in schemes.
std::span<const std::int32_t> builtin_step_order();

/// The number of wins of the scheme (0 when byte 24's top bit is set).
std::uint8_t scheme_wins(const SchemeInUse& scheme);

}  // namespace pvr::assets
