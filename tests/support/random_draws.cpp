/// @file random_draws.cpp The random operations, each picked from the same
/// generator so that both rasters get the same one.
#include "support/random_draws.h"

#include <span>

namespace pvr::test {

using namespace renderer;

RandomDraws::RandomDraws(std::uint32_t seed, std::int32_t width, std::int32_t height)
    : random_(seed), width_(width), height_(height), pictures_(4), tables_(2) {
  // About a third of the bytes are 0 and the rest 1 to 40, so zero and non-zero pixels are mixed
  // in each picture.
  for (auto& p : pictures_) {
    p.resize(static_cast<std::size_t>(pick(20, 120)));
    for (auto& v : p) v = static_cast<std::uint8_t>(pick(0, 2) == 0 ? 0 : pick(1, 40));
  }
  for (auto& t : tables_) {
    for (auto& v : t) v = static_cast<std::uint8_t>(pick(0, 255));
  }
}

// Both ends are included, and hi must not be below lo. pick(-3, 8) has 12 outcomes: the remainder
// 0 to 11 is added to -3. Each call takes one number from the generator, so adding or moving a
// call changes every later operation of a seed.
int RandomDraws::pick(int lo, int hi) {
  return lo + static_cast<int>(random_() % static_cast<unsigned>(hi - lo + 1));
}

// Each value is picked once into a local and then handed to both rasters; a pick inside each call
// would give them different operations.
std::string RandomDraws::frame(Raster& cpu, gpu::Recorder& recorder, int ops) {
  if (pick(0, 3) == 0) {
    auto& p = pictures_[static_cast<std::size_t>(pick(0, 3))];
    p[static_cast<std::size_t>(pick(0, static_cast<int>(p.size()) - 1))] ^= 1;  // a picture changes in place
  }
  for (int op = 0; op < ops; ++op) {
    // The far edges start from x0 and y0, so the clip stays inside the raster but may be empty.
    const std::int32_t x0 = pick(0, width_ - 1);
    const std::int32_t y0 = pick(0, height_ - 1);
    const Rect clip{x0, y0, pick(x0, width_), pick(y0, height_)};
    cpu.set_clip(clip);
    recorder.set_clip(clip);
    const auto& bytes = pictures_[static_cast<std::size_t>(pick(0, 3))];
    const std::int32_t stride = pick(1, 12);
    // The window's length is picked apart from the stride and sizes, so a source may hold fewer
    // bytes than they call for, or none.
    const auto window = std::span(bytes).first(static_cast<std::size_t>(pick(0, static_cast<int>(bytes.size()))));
    const PictureView source{pick(0, 12), pick(0, 12), stride, window};
    switch (pick(0, 5)) {
      case 0: {
        // Both x edges are picked from x0 upwards on their own, so the rectangle may be empty or
        // inverted before it is cut.
        const Rect r{pick(x0, width_), pick(y0, height_), pick(x0, width_), pick(y0, height_)};
        const Rect cut = intersection(r, clip);  // callers cut fills
        const auto colour = static_cast<std::uint32_t>(pick(0, 300));
        cpu.fill(cut, colour);
        recorder.fill(cut, colour);
        break;
      }
      case 1:
        for (int i = pick(1, 6); i > 0; --i) {
          // Points reach one pixel past each side of the raster, so some must be dropped.
          const std::int32_t x = pick(-1, width_);
          const std::int32_t y = pick(-1, height_);
          const auto colour = static_cast<std::uint32_t>(pick(0, 255));
          cpu.put(x, y, colour);
          recorder.put(x, y, colour);
        }
        // The count itself is dropped; half the time the call simply falls between these puts and
        // the next operation.
        if (pick(0, 1) == 0) recorder.op_count();
        break;
      case 2:
      case 3: {
        PictureDraw d;
        // Positions, sizes and source offsets may be negative, and the sizes may be 0.
        d.x = pick(-6, width_);
        d.y = pick(-6, height_);
        d.width = pick(-2, 12);
        d.height = pick(-2, 12);
        d.source = source;
        d.source_x = pick(-3, 8);
        d.source_y = pick(-3, 8);
        // One draw in three takes this path, which always has a table; the others have one half
        // the time.
        const bool groups = pick(0, 2) == 0;
        d.mode = groups ? draw_mode(DrawMode::non_zero, pick(0, 1) == 0 ? 0 : 11)
                        : draw_mode(static_cast<DrawMode>(pick(0, 6)), static_cast<std::uint32_t>(pick(0, 17)));
        if (groups || pick(0, 1) == 0) d.table = &tables_[static_cast<std::size_t>(pick(0, 1))];
        // Only whether each side gave a result is compared, not the result itself.
        const auto on_cpu = cpu.draw(d);
        const auto recorded = recorder.draw(d);
        // The overlap test may fail on the CPU; the recorder leaves it out.
        if ((d.mode & 0xFFFF) != 5 && on_cpu.has_value() != recorded.has_value()) {
          return "draw results differ at op " + std::to_string(op);
        }
        break;
      }
      case 4: {
        PictureDraw d;
        d.x = pick(-6, width_);
        d.y = pick(-6, height_);
        d.width = pick(-1, 12);
        d.height = pick(-1, 12);
        d.source = source;
        d.source_x = pick(-3, 8);
        d.source_y = pick(-3, 8);
        const std::int32_t phase = pick(-3, 300);
        cpu.draw_checkered(d, phase);
        recorder.draw_checkered(d, phase);
        break;
      }
      default: {
        const RowCopy c{source, pick(-6, width_), pick(-6, height_), pick(-1, 12), pick(-1, 12), pick(0, 1) == 0};
        // A mismatch ends the frame at once, so later operations reach neither raster. Operations
        // count from 0.
        if (cpu.copy(c) != recorder.copy(c)) return "copy results differ at op " + std::to_string(op);
        break;
      }
    }
  }
  // Empty means that the compared results agreed; the pixels aren't looked at here.
  return {};
}

}  // namespace pvr::test
