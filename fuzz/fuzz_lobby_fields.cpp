/// @file fuzz_lobby_fields.cpp The lobby's field readers over peer bytes:
/// text fields at every offset and window, chat messages, and extension
/// records read and rewritten.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/lobby/chat.h"
#include "protocol/lobby/extension.h"
#include "protocol/lobby/message.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::lobby;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick an offset and a width; the rest is the message.
  const std::size_t offset = data[0];
  const std::size_t width = data[1];
  const pvr::utils::ByteView message(reinterpret_cast<const std::byte*>(data + 2), size - 2);

  if (const auto text = text_in_field(message, offset, width); text && (text->size() > width || offset + text->size() >= message.size())) {
    std::abort();
  }
  for (const TextField field : {kPlayerNameField, kRemarkField, kPasswordField, kMapNameField}) {
    if (const auto text = read_text(message, offset, field); text && text->size() >= field.window) std::abort();
  }
  (void)text_at(message, offset);
  (void)name_text(message);
  (void)read_message_id(message);
  (void)is_lobby_name(pvr::utils::text_of(message));

  if (const auto chat = read_chat(message); chat && chat->text.size() + 3 > message.size()) std::abort();

  const ExtensionValues values = read_extension(message);
  (void)values;
  const auto field = message.first(std::min(message.size(), kExtensionFieldBytes));
  const auto stored = restamp_extension(field, static_cast<std::int32_t>(width) * 3 - 100, static_cast<std::uint32_t>(offset) << 24);
  if (stored.size() != kExtensionFieldBytes) std::abort();
  const auto nul = std::find(stored.begin(), stored.end(), std::byte{0});
  if (nul - stored.begin() > static_cast<std::ptrdiff_t>(kMaxExtensionBytes)) std::abort();
  // A rewritten record always reads back with the host's version.
  if (read_extension(stored).version != static_cast<std::int32_t>(width) * 3 - 100) std::abort();
  if (const auto record = unstuff_extension(field)) {
    if (record->back() != std::byte{0}) std::abort();
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::utils::ByteWriter own;
  own.u8(0).u8(16).bytes(make_extension({0, true, 7, 0x0100007F, 1, 2}));
  pvr::test::add_seed(seeds, own.bytes());
  pvr::utils::ByteWriter chat;
  chat.u8(2).u8(16).bytes(make_chat("GLB:Bob:ALL:hello: there"));
  pvr::test::add_seed(seeds, chat.bytes());
  pvr::utils::ByteWriter named;
  named.u8(4).u8(40).bytes(make_number_message(5, 1)).bytes(name_field("Tech", true));
  pvr::test::add_seed(seeds, named.bytes());
}
