/// @file scheme_weapons.cpp The scheme weapons page's texts, model, actions and icons.
#include "app/scheme_pages/scheme_weapons.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "assets/schemes/scheme_options.h"

namespace pvr::app {

namespace {

// Builds the weapons page's tiles from a scheme's block, turns its action texts into steps on the
// scheme, and loads the tiles' icons from the game's executable. A tile id such as "weapon-12"
// ties these together: it names the row, its picture and its actions, and the lit element is kept
// by it. The setting index picks both the value on display and the value a step changes. Actions
// are parsed first, which checks the tile's index, and applied after; the caller then shows the
// scheme again, as applying doesn't touch the model.
constexpr std::array<std::string_view, kWeaponSettingCount> kSettingNames{"ammo", "power", "delay", "crates"};
// Elements that can be lit without being tiles. Two of them start like tile ids, but what follows
// the prefix isn't a number, so parse_weapon_element_id gives nothing for them.
constexpr std::array<std::string_view, 3> kNamedLit{"team-weapons", "super-weapons", "weapon-show"};
constexpr std::string_view kWeaponPrefix = "weapon-";
constexpr std::string_view kSuperPrefix = "super-";
// This text and the next must have the same length, because parse_weapons_action cuts the length
// of this one off both.
constexpr std::string_view kMore = "weapons:more";
constexpr std::string_view kLess = "weapons:less";
constexpr std::string_view kShow = "weapons:show:";

// A decimal number of digits only that fills the text and is below the limit.
std::optional<std::size_t> index_below(std::string_view digits, std::size_t limit) {
  // Refuses an empty text, signs, spaces and letters before the conversion. Leading zeros pass, so
  // "007" reads as 7.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits too many for the type come back as an error. The limit itself is excluded, so callers
  // can index with the result directly.
  if (error != std::errc() || end != digits.data() + digits.size() || value >= limit) return std::nullopt;
  return value;
}

// Both kinds of tile share this row, so they have the same fields. A weapon that isn't listed
// keeps its values but gets empty actions, which parse_weapons_action turns into nothing.
rmlui::ModelRow tile_row(std::string_view id, std::string_view name, bool listed,
                         const std::array<std::int32_t, kWeaponSettingCount>& values) {
  rmlui::ModelRow row{{"id", std::string(id)},
                      {"name", std::string(name)},
                      {"icon", fmt::format("picture:{}", id)},
                      {"on", listed},
                      {"action", listed ? fmt::format("{}:{}", kMore, id) : std::string()},
                      {"less_action", listed ? fmt::format("{}:{}", kLess, id) : std::string()}};
  // Each setting gives a long and a short text: an ammo value of 10 fills "ammo" with "Infinite"
  // and "ammo_tile" with the infinity sign. The values must be in the order of kSettingNames.
  for (std::size_t setting = 0; setting < kWeaponSettingCount; ++setting) {
    row.emplace(std::string(kSettingNames[setting]), weapon_setting_text(setting, values[setting]));
    row.emplace(fmt::format("{}_tile", kSettingNames[setting]), weapon_setting_tile(setting, values[setting]));
  }
  return row;
}

// True only for an ordinary weapon the scheme doesn't list. An empty id, a named element and a
// super weapon all give false.
bool lit_is_off(const assets::SchemeInUse& scheme, std::string_view lit) {
  const auto tile = parse_weapon_element_id(lit);
  return tile && !tile->super && !assets::scheme_weapon_listed(scheme.block(), tile->index);
}

}  // namespace

std::string_view weapon_setting_name(std::size_t setting) {
  return kSettingNames[std::min(setting, kWeaponSettingCount - 1)];
}

// Power is stored from zero and shown from one, so 0 reads "1 of 5" and 4 reads "5 of 5". Crates
// are shown as stored, and a setting past the last is worded like crates.
std::string weapon_setting_text(std::size_t setting, std::int32_t value) {
  switch (setting) {
    case 0:
      // Ten is the mark for endless ammo, not a count; 9 is still shown as a number.
      return value == 10 ? std::string("Infinite") : fmt::format("{}", value);
    case 1:
      return fmt::format("{} of {}", value + 1, 5);
    case 2:
      // A delay of 0 reads "None", 1 reads "1 turn" and 3 reads "3 turns".
      if (value == 0) return std::string("None");
      return fmt::format("{} {}", value, value == 1 ? "turn" : "turns");
    default:
      return fmt::format("{} of {}", value, 5);
  }
}

// The short form keeps the same two special rules, endless ammo and power counted from one, so it
// has to change along with weapon_setting_text. A delay of 0 stays "0" here.
std::string weapon_setting_tile(std::size_t setting, std::int32_t value) {
  if (setting == 0 && value == 10) return std::string("\u221E");
  return fmt::format("{}", setting == 1 ? value + 1 : value);
}

// The two kinds are numbered separately: "weapon-5" and "super-5" both give index 5 and differ
// only in the flag. An index at or past its kind's count gives nothing.
std::optional<WeaponTile> parse_weapon_element_id(std::string_view id) {
  if (id.starts_with(kWeaponPrefix)) {
    if (auto index = index_below(id.substr(kWeaponPrefix.size()), kSchemeWeaponCount)) return WeaponTile{*index, false};
  } else if (id.starts_with(kSuperPrefix)) {
    if (auto index = index_below(id.substr(kSuperPrefix.size()), kSchemeSuperWeaponCount)) {
      return WeaponTile{*index, true};
    }
  }
  return std::nullopt;
}

// The inverse of parse_weapon_element_id, so an id made here from a valid tile reads back as the
// same tile.
std::string weapon_tile_id(WeaponTile tile) {
  return fmt::format("{}{}", tile.super ? kSuperPrefix : kWeaponPrefix, tile.index);
}

// Losing the focus altogether keeps the previous tile lit, while focus on an element that is
// neither a tile nor a named one clears it. After "weapon-3", an empty focus still gives
// "weapon-3".
std::string lit_weapon_id(std::string_view focused, std::string_view previous) {
  if (focused.empty()) return std::string(previous);
  if (parse_weapon_element_id(focused) || std::ranges::find(kNamedLit, focused) != kNamedLit.end()) {
    return std::string(focused);
  }
  return std::string();
}

// Differs from the super weapon's row only in the function that reads the block; passing a super
// weapon's index here would read an ordinary weapon's settings.
rmlui::ModelRow weapon_tile_row(std::string_view id, std::string_view name, bool listed,
                                const assets::SchemeBlock& block, std::size_t index) {
  std::array<std::int32_t, kWeaponSettingCount> values{};
  for (std::size_t setting = 0; setting < kWeaponSettingCount; ++setting) {
    values[setting] = assets::weapon_setting_value(block, index, setting);
  }
  return tile_row(id, name, listed, values);
}

rmlui::ModelRow super_weapon_tile_row(std::string_view id, std::string_view name, bool listed,
                                      const assets::SchemeBlock& block, std::size_t index) {
  std::array<std::int32_t, kWeaponSettingCount> values{};
  for (std::size_t setting = 0; setting < kWeaponSettingCount; ++setting) {
    values[setting] = assets::super_weapon_setting_value(block, index, setting);
  }
  return tile_row(id, name, listed, values);
}

// The tiles carry all four settings whatever is on display; the setting only decides the `show`
// field.
rmlui::ModelContents weapons_fields(const assets::SchemeInUse& scheme, std::size_t setting, std::string_view lit) {
  const assets::SchemeBlock& block = scheme.block();
  std::vector<rmlui::ModelRow> weapons;
  weapons.reserve(kSchemeWeaponCount);
  for (std::size_t i = 0; i < kSchemeWeaponCount; ++i) {
    weapons.push_back(weapon_tile_row(weapon_tile_id({i, false}), scheme_weapon_name(i),
                                      assets::scheme_weapon_listed(block, i), block, i));
  }
  std::vector<rmlui::ModelRow> supers;
  supers.reserve(kSchemeSuperWeaponCount);
  for (std::size_t i = 0; i < kSchemeSuperWeaponCount; ++i) {
    // Super weapons always count as listed, so their tiles always have actions.
    // apply_weapons_action matches this by stepping them without a check.
    supers.push_back(super_weapon_tile_row(weapon_tile_id({i, true}), super_weapon_name(i), true, block, i));
  }
  rmlui::ModelContents fields;
  fields.emplace("show", std::string(weapon_setting_name(setting)));
  fields.emplace("about", std::string(lit));
  fields.emplace("lit_off", lit_is_off(scheme, lit));
  fields.emplace("scheme_name", scheme.display_name());
  fields.emplace("team_weapons", std::string(assets::team_weapons_on(block) ? "On" : "Off"));
  fields.emplace("super_weapons", std::string(assets::super_weapons_on(block) ? "On" : "Off"));
  fields.emplace("weapons", std::move(weapons));
  fields.emplace("super_weapons_tiles", std::move(supers));
  return fields;
}

std::expected<void, std::string> add_weapons_model(rmlui::UI& ui) {
  auto fields = weapons_fields(assets::SchemeInUse(-1, false, assets::SchemeBlock{}), 0, {});
  // weapons_fields leaves `icons` out, so showing a scheme again doesn't undo what
  // show_weapon_icons has set.
  fields.emplace("icons", false);
  return ui.add_model(kWeaponsModel, std::move(fields));
}

void show_scheme_weapons(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::size_t setting, std::string_view lit) {
  for (auto& [field, value] : weapons_fields(scheme, setting, lit)) {
    if (auto set = ui.set_model_value(kWeaponsModel, field, std::move(value)); !set) {
      spdlog::error("the scheme's weapons can't show {}: {}", field, set.error());
    }
  }
}

// Sets only the two fields that depend on the lit element, which spares rebuilding every tile when
// the focus moves. They must be worked out as in weapons_fields, or the panel would change on the
// next full update.
void light_scheme_weapon(rmlui::UI& ui, const assets::SchemeInUse& scheme, std::string_view lit) {
  const std::pair<std::string_view, rmlui::ModelValue> fields[] = {{"about", std::string(lit)},
                                                                   {"lit_off", lit_is_off(scheme, lit)}};
  for (const auto& [field, value] : fields) {
    if (auto set = ui.set_model_value(kWeaponsModel, field, value); !set) {
      spdlog::error("the scheme's weapons can't light {}: {}", field, set.error());
    }
  }
}

// "weapons:less:super-2" names its tile, while a bare "weapons:less" steps the lit one. With
// nothing lit, or a named element lit, the bare form gives no action.
std::optional<WeaponsAction> parse_weapons_action(std::string_view text, std::string_view lit) {
  if (text == "weapons:team") return WeaponsSwitch::team;
  if (text == "weapons:super") return WeaponsSwitch::super;
  const bool more = text.starts_with(kMore);
  if (!more && !text.starts_with(kLess)) return std::nullopt;
  // One length serves both texts because they are equally long.
  const std::string_view rest = text.substr(kMore.size());
  std::string_view id;
  if (rest.empty()) {
    id = lit;
  } else if (rest.front() == ':') {
    id = rest.substr(1);
  } else {
    // Anything but a colon after the prefix means a longer word, so "weapons:moreover" is not
    // taken for a step.
    return std::nullopt;
  }
  const auto tile = parse_weapon_element_id(id);
  if (!tile) return std::nullopt;
  return WeaponStep{*tile, !more};
}

// True tells that the action was handed to the scheme, false that the tile is an ordinary weapon
// the scheme doesn't list.
bool apply_weapons_action(assets::SchemeInUse& scheme, const WeaponsAction& action, std::size_t setting) {
  if (const auto* which = std::get_if<WeaponsSwitch>(&action)) {
    if (*which == WeaponsSwitch::team) {
      scheme.toggle_team_weapons();
    } else {
      scheme.toggle_super_weapons();
    }
    return true;
  }
  const WeaponStep& step = std::get<WeaponStep>(action);
  // The same clamp as in weapon_setting_name, so a step changes the setting whose name is on
  // display.
  const std::size_t shown = std::min(setting, kWeaponSettingCount - 1);
  if (step.tile.super) {
    scheme.step_super_weapon_setting(step.tile.index, shown, step.down, false);
    return true;
  }
  // Empty tile actions don't cover this case: a bare "weapons:more" can still reach a weapon that
  // isn't listed when its tile is lit.
  if (!assets::scheme_weapon_listed(scheme.block(), step.tile.index)) return false;
  scheme.step_weapon_setting(step.tile.index, shown, step.down, false);
  return true;
}

std::optional<std::size_t> parse_weapon_value_action(std::string_view text, std::size_t setting) {
  const std::size_t shown = std::min(setting, kWeaponSettingCount - 1);
  if (text == "weapons:next-value") return (shown + 1) % kWeaponSettingCount;
  // Adding the count first keeps the unsigned sum from going below zero: from 0 it gives (0 + 4 -
  // 1) % 4 = 3. The next value wraps from 3 to 0.
  if (text == "weapons:previous-value") return (shown + kWeaponSettingCount - 1) % kWeaponSettingCount;
  if (!text.starts_with(kShow)) return std::nullopt;
  const auto found = std::ranges::find(kSettingNames, text.substr(kShow.size()));
  if (found == kSettingNames.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kSettingNames.begin());
}

// An icon that doesn't read is left out, so a position in the result isn't a weapon's index; the
// id beside each icon tells whose it is.
std::vector<std::pair<std::string, assets::WeaponIcon>> read_weapon_icons(utils::ByteView exe) {
  std::vector<std::pair<std::string, assets::WeaponIcon>> icons;
  icons.reserve(kWeaponIconCount);
  for (std::size_t i = 0; i < kSchemeWeaponCount; ++i) {
    if (auto icon = assets::standard_weapon_icon(exe, i)) icons.emplace_back(weapon_tile_id({i, false}), std::move(*icon));
  }
  for (std::size_t i = 0; i < kSchemeSuperWeaponCount; ++i) {
    if (auto icon = assets::super_weapon_icon(exe, i)) icons.emplace_back(weapon_tile_id({i, true}), std::move(*icon));
  }
  return icons;
}

bool show_weapon_icons(rmlui::UI& ui, utils::ByteView exe) {
  auto icons = read_weapon_icons(exe);
  if (icons.size() < kWeaponIconCount) {
    spdlog::warn("the scheme's weapons show no icons: {} of {} read from WA.exe", icons.size(), kWeaponIconCount);
    // The page has either all its icons or none. Emptying the list skips the loop below, which
    // leaves the count at 0 and sets `icons` to false.
    icons.clear();
  }
  std::size_t registered = 0;
  for (auto& [name, icon] : icons) {
    rmlui::RgbaPicture picture{static_cast<std::int32_t>(icon.width), static_cast<std::int32_t>(icon.height),
                               std::move(icon.pixels)};
    if (auto added = ui.add_picture(name, std::move(picture)); !added) {
      spdlog::error("the scheme's weapons can't show the icon of {}: {}", name, added.error());
    } else {
      ++registered;
    }
  }
  // One picture that can't be added turns the icons off for the whole page, though the ones added
  // before it stay registered.
  const bool all = registered == kWeaponIconCount;
  if (auto set = ui.set_model_value(kWeaponsModel, "icons", all); !set) {
    spdlog::error("the scheme's weapons can't show their icons: {}", set.error());
  }
  return all;
}

// Gives whether the folder was new and the icons were tried again, not whether they show. reads_
// counts these tries, including those with an empty path where no file is read.
bool ShownWeaponIcons::show_for(rmlui::UI& ui, const filesystem::GameFolder& folder) {
  if (shown_ && *shown_ == folder.path()) return false;
  // Remembered before the read, so a folder whose file can't be read isn't tried again on every
  // call, only after another folder has been shown.
  shown_ = folder.path();
  ++reads_;
  utils::Bytes exe;
  if (!folder.path().empty()) {
    if (auto bytes = folder.read_whole("WA.exe")) exe = std::move(*bytes);
  }
  // Called even when no bytes were read, so that `icons` is set anew and doesn't keep the answer
  // of the folder before.
  show_weapon_icons(ui, exe);
  return true;
}

}  // namespace pvr::app
