/// @file store_text_pictures.h The text pictures piece of the match's resources: the
/// store of the match's text pictures seen as the resources' TextPictures.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "game/resources/view_interfaces.h"
#include "renderer/match_view/text/match_text_pictures.h"

namespace pvr::game {

class StoreTextPictures final : public TextPictures {
 public:
  explicit StoreTextPictures(std::unique_ptr<renderer::match_view::MatchTextPictures> store)
      : store_(std::move(store)) {}

  std::optional<renderer::PictureView> image(std::int32_t id) const override { return store_->image(id); }
  /// Team 1's picture's height: the line height of the name font, plus one.
  std::int32_t team_panel_height() const override {
    return store_->team_panel().team_picture(1).height();
  }
  renderer::match_view::MatchTextPictures* store() override { return store_.get(); }

 private:
  std::unique_ptr<renderer::match_view::MatchTextPictures> store_;
};

/// The store for a screen width (standard set, no extra pictures).
std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_store_text_pictures(const TextDriver& driver,
                                                                                    std::int32_t width);

}  // namespace pvr::game
