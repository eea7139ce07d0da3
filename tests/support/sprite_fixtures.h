/// @file sprite_fixtures.h Small sprites and archives for tests of sprite
/// sets, their tables and the display.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "support/dir_writer.h"
#include "support/spr_writer.h"

namespace pvr::test {

/// A plain sprite of count frames, each box (0, 0, width, height) in a cell of
/// cell_width x cell_height, frame k's pixels all colour number k + 1; colour
/// number v is (v, 10, 20), so the colours take fresh bank indices in frame
/// order. The pixel data is padded with zeros to whole 4-byte units.
SprFixture frames_sprite(std::uint16_t count, std::int16_t width, std::int16_t height,
                         std::uint16_t animation_flags = 0, std::uint16_t cell_width = 0,
                         std::uint16_t cell_height = 0);

/// The files as a parsed archive (the test fails when it doesn't parse).
assets::DirArchive archive_of(const std::vector<DirFile>& files);

}  // namespace pvr::test
