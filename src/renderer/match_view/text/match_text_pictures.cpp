/// @file match_text_pictures.cpp Creating the store's fixed pictures in
/// their numbering, the labels and pop-ups made on first use, and the image
/// lookup in the store's order.
#include "renderer/match_view/text/match_text_pictures.h"

#include <stdexcept>
#include <utility>

namespace pvr::renderer::match_view {
namespace {

// Set numbers are rows of font_sets, so a set times kFontColumns indexes its first font: 1 * 10
// leads to font 9, 2 * 10 to font 17.
constexpr std::int32_t kStandardSet = 1;
constexpr std::int32_t kMediumSet = 2;
constexpr std::int32_t kLargeNumberSet = 3;
constexpr std::int32_t kDigitalSet = 4;

// A size request for make_text: n counts characters when it is zero or more and pixels when it is
// negative, so -1280 asks for a width of 1280 pixels.
struct SizedText {
  std::int32_t n = 0;
  std::int32_t set = 0;
};

/// The turn timer's and clocks' texts, by index.
constexpr std::array<SizedText, 8> kTimerTexts{{{11, kStandardSet},
                                                {3, kLargeNumberSet},
                                                {2, kLargeNumberSet},
                                                {5, kStandardSet},
                                                {2, kStandardSet},
                                                {5, kDigitalSet},
                                                {11, kStandardSet},
                                                {10, kStandardSet}}};
/// The board's line (1280 pixels wide) and the replay countdown.
constexpr std::array<SizedText, 2> kBoardTexts{{{-1280, kMediumSet}, {8, kDigitalSet}}};
constexpr std::int32_t kTeamNameCharacters = 16;
constexpr std::int32_t kTeamPictureWidth = 128;
constexpr std::int32_t kTeamCount = 6;
constexpr SizedText kReadyText{19, kMediumSet};
constexpr std::int32_t kTimerSheetWidth = 56;
constexpr std::int32_t kTimerSheetHeight = 42;
constexpr std::int32_t kStatusWidth = 226;
constexpr std::int32_t kStatusHeight = 30;
constexpr std::int32_t kWormPictureSide = 30;
constexpr std::int32_t kPopupCharacters = 4;

/// The characters of each label slot: an object's kinds 0 to 3, a
/// projectile's 0 and 1 from slot 4, a worm's 0 to 4 from slot 6.
constexpr std::array<std::int32_t, 11> kLabelCharacters{4, 10, 3, 2, 5, 3, 16, 16, 3, 4, 4};
// These counts bound the kinds accepted by the three label views, and the first slots shift them
// into kLabelCharacters. The ranges 0 to 3, 4 to 5 and 6 to 10 must stay disjoint and cover its 11
// entries, or two views would share a picture.
constexpr std::int32_t kObjectKinds = 4;
constexpr std::int32_t kProjectileKinds = 2;
constexpr std::int32_t kWormKinds = 5;
constexpr std::int32_t kFirstProjectileSlot = 4;
constexpr std::int32_t kFirstWormSlot = 6;

// Folds a sizing failure into the error a draw can report: only a bad set number stays distinct,
// while a missing font and a missing width both become not_drawn.
TextRenderError render_error_of(TextSizeError error) {
  return error == TextSizeError::no_font_set ? TextRenderError::bad_font_index : TextRenderError::not_drawn;
}

// Accepts first up to first + count - 1. With first 1 and count 6, both 0 and 7 throw.
void check_index(std::int32_t index, std::int32_t first, std::int32_t count, const char* what) {
  if (index < first || index >= first + count) throw std::out_of_range(what);
}

/// An entry's main picture by its number, or its dissolve copy once made.
std::optional<PictureView> entry_image(const TextPicture& entry, std::int32_t id) {
  if (id == entry.image_id()) return entry.view();
  if (id == entry.copy_image_id()) return entry.copy_view();
  return std::nullopt;
}

// An entry that yields no picture doesn't end the search; the scan moves on to the next one.
std::optional<PictureView> list_image(const std::vector<std::unique_ptr<TextPicture>>& entries, std::int32_t id) {
  for (const auto& entry : entries) {
    if (auto found = entry_image(*entry, id)) return found;
  }
  return std::nullopt;
}

}  // namespace

/// One object's labels by slot and its worm picture, seen as the object's,
/// the projectile's and the worm's pictures.
class MatchTextPictures::Own {
 public:
  explicit Own(MatchTextPictures& store) : store_(store) {}

  // Makes the slot's picture on its first draw and renders into the same one from then on. The
  // slot must already be in range, since kLabelCharacters is indexed unchecked; the label views
  // check the kind before they add their offset.
  TextResult draw_slot(std::int32_t slot, const TextStyle& style) {
    auto at = slots_.find(slot);
    if (at == slots_.end()) {
      auto made = store_.make_text(kLabelCharacters[static_cast<std::size_t>(slot)], store_.set_);
      // Nothing has been stored at this point, so a later draw of the slot tries again.
      if (!made) return std::unexpected(render_error_of(made.error()));
      at = slots_.emplace(slot, std::move(*made)).first;
    }
    return at->second->render(style, store_.driver_);
  }

  // Both the picture and its number are asked for through here, so either may come first and both
  // belong to the same blank. It takes a single number, as it has no dissolve copy.
  Blank& worm_blank() {
    if (!worm_picture_) worm_picture_.emplace(IndexedSurface(kWormPictureSide, kWormPictureSide), store_.next_id_++);
    return *worm_picture_;
  }

  // Looks only at what has been made so far and creates nothing, so a lookup never uses up image
  // numbers.
  std::optional<PictureView> image(std::int32_t id) const {
    for (const auto& [slot, entry] : slots_) {
      if (auto found = entry_image(*entry, id)) return found;
    }
    if (worm_picture_ && worm_picture_->id == id) return worm_picture_->surface.view();
    return std::nullopt;
  }

  class ObjectLabels final : public ObjectPictures {
   public:
    explicit ObjectLabels(Own& own) : own_(own) {}
    TextResult draw(std::int32_t kind, const TextStyle& style) override {
      check_index(kind, 0, kObjectKinds, "an object's label kind is 0 to 3");
      return own_.draw_slot(kind, style);
    }

   private:
    Own& own_;
  };
  class ProjectileLabels final : public ProjectilePictures {
   public:
    explicit ProjectileLabels(Own& own) : own_(own) {}
    TextResult draw(std::int32_t kind, const TextStyle& style) override {
      check_index(kind, 0, kProjectileKinds, "a projectile's label kind is 0 or 1");
      return own_.draw_slot(kind + kFirstProjectileSlot, style);
    }

   private:
    Own& own_;
  };
  class WormLabels final : public WormPictures {
   public:
    explicit WormLabels(Own& own) : own_(own) {}
    TextResult draw(std::int32_t kind, const TextStyle& style) override {
      check_index(kind, 0, kWormKinds, "a worm's label kind is 0 to 4");
      return own_.draw_slot(kind + kFirstWormSlot, style);
    }
    IndexedSurface& worm_picture() override { return own_.worm_blank().surface; }
    std::int32_t worm_picture_id() override { return own_.worm_blank().id; }

   private:
    Own& own_;
  };

  // The views hold a reference to this holder, so it must not move; the store keeps it behind a
  // unique_ptr, and its address stays fixed while the map changes.
  ObjectLabels object_labels{*this};
  ProjectileLabels projectile_labels{*this};
  WormLabels worm_labels{*this};

 private:
  MatchTextPictures& store_;
  std::map<std::int32_t, Entry> slots_;
  std::optional<Blank> worm_picture_;
};

/// A pop-up's text picture, made on its first draw in the pop-up's set.
class MatchTextPictures::Popup final : public PopupPicture {
 public:
  Popup(MatchTextPictures& store, std::int32_t set) : store_(store), set_(set) {}

  // An invalid set shows up only here, as bad_font_index, because asking for the pop-up doesn't
  // check it. After a failure the entry stays null and the next draw tries again.
  TextResult draw(const TextStyle& style) override {
    if (!entry_) {
      auto made = store_.make_text(kPopupCharacters, set_);
      if (!made) return std::unexpected(render_error_of(made.error()));
      entry_ = std::move(*made);
    }
    return entry_->render(style, store_.driver_);
  }

  // Null until a draw has made the picture, so callers must test it.
  const TextPicture* entry() const { return entry_.get(); }

 private:
  MatchTextPictures& store_;
  std::int32_t set_;
  Entry entry_;
};

// Leaves the timer's and status blanks at number 0, which is never handed out because numbering
// starts at 1. make_fixed_pictures gives them their real numbers.
MatchTextPictures::MatchTextPictures(const FontTextDriver& driver, std::int32_t screen_width, std::int32_t set,
                                     std::array<std::optional<PictureView>, 2> extras)
    : driver_(driver),
      screen_width_(screen_width),
      set_(set),
      extras_(extras),
      timer_{IndexedSurface(kTimerSheetWidth, kTimerSheetHeight), 0},
      status_{IndexedSurface(kStatusWidth, kStatusHeight), 0} {}

// Defined here because Own and Popup are only declared in the header, and destroying the maps'
// unique_ptrs needs the complete types.
MatchTextPictures::~MatchTextPictures() = default;

std::expected<std::unique_ptr<MatchTextPictures>, TextSizeError> MatchTextPictures::create(
    const FontTextDriver& driver, std::int32_t screen_width, bool large, std::optional<PictureView> first_extra,
    std::optional<PictureView> second_extra) {
  const std::int32_t set = large ? kMediumSet : kStandardSet;
  // make_fixed_pictures reads the height of this font without a null test, so it has to be present
  // before the store is built.
  if (!driver.font(static_cast<std::uint32_t>(font_sets[static_cast<std::size_t>(set * kFontColumns)]))) {
    return std::unexpected(TextSizeError::no_font);
  }
  std::unique_ptr<MatchTextPictures> store(
      new MatchTextPictures(driver, screen_width, set, {first_extra, second_extra}));
  // Any fixed picture that can't be sized fails the whole creation, and the partly filled store is
  // destroyed on return.
  if (auto made = store->make_fixed_pictures(); !made) return std::unexpected(made.error());
  return store;
}

// Sizes first and takes numbers only on success, so a failed request leaves no gap. The first
// number is the main picture's, the second its dissolve copy's.
std::expected<MatchTextPictures::Entry, TextSizeError> MatchTextPictures::make_text(std::int32_t n,
                                                                                   std::int32_t set) {
  const auto size = text_picture_size(driver_, n, set, screen_width_);
  if (!size) return std::unexpected(size.error());
  auto entry = std::make_unique<TextPicture>(size->width, size->height, set, next_id_, next_id_ + 1);
  next_id_ += 2;
  return entry;
}

// The order of creation fixes the numbers: timer texts 1 to 16, the timer's box 17, board texts 18
// to 21, then three per team from 22 to 39, the ready prompt 40 and 41, the status picture 42.
// Labels, worm pictures and pop-ups continue from 43 in the order of first use. Moving a step
// renumbers everything after it.
std::expected<void, TextSizeError> MatchTextPictures::make_fixed_pictures() {
  const auto add = [&](std::vector<Entry>& list, SizedText text) -> std::expected<void, TextSizeError> {
    auto made = make_text(text.n, text.set);
    if (!made) return std::unexpected(made.error());
    list.push_back(std::move(*made));
    return {};
  };
  for (const SizedText text : kTimerTexts) {
    if (auto added = add(timer_texts_, text); !added) return added;
  }
  timer_.id = next_id_++;
  for (const SizedText text : kBoardTexts) {
    if (auto added = add(board_texts_, text); !added) return added;
  }
  const assets::Font* name_font = driver_.font(static_cast<std::uint32_t>(font_sets[static_cast<std::size_t>(set_ * kFontColumns)]));
  const std::int32_t team_height = name_font->height + 1;
  // Each team takes its name's two numbers and then its picture's one, so team 1 has 22, 23 and
  // 24, and team 2 starts at 25.
  for (std::int32_t t = 0; t < kTeamCount; ++t) {
    if (auto added = add(team_names_, {kTeamNameCharacters, set_}); !added) return added;
    team_pictures_.push_back(Blank{IndexedSurface(kTeamPictureWidth, team_height), next_id_++});
  }
  if (auto added = add(ready_texts_, kReadyText); !added) return added;
  status_.id = next_id_++;
  return {};
}

// The map's slot starts out null and is filled once. The reference stays valid until the object is
// dropped, whatever other objects come and go.
MatchTextPictures::Own& MatchTextPictures::own(std::int32_t id) {
  auto& held = owns_[id];
  if (!held) held = std::make_unique<Own>(*this);
  return *held;
}

// A number belongs to one picture only, so the search order affects the cost and not the answer.
// The extra pictures have no number and can't be found here.
std::optional<PictureView> MatchTextPictures::image(std::int32_t id) const {
  for (const auto* list : {&timer_texts_, &board_texts_, &team_names_, &ready_texts_}) {
    if (auto found = list_image(*list, id)) return found;
  }
  if (id == timer_.id) return timer_.surface.view();
  if (id == status_.id) return status_.surface.view();
  for (const Blank& team : team_pictures_) {
    if (id == team.id) return team.surface.view();
  }
  for (const auto& [object, held] : owns_) {
    if (auto found = held->image(id)) return found;
  }
  for (const auto& [popup, held] : popups_) {
    // A pop-up that was asked for but never drawn has no picture yet.
    if (const TextPicture* entry = held->entry()) {
      if (auto found = entry_image(*entry, id)) return found;
    }
  }
  return std::nullopt;
}

TextResult MatchTextPictures::TimerFacet::draw(std::uint8_t index, const TextStyle& style) {
  check_index(index, 0, static_cast<std::int32_t>(kTimerTexts.size()), "a timer text's index is 0 to 7");
  return store_.timer_texts_[index]->render(style, store_.driver_);
}

TextResult MatchTextPictures::BoardFacet::draw(std::uint8_t index, const TextStyle& style) {
  check_index(index, 0, static_cast<std::int32_t>(kBoardTexts.size()), "a board text's index is 0 or 1");
  return store_.board_texts_[index]->render(style, store_.driver_);
}

void MatchTextPictures::BoardFacet::refresh(std::uint8_t index) {
  check_index(index, 0, static_cast<std::int32_t>(kBoardTexts.size()), "a board text's index is 0 or 1");
  store_.board_texts_[index]->forget();
}

// Teams count from 1 while the vectors count from 0, hence the check from 1 and the subtraction;
// team 6 is entry 5.
TextResult MatchTextPictures::PanelFacet::draw(std::int32_t team, const TextStyle& style) {
  check_index(team, 1, kTeamCount, "a team is 1 to 6");
  return store_.team_names_[static_cast<std::size_t>(team - 1)]->render(style, store_.driver_);
}

IndexedSurface& MatchTextPictures::PanelFacet::team_picture(std::int32_t team) {
  check_index(team, 1, kTeamCount, "a team is 1 to 6");
  return store_.team_pictures_[static_cast<std::size_t>(team - 1)].surface;
}

std::int32_t MatchTextPictures::PanelFacet::team_picture_id(std::int32_t team) const {
  check_index(team, 1, kTeamCount, "a team is 1 to 6");
  return store_.team_pictures_[static_cast<std::size_t>(team - 1)].id;
}

std::optional<PictureView> MatchTextPictures::PanelFacet::extra_picture(std::int32_t index) const {
  check_index(index, 0, 2, "an extra picture is 0 or 1");
  return store_.extras_[static_cast<std::size_t>(index)];
}

// The same id given to object, projectile and worm reaches one holder, so dropping it removes the
// labels of all three views and the worm picture.
ObjectPictures& MatchTextPictures::ObjectFacet::object(std::int32_t id) { return store_.own(id).object_labels; }

ProjectilePictures& MatchTextPictures::ObjectFacet::projectile(std::int32_t id) {
  return store_.own(id).projectile_labels;
}

WormPictures& MatchTextPictures::ObjectFacet::worm(std::int32_t id) { return store_.own(id).worm_labels; }

// Invalidates every reference handed out for the id. Its numbers aren't reused: a later request
// builds a new holder, whose pictures take fresh ones.
std::int32_t MatchTextPictures::ObjectFacet::drop(std::int32_t id) {
  return static_cast<std::int32_t>(store_.owns_.erase(id));
}

// While the id is held, a different set in a later call has no effect; only a drop followed by a
// new request changes it.
PopupPicture& MatchTextPictures::PopupFacet::popup(std::int32_t id, std::int32_t set) {
  auto& held = store_.popups_[id];
  if (!held) held = std::make_unique<Popup>(store_, set);
  return *held;
}

void MatchTextPictures::PopupFacet::drop(std::int32_t id) { store_.popups_.erase(id); }

TextResult MatchTextPictures::TeamFacet::draw(const TextStyle& style) {
  return store_.ready_texts_.front()->render(style, store_.driver_);
}

}  // namespace pvr::renderer::match_view
