/// @file names.cpp The audio's fixed name tables.
#include "audio/names.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace pvr::audio {

namespace {

// The effects in load order: the loading tick first, so that it can sound
// while the rest load, then Morse and the coughs; the others by number.
constexpr std::array<EffectRow, kEffectCount> kEffects = {{
    {121, "LoadingTick"}, {1, "Morse"}, {14, "Cough1"}, {15, "Cough2"}, {2, "CrowdPart1"}, {3, "CrowdPart2"},
    {4, "NukePart1"}, {5, "NukePart2"}, {6, "FrenchAnthem"}, {7, "IndianAnthem"}, {8, "Twang1"},
    {9, "Twang2"}, {10, "Twang3"}, {11, "Twang4"}, {12, "Twang5"}, {13, "Twang6"}, {16, "Cough3"},
    {17, "Cough4"}, {18, "Cough5"}, {19, "Cough6"}, {20, "DonorCardAppears"}, {21, "DonorCardCollect"},
    {22, "FlameThrowerAttack"}, {23, "FlameThrowerLoop"}, {24, "Freeze"}, {25, "UnFreeze"},
    {26, "JetPackStart"}, {27, "JetPackFinish"}, {28, "LongbowImpact"}, {29, "LongbowRelease"},
    {30, "NukeFlash"}, {31, "ScalesOfJustice"}, {32, "UnderWaterLoop"}, {33, "VikingAxeImpact"},
    {34, "VikingAxeRelease"}, {35, "WormLanding"}, {36, "JetPackLoop1"}, {37, "JetPackLoop2"},
    {38, "MoleBombDiggingLoop"}, {39, "MoleBombWalkLoop"}, {40, "MoleBombSqueak"}, {41, "SkunkGasLoop"},
    {42, "SkunkWalkLoop"}, {43, "SkunkSqueak"}, {44, "Armageddon"}, {45, "StartRound"}, {46, "CameraPan"},
    {47, "Walk-Compress"}, {48, "Walk-Expand"}, {49, "CowMoo"}, {50, "SheepBaa"}, {51, "PigeonCoo"},
    {52, "AirStrike"}, {53, "BlowTorch"}, {54, "WormPop"}, {55, "Sizzle"}, {56, "SnotPlop"}, {57, "Splash"},
    {58, "Splish"}, {59, "Petrol"}, {60, "WormBurned"}, {61, "SalvationArmy"}, {62, "MagicBullet"},
    {63, "WormSpring"}, {64, "VaseSmash"}, {65, "OldWoman"}, {66, "Fuse"}, {67, "Teleport"},
    {68, "Communicator"}, {69, "Explosion1"}, {70, "Explosion2"}, {71, "Explosion3"}, {72, "ThrowPowerup"},
    {73, "ThrowRelease"}, {74, "RocketPowerup"}, {75, "RocketRelease"}, {76, "SuperSheepRelease"},
    {77, "SuperSheepWhoosh"}, {78, "UziFire"}, {79, "MinigunFire"}, {80, "ShotgunFire"},
    {81, "ShotgunReload"}, {82, "HandgunFire"}, {83, "Ricochet"}, {84, "Drill"}, {85, "DrillImpact"},
    {86, "NinjaRopeFire"}, {87, "NinjaRopeImpact"}, {88, "MineArm"}, {89, "MineTick"}, {90, "MineDud"},
    {91, "WeaponHoming"}, {92, "PauseTick"}, {93, "TimerTick"}, {94, "SuddenDeath"}, {95, "KamikazeRelease"},
    {96, "BaseballBatRelease"}, {97, "BaseballBatImpact"}, {98, "BaseballBatJingle"},
    {99, "DragonBallRelease"}, {100, "DragonBallImpact"}, {101, "FirePunchImpact"}, {102, "HolyDonkey"},
    {103, "HolyDonkeyImpact"}, {104, "HolyGrenade"}, {105, "HolyGrenadeImpact"}, {106, "FrozenWormImpact"},
    {107, "MineImpact"}, {108, "WormImpact"}, {109, "CrossImpact"}, {110, "CrateImpact"},
    {111, "BananaImpact"}, {112, "GirderImpact"}, {113, "GrenadeImpact"}, {114, "OilDrumImpact"},
    {115, "CratePop"}, {116, "KeyClick"}, {117, "KeyErase"}, {118, "WormSelect"}, {119, "CursorSelect"},
    {120, "WarningBeep"}, {122, "TeamDrop"}, {123, "TeamBounce"}, {124, "Collect"}, {125, "ThrowPowerdown"},
    {126, "RocketPowerdown"},
}};

// Numbers repeat where a line has several spellings: 33 has three rows, 35 has two. The rows are
// not sorted either (38 to 40 follow 43), and 21 and 54 have none, so a row's place says nothing
// about its number. The array size is written out by hand: a row added without raising it does not
// compile.
constexpr std::array<SpeechRow, 61> kSpeech = {{
    {1, "Amazing"}, {2, "Boring"}, {3, "Brilliant"}, {4, "Bummer"}, {5, "Bungee"}, {6, "ByeBye"},
    {7, "Collect"}, {8, "ComeOnThen"}, {9, "Coward"}, {10, "DragonPunch"}, {11, "Drop"}, {12, "Excellent"},
    {13, "Fatality"}, {14, "Fire"}, {15, "FireBall"}, {16, "FirstBlood"}, {17, "Flawless"}, {18, "GoAway"},
    {19, "Grenade"}, {20, "Hello"}, {22, "Hurry"}, {23, "IllGetYou"}, {24, "Incoming"}, {25, "Jump1"},
    {26, "Jump2"}, {27, "JustYouWait"}, {28, "Kamikaze"}, {29, "Laugh"}, {30, "LeaveMeAlone"}, {31, "Missed"},
    {32, "Nooo"}, {33, "OhDear"}, {33, "Oh Dear"}, {33, "OhDeer"}, {34, "OiNutter"}, {35, "ooff1"},
    {35, "oof1"}, {36, "ooff2"}, {36, "oof2"}, {37, "ooff3"}, {37, "oof3"}, {41, "Oops"}, {42, "Orders"},
    {43, "Ouch"}, {38, "ow1"}, {39, "ow2"}, {40, "ow3"}, {44, "Perfect"}, {45, "Revenge"}, {46, "RunAway"},
    {47, "Stupid"}, {48, "TakeCover"}, {48, "TakeOver"}, {49, "Traitor"}, {50, "Uh-Oh"}, {50, "UhOh"},
    {51, "Victory"}, {52, "WatchThis"}, {53, "WhatThe"}, {55, "YesSir"}, {56, "YoullRegretThat"},
}};

// Each entry already holds its folder and extension, unlike the effect names, which effect_path
// completes.
constexpr std::array<std::string_view, 28> kFrontend = {
    "fesfx\\borderoff.wav",
    "fesfx\\borderon.wav",
    "fesfx\\changegraphicsstyle.wav",
    "fesfx\\changetoeditmode.wav",
    "fesfx\\changetopreviewmode.wav",
    "fesfx\\changewatertype.wav",
    "fesfx\\clearandgeneratethumbnail.wav",
    "fesfx\\decreaseiconnumber.wav",
    "fesfx\\doinvert.wav",
    "fesfx\\editwaterlevel.wav",
    "fesfx\\emptyfill.wav",
    "fesfx\\importselect.wav",
    "fesfx\\increaseiconnumber.wav",
    "fesfx\\KEYCLICK.wav",
    "fesfx\\KEYERASE.wav",
    "fesfx\\makeholes.wav",
    "fesfx\\maketunnels.wav",
    "fesfx\\newthumbnailappear.wav",
    "fesfx\\previewcomplete.wav",
    "fesfx\\solidfill.wav",
    "fesfx\\trashlandscape.wav",
    "fesfx\\TurnFillOn.wav",
    "fesfx\\undo.wav",
    "fesfx\\softclick.wav",
    "fesfx\\menu-loop.wav",
    "fesfx\\negative-soft.wav",
    "fesfx\\positive.wav",
    "fesfx\\cantclickhere.wav",
};

// Flags 1..49.
constexpr std::array<std::string_view, 49> kFanfares = {
    "UK", "Argentina", "Australia", "Austria", "Belgium", "Brazil", "Canada", "Croatia", "Simple", "Cyprus",
    "Simple", "Denmark", "Finland", "France", "Simple", "Germany", "Greece", "Simple", "Hungary", "Iceland",
    "India", "Simple", "Psycho Laugh", "Psycho Laugh", "Ireland", "Israel", "Italy", "Japan", "Leichtenstein",
    "Luxembourg", "Simple", "Malta", "Mexico", "Morocco", "Netherlands", "New Zealand", "Norway", "Poland",
    "Portugal", "Simple", "Romania", "Russia", "Singapore", "South Africa", "Spain", "Sweden", "Switzerland",
    "Turkey", "USA",
};

// The flag is stored in the row because the table has gaps; kFanfares has none and goes by place
// instead.
struct FlagBank {
  std::int32_t flag;
  std::string_view bank;
};
// A flag without a row gets the English bank, as 1 and 7 do. The table is independent of
// kFanfares: flag 15 has the "Simple" fanfare but a Russian bank, so a change to one table does
// not carry into the other.
constexpr std::array<FlagBank, 30> kFlagBanks = {{
    {2, "Hispanic"}, {3, "Australian"}, {4, "German"}, {5, "French"}, {6, "Portuguese"}, {12, "Danish-Pyrus"},
    {13, "Finnish"}, {14, "French"}, {15, "Russian"}, {16, "German"}, {17, "Greek"}, {19, "Hungarian"},
    {23, "American"}, {24, "American"}, {25, "Irish"}, {27, "Italian"}, {29, "German"}, {30, "German"},
    {33, "Spanish"}, {35, "Dutch"}, {37, "Norwegian"}, {38, "Polish"}, {39, "Portuguese"}, {40, "Spanish"},
    {42, "Russian"}, {44, "Africaan"}, {45, "Spanish"}, {46, "Swedish"}, {47, "German"}, {49, "American"},
}};

}  // namespace

// The rows come in load order, not by number: 121 is first, so a row's index cannot stand in for
// its effect number.
std::span<const EffectRow> effect_rows() { return kEffects; }

// Scans the whole table, since load order rules out indexing by number. The view returned points
// at a string literal and stays valid for the whole run; a number with no row, such as 127, gives
// nullopt.
std::optional<std::string_view> effect_name(std::uint16_t number) {
  const auto it = std::find_if(kEffects.begin(), kEffects.end(), [number](const EffectRow& row) { return row.number == number; });
  if (it == kEffects.end()) return std::nullopt;
  return it->name;
}

// Number 121 gives kEffectsFolder, a backslash and "LoadingTick.wav". An unknown number gives
// nullopt instead of a path with an empty name.
std::optional<std::string> effect_path(std::uint16_t number) {
  const auto name = effect_name(number);
  if (!name) return std::nullopt;
  return fmt::format("{}\\{}.wav", kEffectsFolder, *name);
}

// A caller meets the same number more than once, one row for each spelling, and has to decide what
// a second match means.
std::span<const SpeechRow> speech_rows() { return kSpeech; }

std::span<const std::string_view> frontend_files() { return kFrontend; }

std::string_view fanfare_of_flag(std::int32_t flag) {
  // The test comes before the cast to an unsigned index, where flag 0 would turn into a huge one.
  // Flag 49 reads index 48, "USA"; 50 gets "Simple", the name some flags inside the range hold
  // too.
  if (flag < 1 || flag > static_cast<std::int32_t>(kFanfares.size())) return "Simple";
  return kFanfares[static_cast<std::size_t>(flag - 1)];
}

std::string_view speech_bank_of_flag(std::int32_t flag) {
  // No range test is needed: 0, negative and too large flags match no row and fall to English like
  // the gaps.
  const auto it = std::find_if(kFlagBanks.begin(), kFlagBanks.end(), [flag](const FlagBank& row) { return row.flag == flag; });
  return it == kFlagBanks.end() ? std::string_view("English") : it->bank;
}

// Every flag gives a path, with flag 0 giving "user\Fanfare\Simple.wav"; whether the file exists
// is not checked here.
std::string fanfare_path(std::int32_t flag) { return fmt::format("user\\Fanfare\\{}.wav", fanfare_of_flag(flag)); }

// Turns a file listing into the names speech_sample_path picks from. The listing's order is kept,
// and since n selects by place, a different order selects different samples.
std::vector<std::string> sample_names(std::span<const ListedFile> files) {
  std::vector<std::string> names;
  for (const ListedFile& file : files) {
    // The limit counts names kept, not files seen, so skipped files take up no room.
    if (names.size() == kMaxSampleNames) break;
    if (file.size == 0) continue;
    // Only the last dot counts: "a.b.wav" becomes "a.b", and a name without a dot stays whole. The
    // extension itself is not looked at, while speech_sample_path puts ".wav" back on whatever it
    // was. Two files that differ only in extension give the same name twice.
    const auto dot = file.name.rfind('.');
    names.push_back(dot == std::string::npos ? file.name : file.name.substr(0, dot));
  }
  return names;
}

std::string speech_sample_path(std::string_view bank, std::span<const std::string> names, std::uint32_t n) {
  // Also keeps the remainder below from dividing by 0; the caller gets an empty string as the sign
  // that there is no sample.
  if (names.empty()) return {};
  // Any n is valid because it wraps: with 3 names, n = 7 picks names[1].
  return fmt::format("user\\speech\\{}\\{}.wav", bank, names[n % names.size()]);
}

}  // namespace pvr::audio
