/// @file layout.h Block, inline and flexbox layout over a tree of layout
/// nodes. The tree mirrors the elements that are displayed; text arrives as
/// words already measured, so the layout needs no fonts.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "rml/base/types.h"
#include "rml/style/computed_values.h"

namespace Rml::Layout {

/// A run of text up to a break opportunity: its width without the
/// whitespace after it, that whitespace's width, and whether a line must
/// break after it (a preserved newline).
struct Word {
  float width = 0.0f;
  float space = 0.0f;
  bool line_break = false;
};

/// The vertical metrics of a font at a size, in pixels.
struct FontLine {
  float ascent = 0.0f;
  float descent = 0.0f;
  float ellipsis = 0.0f;  ///< a text's: the advance of its ellipsis
};

struct EdgeSizes {
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  bool operator==(const EdgeSizes&) const = default;
};

/// A piece of inline content on one line. For text: words [first_word,
/// first_word + word_count) starting at position.x, with position.y the
/// baseline; relative to the text node's origin. For an inline box: its
/// border box on that line, relative to the box's own offset.
///
/// A text line that overflows a box with text-overflow: ellipsis is cut:
/// glyphs that end past cut (in position's coordinates) are not drawn, and
/// the fragment with ellipsis set draws the ellipsis where its first hidden
/// glyph would start (at cut at the latest). size.x is then what is drawn.
struct Fragment {
  int first_word = 0;
  int word_count = 0;
  Vector2f position;
  Vector2f size;
  float cut = std::numeric_limits<float>::infinity();
  bool ellipsis = false;
  bool operator==(const Fragment&) const = default;
};

struct AnonymousBox;

class Node {
 public:
  enum class Kind : std::uint8_t { Box, Text, Replaced };

  Node();
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind kind = Kind::Box;
  /// The node's style; a text node has its parent's.
  const Style::ComputedValues* style = nullptr;
  Node* parent = nullptr;
  std::vector<Node*> children;
  /// A text node's words.
  const std::vector<Word>* words = nullptr;
  /// The metrics of the node's font (a box's serve as the strut of its lines).
  FontLine font;
  /// A replaced node's own size (a picture's), in pixels.
  Vector2f intrinsic_size;

  // Results.
  Vector2f offset;        ///< border box relative to the parent's border box
  Vector2f content_size;  ///< content box size
  EdgeSizes padding;
  EdgeSizes border;
  EdgeSizes margin;
  std::vector<Fragment> fragments;
  /// The size of what the padding box holds (at least the padding box).
  Vector2f overflow_size;

  Vector2f border_size() const {
    return {content_size.x + padding.horizontal() + border.horizontal(),
            content_size.y + padding.vertical() + border.vertical()};
  }

  // Intrinsic widths of a layout pass (border box), cached.
  float min_content = -1.0f;
  float max_content = -1.0f;

  /// The blocks a flex container makes around runs of its text and inline
  /// children, for one layout pass.
  std::vector<std::unique_ptr<AnonymousBox>> anonymous;
};

struct AnonymousBox {
  Node node;
  Style::ComputedValues style;
};

/// The strip along the right of a box that scrolls where its bar is drawn,
/// inside the box's border: what the box holds is laid out clear of it.
inline constexpr float kScrollMarkStrip = 8.0f;

/// Lays out a tree whose root is a document laid out in a viewport at (0, 0):
/// every node's offset, sizes, edges and fragments are set.
void layout_root(Node& root, Vector2f viewport);

/// The whitespace rules of a node's style: whether lines wrap, and whether
/// spaces are kept.
bool wraps(const Style::ComputedValues& style);
bool keeps_spaces(const Style::ComputedValues& style);

}  // namespace Rml::Layout
