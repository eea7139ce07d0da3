/// @file scheme_in_use.cpp The scheme in use: names, edits and stepping.
#include "assets/schemes/scheme_in_use.h"

#include <array>

#include "filesystem/game_folder.h"
#include "utils/ascii.h"

namespace pvr::assets {

namespace {

// Keeps a block together with what it counts as: a built-in number, a changed flag, a file name
// and a shown name. Lobby edits go through mark_changed and keep the built-in number, while rules
// and weapon edits go through become_user_defined and drop it. Stepping treats the built-in
// schemes in this order, followed by the listed files, as one ring.
constexpr std::array<std::int32_t, 12> kStepOrder{1, 2, 3, 15, 7, 11, 6, 14, 13, 9, 8, 16};
constexpr std::string_view kUserDefined = "[ User defined ]";

}  // namespace

std::span<const std::int32_t> builtin_step_order() { return kStepOrder; }

SchemeInUse SchemeInUse::from_file(const std::string& file_name, const SchemeBlock& block) {
  SchemeInUse scheme(-1, false, block);
  scheme.file_name_ = file_name;
  scheme.shown_name_ = file_name;
  return scheme;
}

void SchemeInUse::load_builtin(const BuiltinSchemes& schemes, std::int32_t number) {
  builtin_number_ = number;
  changed_ = false;
  file_name_.reset();
  shown_name_.reset();
  block_ = builtin_scheme_block(schemes, number);
}

void SchemeInUse::refresh_builtin(const BuiltinSchemes& schemes) {
  // A changed scheme is left alone, because loading it again would overwrite the player's edits.
  if (builtin_number_ != -1 && !changed_) load_builtin(schemes, builtin_number_);
}

std::string SchemeInUse::display_name() const {
  // The built-in number outranks the shown name, and only a built-in scheme gets the " *" mark. A
  // scheme with neither, or with a name that doesn't convert to UTF-8, shows as user defined.
  if (builtin_number_ != -1) {
    const std::string_view key = builtin_scheme_row(builtin_number_).key;
    std::string name(builtin_scheme_name(key).value_or(key));
    if (changed_) name += " *";
    return name;
  }
  if (shown_name_) {
    if (auto utf8 = pvr::filesystem::utf8_from_system_text(*shown_name_)) return *utf8;
  }
  return std::string(kUserDefined);
}

std::uint8_t SchemeInUse::option_byte(LobbyOption option) const { return block_[lobby_option_byte(option)]; }

void SchemeInUse::mark_changed() {
  file_name_.reset();
  // Must run before changed_ is set. Only the first change drops the shown name, so a scheme that
  // went through forget_file, which sets the flag itself, keeps its name through later lobby
  // edits.
  if (!changed_) shown_name_.reset();
  changed_ = true;
}

void SchemeInUse::step_lobby_option(LobbyOption option, bool backwards, bool clamp) {
  std::uint8_t& byte = block_[lobby_option_byte(option)];
  byte = lobby_option_step(option, byte, backwards, clamp);
  mark_changed();
}

void SchemeInUse::become_user_defined() {
  builtin_number_ = -1;
  file_name_.reset();
  shown_name_.reset();
}

void SchemeInUse::step_option(SchemeOption option, bool backwards, bool clamp) {
  scheme_option_set_step(block_, option, backwards, clamp);
  become_user_defined();
}

void SchemeInUse::step_super_weapon_setting(std::size_t index, std::size_t setting, bool backwards, bool clamp) {
  super_weapon_setting_step(block_, index, setting, backwards, clamp);
  become_user_defined();
}

void SchemeInUse::step_weapon_setting(std::size_t slot, std::size_t setting, bool backwards, bool clamp) {
  weapon_setting_step(block_, slot, setting, backwards, clamp);
  become_user_defined();
}

void SchemeInUse::toggle_super_weapons() {
  // The qualification is needed: inside the class the plain name finds this member, which takes no
  // block.
  pvr::assets::toggle_super_weapons(block_);
  become_user_defined();
}

void SchemeInUse::toggle_team_weapons() {
  pvr::assets::toggle_team_weapons(block_);
  become_user_defined();
}

void SchemeInUse::set_file_name(const std::string& file_name) {
  // Without this display_name would go on showing the built-in scheme's name.
  builtin_number_ = -1;
  file_name_ = file_name;
  shown_name_ = file_name;
}

void SchemeInUse::forget_file() {
  file_name_.reset();
  changed_ = true;
}

std::vector<std::string> SchemeInUse::step(const BuiltinSchemes& schemes, bool backwards,
                                           std::span<const UserScheme> files) {
  // At least 12 even without files, so the remainders and n - 1 below are well defined.
  const std::size_t n = kStepOrder.size() + files.size();
  std::optional<std::size_t> current;
  if (file_name_) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (pvr::utils::equals_ignoring_ascii_case(files[i].name, *file_name_)) {
        current = kStepOrder.size() + i;
        break;
      }
    }
  } else {
    for (std::size_t i = 0; i < kStepOrder.size(); ++i) {
      if (kStepOrder[i] == builtin_number_) current = i;
    }
  }
  // With no current entry the start is chosen so that the first move lands on an end of the ring:
  // with 3 files n is 15, forwards goes from 14 to 0 and backwards from 0 to 14.
  std::size_t position = current.value_or(backwards ? 0 : n - 1);
  std::vector<std::string> skipped;
  for (std::size_t tries = 0; tries < n; ++tries) {
    // Adding n before taking 1 away keeps the unsigned position from wrapping below zero.
    position = backwards ? (position + n - 1) % n : (position + 1) % n;
    if (position < kStepOrder.size()) {
      load_builtin(schemes, kStepOrder[position]);
      return skipped;
    }
    const UserScheme& file = files[position - kStepOrder.size()];
    // The assignment replaces everything at once: block, names, number and flag. An unreadable
    // file is noted and passed over, and the walk ends at a built-in scheme at the latest.
    if (file.scheme) {
      *this = *file.scheme;
      return skipped;
    }
    skipped.push_back(file.name);
  }
  return skipped;
}

std::uint8_t scheme_wins(const SchemeInUse& scheme) { return scheme_wins(scheme.block()); }

}  // namespace pvr::assets
