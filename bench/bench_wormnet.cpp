/// @file bench_wormnet.cpp WormNET's text side and a whole pass: IRC line
/// cutting and parsing beside a memchr line splitter, the game-list reader
/// beside a plain tag splitter, and the client's own time for a pass of 200
/// rooms of 50 games each, fed in memory and over loopback, and for an idle
/// driver's tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

#include <chrono>
#include <ctime>
#include <thread>

#include "ratio.h"
#include "support/scripted_irc.h"
#include "support/wormnet_directory.h"
#include "wormnet/http.h"
#include "wormnet/irc_lines.h"
#include "wormnet/wormnet_client.h"

namespace {

using namespace pvr::wormnet;

/// About 10 MB of room list lines.
std::string list_stream() {
  std::string text;
  for (int i = 0; text.size() < 10'000'000; ++i) {
    text += ":irc.test.invalid 322 Worm #Room" + std::to_string(i) + " 17 :05 A room with a topic of some length\r\n";
  }
  return text;
}

/// The lines of the stream fed in pieces, each parsed and read as a room.
std::size_t cut_and_parse(std::string_view stream, std::size_t piece) {
  IrcLineBuffer buffer;
  std::size_t rooms = 0;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    buffer.append(stream.substr(at, piece));
    while (const auto line = next_irc_line(buffer)) {
      if (const auto message = parse_irc_message(*line)) rooms += parse_list_reply(*message).has_value() ? 1 : 0;
    }
  }
  return rooms;
}

/// The reference: the same bytes split at line feeds with memchr, each line
/// copied as the buffer gives it, and parsed and read as a room.
std::size_t reference_lines(std::string_view stream) {
  std::size_t rooms = 0;
  const char* at = stream.data();
  const char* end = at + stream.size();
  while (at < end) {
    const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (feed == nullptr) break;
    std::string line(at, static_cast<std::size_t>(feed - at) - (feed > at && feed[-1] == '\r' ? 1 : 0));
    if (const auto message = parse_irc_message(line)) rooms += parse_list_reply(*message).has_value() ? 1 : 0;
    at = feed + 1;
  }
  return rooms;
}

void IrcLinesInPieces(benchmark::State& state) {
  const std::string stream = list_stream();
  for (auto _ : state) {
    const auto chunked = pvr::bench::interleaved_ratio([&] { benchmark::DoNotOptimize(cut_and_parse(stream, 4096)); },
                                                       [&] { benchmark::DoNotOptimize(reference_lines(stream)); }, 5, 1);
    pvr::bench::report(state, "chunked_vs_memchr", chunked);
    const auto bytewise = pvr::bench::interleaved_ratio([&] { benchmark::DoNotOptimize(cut_and_parse(stream, 1)); },
                                                        [&] { benchmark::DoNotOptimize(cut_and_parse(stream, 4096)); }, 3, 1);
    pvr::bench::report(state, "bytewise_vs_chunked", bytewise);
  }
}
BENCHMARK(IrcLinesInPieces)->Iterations(1)->Unit(benchmark::kMillisecond);

std::string game_list_body() {
  std::string body = "<GAMELISTSTART>\r\n";
  for (int i = 1; i <= 10000; ++i) {
    body += "<GAME Game\xA0number\xA0" + std::to_string(i) + " Hostnick 10.0.0." + std::to_string(i % 250) +
            ":17011 0 1 0 " + std::to_string(i) + " 1686590293><BR>\r\n";
  }
  body.resize(1048576, ' ');
  return body + "<GAMELISTEND>";
}

/// The reference: the tags' texts cut out one by one.
std::size_t reference_tags(std::string_view body) {
  std::size_t bytes = 0;
  std::size_t at = 0;
  while ((at = body.find('<', at)) != std::string_view::npos) {
    const std::size_t end = body.find('>', at);
    if (end == std::string_view::npos) break;
    std::string tag(body.substr(at + 1, end - at - 1));
    bytes += tag.size();
    at = end + 1;
  }
  return bytes;
}

void GameListReading(benchmark::State& state) {
  const std::string body = game_list_body();
  for (auto _ : state) {
    const auto ratio = pvr::bench::interleaved_ratio([&] { benchmark::DoNotOptimize(read_game_list(body)); },
                                                     [&] { benchmark::DoNotOptimize(reference_tags(body)); });
    pvr::bench::report(state, "read_game_list_vs_tags", ratio);
  }
}
BENCHMARK(GameListReading)->Iterations(1)->Unit(benchmark::kMillisecond);

/// A pass of 200 rooms of 50 games each, every reply handed over in memory.
void WholePassInMemory(benchmark::State& state) {
  std::string list = ":s 001 Worm :hi\r\n";
  for (int i = 0; i < 200; ++i) list += ":s 322 Worm #Room" + std::to_string(i) + " 3 :05 Topic\r\n";
  list += ":s 323 Worm :end\r\n";
  std::string reply = "HTTP/1.0 200 OK\r\n\r\n";
  for (int i = 1; i <= 50; ++i) reply += "<GAME G\xA0" + std::to_string(i) + " H 10.0.0.1 0 1 0 " + std::to_string(i) + " 0><BR>\r\n";
  for (auto _ : state) {
    WormnetClient client(WormnetSettings{"127.0.0.1", 80, "Worm", {}});
    client.start(0);
    client.on_http_reply("HTTP/1.0 200 OK\r\n\r\n<CONNECT 127.0.0.1:7000>", 0);
    client.on_irc_connected();
    client.on_irc_bytes(list, 0);
    while (client.state() == ClientState::game_lists) {
      client.on_http_reply(reply, 0);
      benchmark::DoNotOptimize(client.take_actions());
    }
    if (client.reason() != PassReason::read) state.SkipWithError("the pass failed");
  }
}
BENCHMARK(WholePassInMemory)->Unit(benchmark::kMillisecond);

double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

/// The same pass over loopback against the scripted IRC server and the
/// stand-in directory, which run on threads of their own: the processor time
/// of this thread is the client's and its driver's alone.
void WholePassOnLoopback(benchmark::State& state) {
  std::vector<pvr::test::ScriptedRoom> rooms;
  pvr::test::WormnetDirectory directory;
  for (int i = 0; i < 200; ++i) {
    rooms.push_back({"#Room" + std::to_string(i), 3, "05 Topic"});
    for (int g = 1; g <= 50; ++g) {
      directory.add_game("Room" + std::to_string(i), pvr::test::DirectoryGame{"Game " + std::to_string(g), "Host",
                                                                            "10.0.0.1", 0, 1, 0, g, 0});
    }
  }
  pvr::test::ScriptedIrc irc(rooms);
  directory.set_irc("127.0.0.1", irc.port(), "pw");
  for (auto _ : state) {
    WormnetDriver driver(WormnetSettings{"127.0.0.1", directory.port(), "Worm", {}});
    const double start = thread_ms();
    std::int64_t now = 0;
    driver.refresh(now);
    while (!driver.take_finished()) {
      driver.tick(++now);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.counters["pass_cpu_ms"] = thread_ms() - start;
    if (driver.client().reason() != PassReason::read) state.SkipWithError("the pass failed");
  }
}
BENCHMARK(WholePassOnLoopback)->Iterations(3)->Unit(benchmark::kMillisecond);

void IdleDriverTick(benchmark::State& state) {
  WormnetDriver driver(WormnetSettings{"127.0.0.1", 80, "Worm", {}});
  for (auto _ : state) driver.tick(0);
}
BENCHMARK(IdleDriverTick);

}  // namespace
