/// @file temp_dir.cpp Per-test folders.
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace pvr::test {

TempDir::TempDir() {
  auto base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "pvr-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Permissions a test took away must not keep the folder from going.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view relative, pvr::utils::ByteView bytes) const {
  auto target = path_ / std::filesystem::path(std::string(relative));
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("fixture not written: " + target.string());
  return target;
}

std::filesystem::path TempDir::write_text(std::string_view relative, std::string_view text) const {
  return write(relative, pvr::utils::bytes_of(text));
}

std::filesystem::path TempDir::make_folder(std::string_view relative) const {
  auto target = path_ / std::filesystem::path(std::string(relative));
  std::filesystem::create_directories(target);
  return target;
}

pvr::utils::Bytes read_file(const std::filesystem::path& path) {
  const std::string text = read_text(path);
  auto view = pvr::utils::bytes_of(text);
  return {view.begin(), view.end()};
}

std::string read_text(const std::filesystem::path& path) {
  // Read whole, not a character at a time: the tests read pictures of
  // megabytes and the logs they wait on many times over, in code compiled
  // without optimisation.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace pvr::test
