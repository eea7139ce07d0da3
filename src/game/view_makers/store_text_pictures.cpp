/// @file store_text_pictures.cpp Making the match's text pictures for the resources.
#include "game/view_makers/store_text_pictures.h"

namespace pvr::game {

std::expected<std::unique_ptr<TextPictures>, TextSizeError> make_store_text_pictures(const TextDriver& driver,
                                                                                    std::int32_t width) {
  auto store = renderer::match_view::MatchTextPictures::create(driver, width, false);
  if (!store) return std::unexpected(store.error());
  return std::make_unique<StoreTextPictures>(std::move(*store));
}

}  // namespace pvr::game
