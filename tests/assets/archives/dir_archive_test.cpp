/// @file dir_archive_test.cpp Reading DIR archives and finding files in them.
#include "assets/archives/dir_archive.h"

#include <gtest/gtest.h>

#include "filesystem/game_folder.h"
#include "support/dir_writer.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

using test::DirFile;
using utils::make_bytes;

// Copies the bytes into a string so that they compare with a literal and print readably on
// failure.
std::string text(utils::ByteView bytes) { return std::string(utils::text_of(bytes)); }

// The examples fit a 10-bit value that is doubled, with its top bit carried round to the bottom,
// before each byte is added: "ab" is 97 * 2 + 98 = 292. "back.spr" is long enough to need the
// carry; without it the result would be 222, not 244.
TEST(DirArchive, NameHashExamples) {
  EXPECT_EQ(dir_name_hash("a"), 97);
  EXPECT_EQ(dir_name_hash("ab"), 292);
  EXPECT_EQ(dir_name_hash("back.spr"), 244);
  EXPECT_EQ(dir_name_hash("gradient.img"), 664);
  EXPECT_EQ(dir_name_hash(""), 0);
  for (const char* name : {"a", "ab", "back.spr", "gradient.img", "layer\\layer.spr"}) {
    // The archive writer has a hash of its own, and files it writes can only be found if both
    // agree.
    EXPECT_EQ(dir_name_hash(name), test::dir_bucket_of(name)) << name;
  }
}

TEST(DirArchive, FindsFilesByFoldedNames) {
  auto bytes = test::write_dir_archive({
      {"back.spr", make_bytes({'b', 'k'})},
      {"Upper.img", make_bytes({'u'})},
      {"gradient.img", make_bytes({'g', 'r', 'a'})},
      {"layer.spr", make_bytes({'l'})},
      {"a", make_bytes({'1'})},
      // Shares bucket 97 with "a": a chain of two.
      {std::string("\x01\x5f", 2), make_bytes({'2'})},
      {"", make_bytes({'e'})},
  });
  // 1 * 2 + 95 = 97, the same as "a". The chain checks below mean nothing unless this holds.
  ASSERT_EQ(dir_name_hash(std::string("\x01\x5f", 2)), 97);
  const auto archive = read_dir_archive(std::move(bytes));
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->entries.size(), 7u);
  // Entries lie in bucket order; bucket ends count them.
  for (std::size_t i = 1; i < archive->entries.size(); ++i) {
    EXPECT_LE(archive->entries[i - 1].bucket, archive->entries[i].bucket);
  }
  // Each bucket end is a running count of entries, so a bucket's entries lie between the end
  // before it and its own. Only the empty name hashes to 0.
  EXPECT_EQ(archive->bucket_ends[0], 1u);  // ""
  EXPECT_EQ(archive->bucket_ends[97] - archive->bucket_ends[96], 2u);
  EXPECT_EQ(archive->bucket_ends[1023], 7u);

  // The name asked for is folded to lower case before it is hashed and compared; stored names are
  // taken as they are.
  const auto found = find_in_dir(*archive, "BACK.SPR");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "back.spr");
  EXPECT_EQ(found->bucket, 244);
  EXPECT_EQ(text(*archive->bytes_of(*found)), "bk");
  // This name shares its bucket with "a", so the search has to compare names and not just take the
  // bucket's first entry.
  EXPECT_EQ(text(*archive->bytes_of(*find_in_dir(*archive, std::string("\x01\x5f", 2)))), "2");
  // A stored capital is never found.
  EXPECT_FALSE(find_in_dir(*archive, "Upper.img"));
  EXPECT_FALSE(find_in_dir(*archive, "upper.img"));
  // Alternatives in order; a 0 byte ends the name; 256 bytes give none.
  EXPECT_EQ(find_in_dir(*archive, "layer\\layer.spr|layer.spr")->name, "layer.spr");
  EXPECT_EQ(find_in_dir(*archive, "gradient.img|layer.spr")->name, "gradient.img");
  // The length 13 keeps the 0 byte in the string. The 300 letters after it don't count towards the
  // limit, as the name has already ended.
  EXPECT_EQ(find_in_dir(*archive, std::string("gradient.img\0", 13) + std::string(300, 'z'))->name, "gradient.img");
  EXPECT_FALSE(find_in_dir(*archive, std::string(256, 'a')));
  // 9 + 247 = 256 bytes: the limit is on the whole text, so "back.spr" isn't found although it is
  // there and comes first.
  EXPECT_FALSE(find_in_dir(*archive, "back.spr|" + std::string(247, 'a')));
  // Two '|' in a row: the empty alternative is looked for in bucket 0.
  EXPECT_EQ(text(*archive->bytes_of(*find_in_dir(*archive, "nothing||more"))), "e");
  EXPECT_EQ(find_in_dir_or(*archive, "nothing", "A")->name, "a");
  // An empty second name means no second try, though a file with an empty name exists and was
  // found just above.
  EXPECT_FALSE(find_in_dir_or(*archive, "nothing", ""));
}

TEST(DirArchive, FirstOfTwoAlternativesWhenBothAreThere) {
  auto archive = read_dir_archive(test::write_dir_archive({{"layer.spr", make_bytes({'2'})},
                                                           {"layer\\layer.spr", make_bytes({'1'})}}));
  ASSERT_TRUE(archive);
  // The order of the alternatives decides, not the order in which the files were written.
  EXPECT_EQ(find_in_dir(*archive, "Layer\\Layer.spr|layer.spr")->name, "layer\\layer.spr");
  // The archive moves without losing its views.
  DirArchive moved = std::move(*archive);
  EXPECT_EQ(text(*moved.bytes_of(*find_in_dir(moved, "layer.spr"))), "2");
}

TEST(DirArchive, BytesOfChecksTheSumIn64Bits) {
  const auto archive = read_dir_archive(test::write_dir_archive({{"x", make_bytes({1, 2, 3})}}));
  ASSERT_TRUE(archive);
  const auto size = static_cast<std::uint32_t>(archive->bytes.size());
  // An empty range at the very end is still inside, as is the whole file; one byte more is not.
  EXPECT_TRUE(archive->bytes_of(DirEntry{"x", size, 0}));
  EXPECT_TRUE(archive->bytes_of(DirEntry{"x", 0, size}));
  EXPECT_FALSE(archive->bytes_of(DirEntry{"x", 1, size}));
  // In 32 bits this sum would wrap to 0x10 and pass for a range inside the file.
  EXPECT_FALSE(archive->bytes_of(DirEntry{"x", 0xFFFFFFF0u, 0x20}));
}

/// An archive with S = the file's length, D = 12, heads all 0, room for
/// entries after them; heads and entries are set by the tests.
utils::Bytes bare_archive(std::size_t extra) {
  utils::ByteWriter out;
  // 12 bytes of header, 4 bytes at D, then 1024 heads of 4 bytes each. Entries therefore begin at
  // file position 4112, right after the heads.
  const std::size_t size = 12 + 4 + 4096 + extra;
  out.text("DIR\x1A").u32(static_cast<std::uint32_t>(size)).u32(12).zeros(4 + 4096 + extra);
  return out.take();
}

// The offset stored in a head counts from D, not from the file's start, so the first entry after
// the heads is 4 + 4096 = 4100.
void set_head(utils::Bytes& archive, std::size_t bucket, std::uint32_t offset) {
  utils::store_u32(archive, 12 + 4 + 4 * bucket, offset);
}

TEST(DirArchive, Errors) {
  struct Case {
    const char* what;
    utils::Bytes file;
    DirError error;
  };
  std::vector<Case> cases;
  cases.push_back({"11 bytes", make_bytes({'D', 'I', 'R', 0x1A, 12, 0, 0, 0, 0, 0, 0}), DirError::header_cut_short});
  cases.push_back({"bad magic", make_bytes({'D', 'I', 'R', 0x1B, 12, 0, 0, 0, 0, 0, 0, 0}), DirError::bad_magic});
  // S is 12 and D is 0, which leaves 12 - 4 = 8 bytes for a table of heads that needs 4096.
  cases.push_back({"12 bytes, area of 8", make_bytes({'D', 'I', 'R', 0x1A, 12, 0, 0, 0, 0, 0, 0, 0}),
                   DirError::directory_too_short});
  cases.push_back({"S past the file", make_bytes({'D', 'I', 'R', 0x1A, 13, 0, 0, 0, 0, 0, 0, 0}), DirError::bad_size});
  // 9 + 4 = 13 is one past S.
  cases.push_back({"D + 4 past S", make_bytes({'D', 'I', 'R', 0x1A, 12, 0, 0, 0, 9, 0, 0, 0}), DirError::bad_size});
  // D is 0xFFFFFFFE, so D + 4 would come to 2 in 32 bits and look fine.
  cases.push_back({"D + 4 wraps", make_bytes({'D', 'I', 'R', 0x1A, 12, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}),
                   DirError::bad_size});
  {
    auto a = bare_archive(20);
    // One less than 4100, so the entry would overlap the last byte of the heads.
    set_head(a, 5, 4099);
    cases.push_back({"head 4099", a, DirError::entry_outside});
  }
  {
    auto a = bare_archive(12);  // 12 fixed bytes but no name byte before S
    set_head(a, 5, 4100);
    cases.push_back({"no room for a name", a, DirError::entry_outside});
  }
  {
    // 12 fixed bytes and two for the name, both filled with letters below, so the area ends before
    // any closing 0.
    auto a = bare_archive(14);
    set_head(a, 5, 4100);
    a[12 + 4100 + 12] = std::byte{'x'};
    a[12 + 4100 + 13] = std::byte{'y'};
    cases.push_back({"name unended", a, DirError::name_unended});
  }
  {
    auto a = bare_archive(13);
    set_head(a, 5, 4100);
    utils::store_u32(a, 12 + 4100, 4100);  // next points back to itself
    cases.push_back({"chain loops", a, DirError::entry_twice});
  }
  {
    auto a = bare_archive(13);
    set_head(a, 5, 4100);
    // Neither chain loops here, so a check for loops within one chain isn't enough; entries have
    // to be remembered across buckets.
    set_head(a, 6, 4100);
    cases.push_back({"two chains share an entry", a, DirError::entry_twice});
  }
  for (const Case& c : cases) {
    const auto archive = read_dir_archive(c.file);
    ASSERT_FALSE(archive) << c.what;
    EXPECT_EQ(archive.error(), c.error) << c.what;
  }
  // Head 4100 with an entry that fits (one name byte, the 0 at S - 1) reads;
  // filed in a bucket its name doesn't hash to, it can't be found.
  auto a = bare_archive(13);
  set_head(a, 5, 4100);
  const auto archive = read_dir_archive(a);
  ASSERT_TRUE(archive);
  ASSERT_EQ(archive->entries.size(), 1u);
  EXPECT_EQ(archive->entries[0].name, "");
  EXPECT_EQ(archive->entries[0].bucket, 5);
  // The search looks in bucket 0, where the empty name hashes, and never sees bucket 5.
  EXPECT_FALSE(find_in_dir(*archive, ""));
}

TEST(DirArchive, OpensThroughTheGameFolder) {
  test::TempDir dir;
  dir.write("DATA/Gfx/Gfx.dir", test::write_dir_archive({{"x.img", make_bytes({1})}}));
  // Only the magic's first three bytes, too short for a header.
  dir.write("DATA/Gfx/Bad.dir", make_bytes({'D', 'I', 'R'}));
  const filesystem::GameFolder folder(dir.path());
  // The path differs from the one on disk in case and slashes; the game folder matches it all the
  // same.
  const auto archive = open_dir_archive(folder, "data\\gfx\\GFX.DIR");
  ASSERT_TRUE(archive);
  EXPECT_TRUE(find_in_dir(*archive, "X.IMG"));
  // An unreadable archive and an absent one both come back as a failed result, so a caller needs
  // only one check.
  EXPECT_FALSE(open_dir_archive(folder, "DATA\\Gfx\\Bad.dir"));
  EXPECT_FALSE(open_dir_archive(folder, "DATA\\Gfx\\None.dir"));
}

}  // namespace
}  // namespace pvr::assets
