/// @file import_test.cpp Listing and importing pictures, and the
/// low-resolution size rule.
#include "assets/pictures/import.h"

#include <gtest/gtest.h>

#include "filesystem/game_folder.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

using pvr::utils::bytes_of;

// Pictures are put into a temporary folder tree, and the calls are checked for what they find
// there. A file counts as a picture by its ending alone, in any letter case. Importing first looks
// the name up under User/Import and then hands the file's bytes to a decoder the caller supplies.
// The fixture's decoder counts its calls, which tells a name refused before decoding from bytes
// the decoder rejected. The size rule at the end is plain arithmetic and needs no folder.
TEST(PictureImport, TypesByEnding) {
  EXPECT_EQ(picture_type_of_name("a.bmp"), PictureType::bmp);
  EXPECT_EQ(picture_type_of_name("A.JPG"), PictureType::jpg);
  EXPECT_EQ(picture_type_of_name("x.y.Pcx"), PictureType::pcx);
  EXPECT_EQ(picture_type_of_name(".tga"), PictureType::tga);
  // Only the part from the last dot on decides, and the dot is needed: "bmp" and "abmp" have none,
  // while ".tga" above passes with nothing before it.
  for (std::string_view other : {"a.png", "a.jpeg", "abmp", "a.bmp.txt", "", "bmp"}) {
    EXPECT_EQ(picture_type_of_name(other), std::nullopt) << other;
  }
}

TEST(PictureImport, ListsPictureFilesByteByByte) {
  pvr::test::TempDir dir;
  for (std::string_view name : {"b.PNG", "A.tga", "a.bmp", "c.JPG", "notes.txt"}) {
    dir.write_text(std::string("User/Import/") + std::string(name), "x");
  }
  dir.make_folder("User/Import/folder.bmp");
  // 'A' (0x41) sorts before 'a' (0x61), so A.tga comes ahead of a.bmp; an order that ignores case
  // would swap them. The folder is left out despite its ending.
  EXPECT_EQ(list_import_pictures(dir.path()), (std::vector<std::string>{"A.tga", "a.bmp", "c.JPG"}));
  pvr::test::TempDir empty;
  EXPECT_TRUE(list_import_pictures(empty.path()).empty());
}

class ImportPicture : public ::testing::Test {
 protected:
  pvr::test::TempDir dir;
  int decoded = 0;
  std::optional<PictureType> seen_type;
  PictureDecoder decoder = [this](pvr::utils::ByteView bytes, PictureType type) -> std::expected<RgbPicture, std::string> {
    ++decoded;
    seen_type = type;
    if (pvr::utils::text_of(bytes) == "bad") return std::unexpected(std::string("the file isn't a BMP, JPG, PCX or TGA"));
    return RgbPicture{2, 1, {1, 2, 3, 4, 5, 6}};
  };
};

TEST_F(ImportPicture, DecodesAndGroupsThePixels) {
  // Folder and file are written in another case than the one asked for, so the lookup has to
  // ignore case even where the file system doesn't.
  dir.write_text("user/import/Pic.TGA", "good");
  const auto picture = import_picture(dir.path(), "pic.tga", decoder);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(seen_type, PictureType::tga);
  EXPECT_EQ(picture->width, 2u);
  EXPECT_EQ(picture->height, 1u);
  EXPECT_EQ(picture->pixels, (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));
}

TEST_F(ImportPicture, FailuresNameTheGamePath) {
  dir.write_text("User/Import/bad.bmp", "bad");
  dir.write_text("User/Import/pic.gif", "good");
  dir.write_text("User/Import/sub/pic.bmp", "good");
  EXPECT_EQ(import_picture(dir.path(), "bad.bmp", decoder).error(),
            "User\\Import\\bad.bmp can't be imported: the file isn't a BMP, JPG, PCX or TGA");
  EXPECT_EQ(decoded, 1);
  EXPECT_EQ(import_picture(dir.path(), "missing.jpg", decoder).error(), "User\\Import\\missing.jpg can't be read");
  EXPECT_EQ(import_picture(dir.path(), "pic.gif", decoder).error(), "User\\Import\\pic.gif can't be read");
  // The file exists, but a name that leads into another folder is refused like a missing one.
  EXPECT_EQ(import_picture(dir.path(), "sub/pic.bmp", decoder).error(), "User\\Import\\sub/pic.bmp can't be read");
  EXPECT_EQ(import_picture(dir.path(), "..\\User\\Import\\bad.bmp", decoder).error(),
            "User\\Import\\..\\User\\Import\\bad.bmp can't be read");
  EXPECT_EQ(decoded, 1);  // nothing but the one picture was decoded
}

TEST_F(ImportPicture, MessagesShowTheNameInUtf8) {
  // In a Western code page the name's byte 0xE9 is an e with an acute accent.
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::windows_1252);
  const auto western = import_picture(dir.path(), "caf\xE9.bmp", decoder);
  // The code page isn't tied to the fixture, so it has to be put back for the expectations below
  // and for later tests.
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::utf8);
  EXPECT_EQ(western.error(), "User\\Import\\caf\u00E9.bmp can't be read");
  // Bytes that aren't text of the code page are shown as they are.
  EXPECT_EQ(import_picture(dir.path(), "caf\xE9.bmp", decoder).error(), "User\\Import\\caf\xE9.bmp can't be read");
}

TEST(LowResolution, Sizes) {
  // The third number is height / 540 rounded down, at least 1, and divides both sides. Widths
  // round up: 1921 / 3 gives 641. For 0x7FFFFFFF, adding before dividing would overflow 32 bits.
  const struct {
    std::int32_t width, height;
    LowResolutionSize size;
  } cases[] = {
      {1920, 1080, {960, 540, 2}}, {1000, 1079, {1000, 1079, 1}}, {1921, 1620, {641, 540, 3}},
      {0, 0, {1, 1, 1}},           {1, 5400, {1, 540, 10}},       {-5, -2000, {1, 1, 1}},
      {0x7FFFFFFF, 1080, {0x40000000, 540, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(low_resolution_size(c.width, c.height), c.size) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace pvr::assets
