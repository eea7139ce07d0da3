/// @file match_resources.cpp The match's resources: made from its art, its
/// pictures by image id, the lists of each frame, and the loading.
#include "game/resources/match_resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>

#include "sim/setup/version_flags.h"

namespace pvr::game {
namespace {

using namespace image_ids;

/// The font whose height the chat line and the weapon panel take.
constexpr std::int32_t kChatFont = 15;
// One in 16.16 fixed point, so the boards are made at their plain size.
constexpr std::int32_t kBoardScale = 0x10000;
// scene_pictures reports this size for the graves it lists and doesn't read the size from the
// art's own pictures.
constexpr std::int32_t kGraveImageWidth = 24;
constexpr std::int32_t kGraveImageHeight = 32;

// The order counts: the constructor fills the first phrase with the number of wins needed and
// looks the rest up plain, and the boards get the list by position.
constexpr std::array<std::string_view, kBoardPhrases> kBoardPhraseKeys{
    "GAME_ROUNDS_TO_WIN", "GAME_MINIMISE_GAME", "GAME_VOLUME", "GAME_SUDDEN_DEATH", "GAME_DRAW_ROUND",
    "GAME_QUIT_GAME",     "GAME_CONFIRM",       "GAME_YES",    "GAME_NO"};

/// The picture's rows as a view; none for a size no view can hold.
std::optional<renderer::PictureView> view_of(const assets::ImgPicture& picture) {
  // PictureView keeps its stride as a signed 32-bit number, so a larger one would change its value
  // in the cast below.
  constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (picture.stride > most) return std::nullopt;
  // A byte count, not a row count. A picture with fewer pixels than its size promises gets a
  // shorter span, so first() never reaches past the vector: 10 rows of 8 bytes over 72 stored
  // bytes give 72. The view borrows the pixels, so the picture must outlive it.
  const std::size_t rows = std::min<std::size_t>(picture.pixels.size(), picture.height * picture.stride);
  return renderer::PictureView{
      .width = picture.width,
      .height = picture.height,
      .stride = static_cast<std::int32_t>(picture.stride),
      .bytes = std::span(picture.pixels).first(rows),
  };
}

std::optional<renderer::PictureView> view_of(const std::optional<assets::ImgPicture>& picture) {
  if (!picture) return std::nullopt;
  return view_of(*picture);
}

/// The place of an id in a run of count ids from first on.
std::optional<std::size_t> place_in(std::uint32_t id, std::uint32_t first, std::size_t count) {
  // The lower bound is tested first so that the unsigned subtraction can't wrap. With first
  // 0x80000006, id 0x80000008 is place 2.
  if (id < first || id - first >= count) return std::nullopt;
  return id - first;
}

// Reserved ids have the top bit set and so turn negative here: 0x80000001 becomes -2147483647.
// image() relies on that sign and casts back to get the same bits.
std::int32_t signed_id(std::uint32_t id) { return static_cast<std::int32_t>(id); }

std::string text_size_text(const TextSizeError& error, std::int32_t width) {
  if (error == TextSizeError::no_width) return fmt::format("the match's text doesn't fit a screen {} wide", width);
  return "the game's files have no font for the match's text";
}

}  // namespace

std::string art_error_text(const ArtError& error, std::int32_t logic_version) {
  // The lambda is compiled once for each kind of failure and if constexpr keeps the branch for
  // that type. A further type in ArtError would land in the last branch, which expects a kind
  // field.
  return std::visit(
      [&](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ArchiveArtError>) {
          // Only this text uses the logic version. Kinds other than 0 and 1 read as too many
          // teams.
          if (e.kind == 0)
            return fmt::format("logic version {} draws from the GfxC archive; replays that old aren't supported",
                               logic_version);
          if (e.kind == 1) return "Water.dir has no fill.img";
          return "it has too many teams";
        } else if constexpr (std::is_same_v<E, renderer::SpriteLoadError>) {
          return fmt::format("sprite {} doesn't read", e.id);
        } else if constexpr (std::is_same_v<E, FontLoadError>) {
          return fmt::format("font {} doesn't read", e.font);
        } else {
          if (e.kind == 0) return "the land doesn't read";
          if (e.kind == 1) return "the theme's soil or grass doesn't read";
          return "the theme's Level.dir is missing";
        }
      },
      error);
}

// The ids are tested as single values and as runs, so the runs in image_ids must not overlap: the
// first match wins. Static, because it needs nothing but the art.
std::optional<renderer::PictureView> MatchResources::fixed_image(const MatchArt& art, std::uint32_t id) {
  if (id == kSky) return view_of(art.sky[0]);
  if (const auto team = place_in(id, kFlags, kArtTeams)) return view_of(art.team_flags[*team]);
  // Each team has two neighbouring ids, so half the place is the team and the remainder picks the
  // picture. Id 0x8000000F is place 3: team 1, under water.
  if (const auto grave = place_in(id, kGraves, 2 * kArtTeams)) {
    const auto& graves = art.team_graves[*grave / 2];
    if (!graves) return std::nullopt;
    return view_of(*grave % 2 == 0 ? graves->grave : graves->under_water);
  }
  if (id == kStopSign) return view_of(art.weapon_icons.stop_sign);
  if (const auto n = place_in(id, kShortGirders, kGirderSizes)) return view_of(art.weapon_icons.short_girders[*n]);
  if (const auto n = place_in(id, kLongGirders, kGirderSizes)) return view_of(art.weapon_icons.long_girders[*n]);
  return std::nullopt;
}

// Members are initialised in the order the class declares them, so art_ must stay declared before
// spare_, which reads its size from the art already moved in. Only the address of the makers is
// kept, for the text pictures and the chat panel made later, so they must outlive this object.
MatchResources::MatchResources(MatchArt art, const filesystem::GameFolder& folder, std::string_view language,
                               const sim::setup::SettingsRecord& record, const MatchViewMakers& makers)
    : makers_(&makers),
      art_(std::move(art)),
      words_(makers.make_words(folder, language, record.block.options.logic_version())),
      spare_(art_.weapon_icons.blank.width, art_.weapon_icons.blank.height) {
  // These pointers lead into art_, which is one reason the object can't be moved. They must be set
  // before the driver and the weapon panel's font height are made from them.
  for (std::size_t i = 0; i < kFontSlots; ++i) fonts_[i] = art_.fonts[i] ? &*art_.fonts[i] : nullptr;
  driver_ = makers.make_text_driver(fonts_);

  // The second sky is preferred here, while the picture answered for kSky is the first. The pixels
  // at x 0 are copied from y 0 down; with no sky the column stays empty.
  const auto& sky = art_.sky[1] ? art_.sky[1] : art_.sky[0];
  if (sky)
    for (std::uint16_t y = 0; y < sky->height; ++y) sky_column_.push_back(sky->pixel(0, y));

  const auto& icons = art_.weapon_icons.icons;
  for (std::size_t w = 0; w < kWeaponCount; ++w) icons_[w] = view_of(icons[w].lo);
  // Copies of the views, not of the pixels: entry 0 is weapon 63 and entry 7 is weapon 70.
  for (std::size_t k = 0; k < kLateWeapons; ++k) late_icons_[k] = icons_[kFirstLateWeapon + k];

  for (std::size_t k = 0; k < kGirderImages; ++k) {
    // One loop covers three groups because their ids follow each other: k 0 is the stop sign, 1 to
    // 9 the short girders and 10 to 18 the long ones. image() can be called this early since these
    // ids go to fixed_image and don't touch the panel or boards, which are still null. Absent
    // pictures keep an all-zero entry.
    const std::int32_t id = signed_id(kStopSign + static_cast<std::uint32_t>(k));
    if (const auto view = image(id)) girder_sizes_[k] = {id, view->width, view->height};
  }

  // Needs words_ and fonts_ filled: the phrase and names come from the first, the font height from
  // the second.
  weapon_panel_ = makers.make_weapon_panel(WeaponPanelInputs{
      .colours = art_.colours,
      .gfx = art_.gfx_bank,
      .water = art_.water_bank,
      .theme = art_.theme_bank,
      .icons = icons,
      .util_phrase = words_->phrase("GAME_UTIL"),
      .weapon_names = words_->weapon_names(),
      .font_height = chat_font_height(),
  });
  const auto& c = art_.colours;
  boards_ = makers.make_text_boards({c[8], c[7], c[4], c[1]}, kBoardScale);

  board_phrases_[0] = words_->phrase(kBoardPhraseKeys[0], record.block.options.u8(sim::setup::kMatchWinsOption));
  for (std::size_t k = 1; k < kBoardPhrases; ++k) board_phrases_[k] = words_->phrase(kBoardPhraseKeys[k]);
}

std::optional<renderer::PictureView> MatchResources::image(std::int32_t id) const {
  // The sign splits the ids: zero and up belong to the text pictures, negative ones are the
  // reserved ids. Before make_text_pictures has succeeded there is nothing to ask, so the answer
  // is none.
  if (id >= 0) return text_pictures_ ? text_pictures_->image(id) : std::nullopt;
  const auto unsigned_id = static_cast<std::uint32_t>(id);
  switch (unsigned_id) {
    case kSpare:
      return spare_.view();
    case kWeaponPanel:
      return weapon_panel_->view();
    case kFirstBoard:
      return boards_->first_picture();
    case kSecondBoard:
      return boards_->second_picture();
    case kChatBand:
      if (!chat_panel_) return std::nullopt;
      return chat_panel_->band();
    default:
      return fixed_image(art_, unsigned_id);
  }
}

std::expected<void, std::string> MatchResources::make_text_pictures(std::int32_t width) {
  auto made = makers_->make_text_pictures(*driver_, width);
  if (!made) return std::unexpected(text_size_text(made.error(), width));
  // Reached only on success, so screen_width_ is the width of the pictures now held and
  // remake_text_pictures can repeat it. The old pictures are destroyed here, along with any
  // pointer to them in an earlier ScenePictures.
  text_pictures_ = std::move(*made);
  screen_width_ = width;
  return {};
}

// The result points into this object and its art, so it must not outlive them, and has to be taken
// again after the text pictures are remade.
ScenePictures MatchResources::scene_pictures() {
  ScenePictures scene;
  scene.text_pictures = text_pictures_.get();
  scene.spare = &spare_;
  scene.spare_id = signed_id(kSpare);
  scene.wind_left = view_of(art_.weapon_icons.wind_left).value_or(renderer::PictureView{});
  scene.wind_right = view_of(art_.weapon_icons.wind_right).value_or(renderer::PictureView{});
  // Absent teams keep default entries. Team 2 gets flag 0x80000008 and graves 0x80000010 and
  // 0x80000011, the same sums that fixed_image undoes.
  for (std::size_t t = 0; t < kArtTeams; ++t) {
    if (art_.team_flags[t]) scene.flags[t] = {signed_id(kFlags + static_cast<std::uint32_t>(t)), true};
    if (art_.team_graves[t]) {
      const auto first = kGraves + 2 * static_cast<std::uint32_t>(t);
      scene.graves[t] = {ImageSize{signed_id(first), kGraveImageWidth, kGraveImageHeight},
                         ImageSize{signed_id(first + 1), kGraveImageWidth, kGraveImageHeight}};
    }
  }
  // A panel 20 high gives 19, and a height of 0 gives -1. Without text pictures the field stays 0.
  if (text_pictures_) scene.team_panel_top = text_pictures_->team_panel_height() - 1;
  scene.icons = icons_;
  scene.late_icons = late_icons_;
  scene.girders = girder_sizes_;
  return scene;
}

std::int32_t MatchResources::chat_font_height() const {
  // Font ids start at 1 and the slots at 0, so font 15 is in slot 14.
  const assets::Font* font = fonts_[kChatFont - 1];
  return font ? font->height : 0;
}

void MatchResources::make_chat_panel(const ChatPanelSource& chat, std::int32_t width, std::int32_t height) {
  // The panel held before is destroyed, so pointers taken earlier from chat_panel() are no longer
  // valid.
  chat_panel_ = makers_->make_chat_panel(chat, width, height, art_.colours, *driver_, *words_);
}

// Each stage needs the one before it: archives, art, resources, text pictures. The first failure
// returns its text and whatever was built is released on the way out. The chat panel isn't made
// here.
std::expected<std::unique_ptr<MatchResources>, std::string> load_match_art(
    const filesystem::GameFolder& folder, std::string_view language, utils::Bytes land,
    const sim::setup::SettingsRecord& record, std::int32_t width, const LoadStep& step,
    const MatchViewMakers& makers) {
  auto archives = open_match_archives(folder, std::move(land));
  if (!archives) return std::unexpected(std::move(archives.error()));
  const std::vector<TeamArtInput> teams = team_art_inputs(record);
  const ArtOptions options{
      .logic_version = record.block.options.logic_version(),
      .version_flag = sim::setup::version_flags(record.block).second,
  };
  auto art = build_match_art(archives->art_sources(teams), options, step);
  if (!art)
    return std::unexpected(
        fmt::format("the match's art doesn't build: {}", art_error_text(art.error(), options.logic_version)));
  auto resources = std::make_unique<MatchResources>(std::move(*art), folder, language, record, makers);
  // A separate step because the constructor has no way to return this failure.
  if (auto made = resources->make_text_pictures(width); !made)
    return std::unexpected(fmt::format("the match's art doesn't build: {}", made.error()));
  return resources;
}

}  // namespace pvr::game
