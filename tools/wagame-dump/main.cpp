/// @file main.cpp pvr-wagame-dump: prints a `.WAgame` recording: its
/// container, its header block and every decoded message of its body.
///   pvr-wagame-dump FILE
///   pvr-wagame-dump --help
/// Exits 0 when the whole recording reads, 1 when it doesn't, 2 on a usage
/// error.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "filesystem/file_checks.h"
#include "protocol/message_codec.h"
#include "protocol/recording_header.h"
#include "protocol/wagame_container.h"

namespace {

using namespace pvr::protocol::wagame;

/// Game text shown with anything outside printable ASCII escaped.
std::string shown(pvr::utils::ByteView bytes) {
  std::string out;
  for (std::byte b : bytes) {
    const auto c = std::to_integer<unsigned char>(b);
    // The backslash is escaped as well, so that one in the text can't be taken for the start of an
    // escape: it prints as \x5c, and a line feed as \x0a.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  return out;
}

std::string shown_name(const ShortName& name) {
  // A name holds one of two alternatives, and the suffix keeps a raw one apart from an ordinary
  // one with the same bytes.
  if (const auto* raw = std::get_if<RawName>(&name)) return shown(pvr::utils::ByteView(*raw)) + " (raw)";
  return shown(pvr::utils::ByteView(std::get<pvr::utils::Bytes>(name)));
}

void print_header(const RecordingHeader& h) {
  fmt::print("header: class flag {}, class level {}, stream version {}, logic version {}, kind {}, prefix {} bytes\n",
             h.class_flag, h.class_level, h.stream_version, h.logic_version, h.header_kind, h.prefix_length);
  for (const auto& item : h.times) fmt::print("  time {} (continuation {})\n", item.time, item.continuation);
  // The set-up is a variant; the other branch reads HeaderAltSetup with std::get, which throws if
  // a third alternative is ever added and held.
  if (const auto* setup = std::get_if<HeaderSetup>(&h.setup)) {
    fmt::print("  scheme: version {}, {} option bytes, built-in {}, text \"{}\", map seed {}\n",
               setup->scheme_version, setup->scheme_options.size(),
               setup->builtin_scheme ? fmt::format("{}", *setup->builtin_scheme) : "none",
               shown(pvr::utils::ByteView(setup->scheme_text)), setup->map_seed);
    for (std::size_t i = 0; i < setup->players.size(); ++i) {
      // Empty slots are skipped but keep their number: with slots 0 and 2 filled, the lines say
      // player 0 and player 2.
      if (const auto& p = setup->players[i]) fmt::print("  player {}: code {}, \"{}\"\n", i, p->code, shown(pvr::utils::ByteView(p->name)));
    }
    fmt::print("  carry-over value {}\n", setup->carry_over.value);
  } else {
    const auto& alt = std::get<HeaderAltSetup>(h.setup);
    fmt::print("  alternative set-up: {} texts, {} keyed entries, {} tagged values\n", alt.texts.size(),
               alt.entries.size(), alt.values.size());
  }
  // The pair is optional, and its fields may be read only inside this check. The unmasked version
  // is printed beside the stored one, so both can be compared.
  if (h.game_version_pair) {
    fmt::print("  game version {} (stored {:#010x}, second value {:#010x})\n",
               unmasked_game_version(h.game_version_pair), h.game_version_pair->masked_game_version,
               h.game_version_pair->second_value);
  }
  for (std::size_t i = 0; i < h.teams.size(); ++i) {
    // As with the players, the number printed is the slot's index, not a count of the teams
    // present.
    if (const auto& t = h.teams[i]) {
      fmt::print("  team {}: \"{}\", owner {}, colour {}, {} worms\n", i, shown_name(t->team_name), t->owner, t->colour,
                 t->worms);
    }
  }
  fmt::print("  {} trailing bytes\n", h.trailing.size());
}

void print_message(const MessageView& m) {
  std::string words;
  // The byte length is rounded up to whole words, so that a partial last word is shown too: 5
  // bytes give 2 words, 8 bytes also 2, and 0 bytes none.
  for (std::size_t i = 0; i < (m.length() + 3) / 4; ++i) words += fmt::format(" {:08x}", m.word(i));
  fmt::print("{:>8}: kind {:>3}, {:>4} bytes:{}\n", m.body_offset, m.kind, m.length(), words);
}

constexpr std::string_view kUsage = "usage: pvr-wagame-dump FILE\n";

}  // namespace

int main(int argc, char** argv) {
  // argv[1] is read only when an argument is there.
  const std::string_view first = argc > 1 ? argv[1] : "";
  // Help counts only as the sole argument; with a file after it, the check below makes it a usage
  // error with exit code 2.
  if (argc == 2 && (first == "--help" || first == "-h")) {
    fmt::print("{}Prints a .WAgame recording: its container, its header block and every decoded message of its "
               "body.\n",
               kUsage);
    return 0;
  }
  // An option before or in place of the file is a usage error; a file whose
  // name begins with "-" is named as "./-name".
  if (argc != 2 || first.starts_with('-')) {
    // Usage errors go to standard error, while the help that was asked for goes to standard output
    // with exit code 0.
    fmt::print(stderr, "{}", kUsage);
    return 2;
  }
  const auto file = pvr::filesystem::read_file_capped(argv[1]);
  // One message covers both causes, since the result isn't examined further to tell them apart.
  if (!file) {
    fmt::print(stderr, "{} can't be read (or is larger than 128 MiB)\n", argv[1]);
    return 1;
  }
  // The stages depend on each other: the container yields the file version that the header reader
  // needs, and both together yield the context for decoding the body. Each failure ends the run
  // with 1.
  const auto container = read_wagame_container(*file);
  if (!container) {
    fmt::print("not a .WAgame file (WA's error {})\n", container_error_code(container.error()));
    return 1;
  }
  // Printed before the header is read, so the block sizes are known even when the next stage
  // fails.
  fmt::print("file version {}; map block {} bytes, header block {} bytes, body {} bytes\n",
             container->file_version, container->map_block.size(), container->header_block.size(),
             container->body.size());
  const auto header = read_recording_header(container->header_block, container->file_version);
  if (!header) {
    // Two numbers are given: the one header_error_code maps the error to, and the error's own
    // enumerator value.
    fmt::print("its header doesn't read (WA's error {}, code {})\n", header_error_code(header.error()),
               static_cast<int>(header.error()));
    return 1;
  }
  print_header(*header);
  // The header must have been read by now, because the context for the messages is built from it
  // and the file version.
  const MessageContext context = recording_context(container->file_version, *header);
  fmt::print("body: sender {}, logic version {}, format version {}\n", context.sender, context.logic_version,
             context.format_version);
  // The whole body is decoded before the first message is printed. A failure therefore prints no
  // messages, only the offset and the code of the error.
  const auto messages = decode_recorded_messages(container->body, context);
  if (!messages) {
    fmt::print("its commands don't decode from byte {} (code {})\n", messages.error().offset,
               static_cast<int>(messages.error().error));
    return 1;
  }
  for (const auto& m : *messages) print_message(m);
  fmt::print("{} messages\n", messages->size());
  return 0;
}
