/// @file match_text_pictures.h The store of the match's text pictures and
/// blank pictures: it numbers them as images and answers the renderer's
/// lookups for those numbers. The view's parts reach it through one narrow
/// interface each: the turn timer and clocks, the message board, the teams'
/// panel, the objects' labels, the pop-ups, the team drawer with the ready
/// prompt, and the renderer.
///
/// Made on the loading worker thread, then used on the main thread only.
/// An index outside an interface's range is the caller's error and throws
/// std::out_of_range.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "renderer/images/image_set.h"
#include "renderer/match_view/text/text_driver.h"
#include "renderer/match_view/text/text_picture.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

using TextResult = std::expected<RenderedText, TextRenderError>;

/// The turn timer's and clocks' eight texts and the timer's box.
class TurnTimerPictures {
 public:
  virtual ~TurnTimerPictures() = default;
  virtual TextResult draw(std::uint8_t index, const TextStyle& style) = 0;
  /// The blank 56 x 42 picture the timer paints its box into.
  virtual IndexedSurface& glyph_sheet() = 0;
  virtual std::int32_t sheet_id() const = 0;
};

/// The message board's line (0) and the replay countdown's text (1).
class BoardPictures {
 public:
  virtual ~BoardPictures() = default;
  virtual TextResult draw(std::uint8_t index, const TextStyle& style) = 0;
  /// Has the text drawn again on its next draw.
  virtual void refresh(std::uint8_t index) = 0;
};

/// The teams' names (teams 1 to 6) and their blank 128-pixel-wide pictures.
class TeamPanelPictures {
 public:
  virtual ~TeamPanelPictures() = default;
  virtual TextResult draw(std::int32_t team, const TextStyle& style) = 0;
  virtual IndexedSurface& team_picture(std::int32_t team) = 0;
  virtual std::int32_t team_picture_id(std::int32_t team) const = 0;
  /// The picture given at creation (0 or 1).
  virtual std::optional<PictureView> extra_picture(std::int32_t index) const = 0;
};

/// An object's labels, kinds 0 to 3.
class ObjectPictures {
 public:
  virtual ~ObjectPictures() = default;
  virtual TextResult draw(std::int32_t kind, const TextStyle& style) = 0;
};

/// A projectile's labels, kinds 0 and 1.
class ProjectilePictures {
 public:
  virtual ~ProjectilePictures() = default;
  virtual TextResult draw(std::int32_t kind, const TextStyle& style) = 0;
};

/// A worm's labels, kinds 0 to 4.
class WormTextPictures {
 public:
  virtual ~WormTextPictures() = default;
  virtual TextResult draw(std::int32_t kind, const TextStyle& style) = 0;
};

class WormPictures : public WormTextPictures {
 public:
  /// The worm's blank 30 x 30 picture, made with the next image number on
  /// first use.
  virtual IndexedSurface& worm_picture() = 0;
  virtual std::int32_t worm_picture_id() = 0;
};

/// The labels of objects by object id; an object's three views share one
/// holder, made on first use.
class ObjectPictureStore {
 public:
  virtual ~ObjectPictureStore() = default;
  virtual ObjectPictures& object(std::int32_t id) = 0;
  virtual ProjectilePictures& projectile(std::int32_t id) = 0;
  virtual WormPictures& worm(std::int32_t id) = 0;
  /// Destroys the object's pictures; how many holders went (0 or 1).
  virtual std::int32_t drop(std::int32_t id) = 0;
};

class PopupPicture {
 public:
  virtual ~PopupPicture() = default;
  virtual TextResult draw(const TextStyle& style) = 0;
};

/// Pop-ups by id; a pop-up keeps the font set of its first asking.
class PopupPictureStore {
 public:
  virtual ~PopupPictureStore() = default;
  virtual PopupPicture& popup(std::int32_t id, std::int32_t set) = 0;
  virtual void drop(std::int32_t id) = 0;
};

class ReadyPicture {
 public:
  virtual ~ReadyPicture() = default;
  virtual TextResult draw(const TextStyle& style) = 0;
};

/// The ready prompt and the team drawer's blank 226 x 30 status picture.
class TeamPictures : public ReadyPicture {
 public:
  virtual IndexedSurface& status_picture() = 0;
  virtual std::int32_t status_picture_id() const = 0;
};

class MatchTextPictures final : public ImageSource {
 public:
  /// Makes every fixed picture for a screen width (the width text may take
  /// before it wraps), in the medium set with large, else the standard one.
  /// The driver must outlive the store.
  static std::expected<std::unique_ptr<MatchTextPictures>, TextSizeError> create(
      const FontTextDriver& driver, std::int32_t screen_width, bool large,
      std::optional<PictureView> first_extra = std::nullopt, std::optional<PictureView> second_extra = std::nullopt);
  ~MatchTextPictures() override;
  MatchTextPictures(const MatchTextPictures&) = delete;
  MatchTextPictures& operator=(const MatchTextPictures&) = delete;

  TurnTimerPictures& turn_timer() { return timer_facet_; }
  BoardPictures& board() { return board_facet_; }
  TeamPanelPictures& team_panel() { return panel_facet_; }
  ObjectPictureStore& objects() { return object_facet_; }
  PopupPictureStore& popups() { return popup_facet_; }
  TeamPictures& teams() { return team_facet_; }

  /// The pixels of an image number this store handed out; none for any other.
  std::optional<PictureView> image(std::int32_t id) const override;
  std::int32_t screen_width() const { return screen_width_; }
  /// The font set of the variable-size texts.
  std::int32_t set() const { return set_; }

 private:
  using Entry = std::unique_ptr<TextPicture>;
  struct Blank {
    IndexedSurface surface;
    std::int32_t id = 0;
  };
  class Own;
  class Popup;

  class TimerFacet final : public TurnTimerPictures {
   public:
    explicit TimerFacet(MatchTextPictures& store) : store_(store) {}
    TextResult draw(std::uint8_t index, const TextStyle& style) override;
    IndexedSurface& glyph_sheet() override { return store_.timer_.surface; }
    std::int32_t sheet_id() const override { return store_.timer_.id; }

   private:
    MatchTextPictures& store_;
  };
  class BoardFacet final : public BoardPictures {
   public:
    explicit BoardFacet(MatchTextPictures& store) : store_(store) {}
    TextResult draw(std::uint8_t index, const TextStyle& style) override;
    void refresh(std::uint8_t index) override;

   private:
    MatchTextPictures& store_;
  };
  class PanelFacet final : public TeamPanelPictures {
   public:
    explicit PanelFacet(MatchTextPictures& store) : store_(store) {}
    TextResult draw(std::int32_t team, const TextStyle& style) override;
    IndexedSurface& team_picture(std::int32_t team) override;
    std::int32_t team_picture_id(std::int32_t team) const override;
    std::optional<PictureView> extra_picture(std::int32_t index) const override;

   private:
    MatchTextPictures& store_;
  };
  class ObjectFacet final : public ObjectPictureStore {
   public:
    explicit ObjectFacet(MatchTextPictures& store) : store_(store) {}
    ObjectPictures& object(std::int32_t id) override;
    ProjectilePictures& projectile(std::int32_t id) override;
    WormPictures& worm(std::int32_t id) override;
    std::int32_t drop(std::int32_t id) override;

   private:
    MatchTextPictures& store_;
  };
  class PopupFacet final : public PopupPictureStore {
   public:
    explicit PopupFacet(MatchTextPictures& store) : store_(store) {}
    PopupPicture& popup(std::int32_t id, std::int32_t set) override;
    void drop(std::int32_t id) override;

   private:
    MatchTextPictures& store_;
  };
  class TeamFacet final : public TeamPictures {
   public:
    explicit TeamFacet(MatchTextPictures& store) : store_(store) {}
    TextResult draw(const TextStyle& style) override;
    IndexedSurface& status_picture() override { return store_.status_.surface; }
    std::int32_t status_picture_id() const override { return store_.status_.id; }

   private:
    MatchTextPictures& store_;
  };

  MatchTextPictures(const FontTextDriver& driver, std::int32_t screen_width, std::int32_t set,
                    std::array<std::optional<PictureView>, 2> extras);
  /// A text picture for n characters of a set (n < 0: -n pixels), with the
  /// next two image numbers.
  std::expected<Entry, TextSizeError> make_text(std::int32_t n, std::int32_t set);
  std::expected<void, TextSizeError> make_fixed_pictures();
  Own& own(std::int32_t id);

  const FontTextDriver& driver_;
  std::int32_t screen_width_;
  std::int32_t set_;
  std::array<std::optional<PictureView>, 2> extras_;
  std::int32_t next_id_ = 1;
  std::vector<Entry> timer_texts_;
  std::vector<Entry> board_texts_;
  std::vector<Entry> team_names_;
  std::vector<Entry> ready_texts_;
  Blank timer_;
  std::vector<Blank> team_pictures_;
  Blank status_;
  std::map<std::int32_t, std::unique_ptr<Own>> owns_;
  std::map<std::int32_t, std::unique_ptr<Popup>> popups_;
  TimerFacet timer_facet_{*this};
  BoardFacet board_facet_{*this};
  PanelFacet panel_facet_{*this};
  ObjectFacet object_facet_{*this};
  PopupFacet popup_facet_{*this};
  TeamFacet team_facet_{*this};
};

}  // namespace pvr::renderer::match_view
