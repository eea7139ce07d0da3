/// @file option_tables.cpp The option tables, the strength and version
/// tables, and the steps of apply_scheme in their order.
#include "sim/setup/option_tables.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assets/schemes/version_codes.h"
#include "utils/bytes.h"

namespace pvr::sim::setup {

namespace {

using pvr::assets::SchemeBlock;

// The value is fixed by the row, so the scheme byte and strength row stay 0 and are not read. For
// instance, K(16, 2, 500) puts 500 into two bytes at area byte 16.
constexpr OptionRow K(std::uint16_t area, std::uint8_t width, std::int32_t value) {
  return {area, width, RowKind::constant, 0, 0, value};
}
// Copies scheme byte n unsigned and unscaled, so the row's value stays 0.
constexpr OptionRow B(std::uint16_t area, std::uint8_t width, std::uint16_t n) {
  return {area, width, RowKind::byte, n, 0, 0};
}
// Stores 20 times scheme byte n, read unsigned: a byte of 5 gives 100.
constexpr OptionRow T(std::uint16_t area, std::uint8_t width, std::uint16_t n) {
  return {area, width, RowKind::twenty, n, 0, 0};
}
// Stores `value` scaled by a percentage. Scheme byte n, read signed, is the index into row k of
// the strength table. P(4, 1, 50, 0, 37) with byte 37 at 3 gives 50 x 110 / 100 = 55.
constexpr OptionRow P(std::uint16_t area, std::uint8_t width, std::int32_t value, std::uint8_t k, std::uint16_t n) {
  return {area, width, RowKind::strength, n, k, value};
}

// Area byte = rule, in each table's order.
constexpr std::array<OptionRow, 47> kTable0{{
    K(1, 1, 1), K(2, 1, 1), T(0, 1, 39), B(3, 1, 1), P(4, 1, 50, 0, 37), P(5, 1, 100, 0, 37), K(6, 1, 0),
    K(7, 1, 100), T(8, 1, 43), K(9, 1, 1), K(10, 1, 0), B(11, 1, 1), P(12, 1, 50, 0, 41),
    P(13, 1, 100, 0, 41), P(14, 1, 5, 0, 41), K(16, 2, 500), K(18, 2, 3500), T(20, 1, 47), K(21, 1, 1),
    K(22, 1, 1), B(23, 1, 1), P(24, 1, 15, 0, 45), K(25, 1, 0), K(26, 1, 0), K(27, 1, 0), P(28, 1, 5, 1, 45),
    P(30, 2, 20, 0, 45), P(32, 1, 40, 0, 45), P(33, 1, 15, 0, 45), T(34, 1, 167), K(35, 1, 1), K(36, 1, 0),
    B(37, 1, 1), P(38, 1, 75, 0, 165), P(39, 1, 100, 0, 165), P(40, 1, 25, 0, 165), K(42, 2, 505),
    K(44, 2, 4540), T(46, 1, 51), K(47, 1, 3), K(48, 1, 1), B(49, 1, 1), P(50, 1, 50, 0, 49),
    P(51, 1, 100, 0, 49), P(52, 1, 10, 0, 49), K(54, 1, 0), K(53, 1, 0),
}};
// Rewrites area bytes 50 to 52, which table 0 derived from scheme byte 49. It therefore has to run
// after table 0, and does so when scheme byte 30 is set.
constexpr std::array<OptionRow, 3> kTable1{{
    K(50, 1, 80), K(51, 1, 150), K(52, 1, 30),
}};
constexpr std::array<OptionRow, 4> kTable2{{
    T(56, 1, 55), K(57, 1, 3), K(58, 1, 1), B(59, 1, 1),
}};
constexpr std::array<OptionRow, 4> kTable3{{
    K(64, 1, 0), P(66, 1, 5, 1, 53), P(68, 2, 30, 0, 53), P(70, 1, 45, 0, 53),
}};
constexpr std::array<OptionRow, 1> kTable4{{
    K(63, 1, 0),
}};
// Fixed values for areas that run_tables and table 3 have just filled from scheme byte 53. Running
// it before them would lose these values.
constexpr std::array<OptionRow, 8> kTable5{{
    K(60, 1, 50), K(61, 1, 150), K(62, 1, 30), K(64, 1, 0), K(66, 1, 8), K(68, 2, 50), K(70, 1, 30),
    K(71, 1, 50),
}};
constexpr std::array<OptionRow, 13> kTable6{{
    K(73, 1, 1), K(74, 1, 0), T(72, 1, 67), B(75, 1, 1), P(76, 1, 75, 0, 65), P(77, 1, 100, 0, 65),
    P(78, 1, 50, 0, 65), K(80, 1, 0), P(82, 1, 5, 1, 65), P(84, 2, 45, 0, 65), P(86, 1, 25, 0, 65),
    P(87, 1, 75, 0, 65), K(79, 1, 0),
}};
// Replaces seven of the areas that table 6 wrote from scheme byte 65, when scheme byte 32 is set.
// The other areas of table 6 keep their values.
constexpr std::array<OptionRow, 7> kTable7{{
    K(76, 1, 100), K(77, 1, 200), K(78, 1, 50), K(82, 1, 8), K(84, 2, 70), K(86, 1, 10), K(87, 1, 100),
}};
constexpr std::array<OptionRow, 14> kTable8{{
    K(88, 4, 0), K(92, 4, 0), K(96, 4, 0), K(100, 4, 0), K(104, 2, 0), T(106, 1, 75), K(107, 1, 1),
    K(108, 1, 1), B(109, 1, 1), P(110, 1, 25, 0, 73), P(111, 1, 100, 0, 73), P(112, 1, 5, 0, 73),
    K(113, 1, 1), K(114, 1, 0),
}};
// Replaces area bytes 110 to 114 of table 8 when scheme byte 31 is set. Byte 114 is 0 in both
// tables.
constexpr std::array<OptionRow, 5> kTable9{{
    K(110, 1, 40), K(111, 1, 150), K(112, 1, 15), K(113, 1, 2), K(114, 1, 0),
}};
constexpr std::array<OptionRow, 133> kTable10{{
    K(116, 1, 1), K(117, 1, 1), T(115, 1, 71), B(118, 1, 1), P(119, 1, 5, 0, 69), P(120, 1, 50, 0, 69),
    P(121, 1, 5, 0, 69), K(122, 1, 6), P(123, 1, 10, 0, 69), T(124, 1, 79), K(125, 1, 1), K(126, 1, 1),
    B(127, 1, 1), P(128, 1, 5, 0, 77), P(129, 1, 100, 0, 77), P(130, 1, 5, 0, 77), K(131, 1, 10),
    P(132, 1, 15, 0, 77), T(133, 1, 83), K(134, 1, 1), K(135, 1, 0), B(136, 1, 1), P(137, 1, 5, 0, 81),
    P(138, 1, 100, 0, 81), P(139, 1, 20, 0, 81), K(140, 1, 20), P(141, 1, 25, 0, 81), T(142, 1, 103),
    K(143, 1, 1), K(144, 1, 1), B(145, 1, 1), P(146, 1, 75, 0, 101), P(147, 1, 30, 0, 101),
    P(148, 1, 30, 0, 101), K(149, 1, 100), T(150, 1, 107), K(151, 1, 1), K(152, 1, 0), B(153, 1, 1),
    P(154, 1, 75, 0, 105), P(155, 1, 60, 0, 105), P(156, 1, 30, 0, 105), K(158, 2, 700), T(160, 1, 111),
    K(161, 1, 1), K(162, 1, 0), B(163, 1, 1), P(164, 1, 100, 0, 109), P(165, 1, 30, 0, 109),
    P(166, 1, 30, 0, 109), K(168, 2, 500), K(170, 1, 30), T(172, 1, 115), K(173, 1, 1), K(174, 1, 0),
    B(175, 1, 1), P(176, 1, 30, 0, 113), P(177, 1, 45, 0, 113), K(178, 1, 0), T(179, 1, 151), K(180, 1, 1),
    K(181, 1, 0), K(182, 1, 5), P(183, 1, 75, 0, 149), P(184, 1, 100, 0, 149), P(185, 1, 50, 0, 149),
    K(186, 1, 5), T(187, 1, 99), K(188, 1, 1), K(189, 1, 0), K(190, 1, 5), P(191, 1, 50, 0, 97),
    P(192, 1, 100, 0, 97), P(193, 1, 50, 0, 97), K(194, 1, 4), T(195, 1, 155), K(196, 1, 1), K(197, 1, 0),
    B(198, 1, 1), P(199, 1, 75, 0, 153), P(200, 1, 100, 0, 153), P(201, 1, 50, 0, 153), K(202, 1, 20),
    T(203, 1, 187), K(204, 1, 1), K(205, 1, 1), B(206, 1, 1), P(207, 1, 75, 0, 185), P(208, 1, 100, 0, 185),
    P(209, 1, 50, 0, 185), K(210, 1, 20), T(211, 1, 91), K(212, 1, 1), K(213, 1, 0), B(214, 1, 1),
    P(215, 1, 30, 0, 89), P(216, 1, 115, 0, 89), P(217, 1, 50, 0, 89), P(218, 1, 5, 1, 89), K(220, 4, 0),
    K(224, 4, 0), K(228, 4, 0), T(232, 1, 95), K(233, 1, 1), K(234, 1, 0), B(235, 1, 1), P(236, 1, 15, 0, 93),
    P(237, 1, 40, 0, 93), K(238, 1, 0), P(239, 1, 5, 1, 93), P(240, 1, 60, 0, 93), K(241, 1, 125),
    K(242, 1, 150), T(244, 1, 123), K(245, 1, 3), K(246, 1, 1), B(247, 1, 1), P(248, 1, 30, 0, 121),
    P(249, 1, 15, 0, 121), P(250, 1, 15, 0, 121), K(252, 2, 5000), T(254, 1, 127), K(255, 1, 1), K(256, 1, 1),
    K(257, 1, 255), P(258, 1, 30, 0, 125), P(259, 1, 60, 0, 125), P(260, 1, 15, 0, 125), K(262, 2, 5000),
    T(264, 1, 131), K(265, 1, 3), K(266, 1, 0), B(267, 1, 1),
}};
constexpr std::array<OptionRow, 10> kTable11{{
    T(268, 1, 159), K(269, 1, 1), K(270, 1, 0), B(271, 1, 1), P(272, 1, 125, 0, 157), P(273, 1, 30, 0, 157),
    T(274, 1, 135), K(275, 1, 3), K(276, 1, 1), K(277, 1, 0),
}};
constexpr std::array<OptionRow, 17> kTable12{{
    T(281, 1, 143), K(282, 1, 1), K(283, 1, 0), K(284, 1, 0), T(285, 1, 139), K(286, 1, 1), K(287, 1, 0),
    K(288, 1, 0), K(289, 1, 100), T(290, 1, 147), K(291, 1, 1), K(292, 1, 0), K(293, 1, 255), T(294, 1, 175),
    K(295, 1, 1), K(296, 1, 0), B(297, 1, 1),
}};
constexpr std::array<OptionRow, 43> kTable13{{
    P(299, 1, 125, 0, 173), P(300, 1, 75, 0, 173), K(302, 1, 0), K(301, 1, 3), T(303, 1, 63), K(304, 1, 2),
    K(305, 1, 1), B(306, 1, 1), P(307, 1, 15, 0, 61), P(308, 1, 75, 0, 61), K(309, 1, 0),
    P(310, 1, 40, 0, 61), P(311, 1, 80, 0, 61), P(312, 1, 100, 0, 61), T(313, 1, 171), K(314, 1, 3),
    K(315, 1, 0), B(316, 1, 1), P(317, 1, 75, 0, 169), P(318, 1, 100, 0, 169), P(319, 1, 50, 0, 169),
    T(320, 1, 179), K(321, 1, 1), K(322, 1, 0), B(323, 1, 1), P(324, 1, 75, 0, 177), P(325, 1, 100, 0, 177),
    P(326, 1, 50, 0, 177), K(327, 1, 5), T(365, 1, 59), K(366, 1, 1), K(367, 1, 0), B(368, 1, 1),
    P(369, 1, 30, 0, 57), P(370, 1, 100, 0, 57), K(371, 1, 0), K(372, 1, 10), P(373, 1, 5, 2, 57),
    T(374, 1, 87), K(375, 1, 1), K(376, 1, 1), B(377, 1, 1), P(378, 1, 15, 2, 85),
}};
// Overrides the last row of table 13, which scales 15 by strength row 2, when scheme byte 33 is
// set.
constexpr std::array<OptionRow, 1> kTable14{{
    K(378, 1, 50),
}};
// After areas 379 to 407 this goes back to 328 to 355, groups of four bytes. shot_preset may later
// replace the first byte of each of those groups.
constexpr std::array<OptionRow, 56> kTable15{{
    T(379, 1, 119), K(380, 1, 1), K(381, 1, 1), B(382, 1, 1), P(383, 1, 50, 3, 117), T(384, 1, 163),
    K(385, 1, 1), K(386, 1, 1), K(387, 1, 0), P(388, 1, 56, 0, 161), T(389, 1, 183), K(390, 1, 1),
    K(391, 1, 0), B(392, 1, 1), P(393, 1, 75, 0, 181), P(394, 1, 100, 0, 181), K(395, 1, 0), K(396, 1, 20),
    T(397, 1, 191), K(398, 1, 1), K(399, 1, 1), K(400, 1, 0), P(401, 1, 30, 0, 189), P(402, 2, 100, 0, 189),
    K(404, 1, 10), K(405, 1, 1), K(406, 1, 0), K(407, 1, 0), K(328, 1, 20), K(329, 1, 1), K(330, 1, 0),
    K(331, 1, 0), K(332, 1, 10), K(333, 1, 1), K(334, 1, 0), K(335, 1, 0), K(336, 1, 15), K(337, 1, 1),
    K(338, 1, 0), K(339, 1, 0), K(340, 1, 5), K(341, 1, 1), K(342, 1, 0), K(343, 1, 0), K(344, 1, 10),
    K(345, 1, 1), K(346, 1, 0), K(347, 1, 0), K(348, 1, 15), K(349, 1, 1), K(350, 1, 0), K(351, 1, 0),
    K(352, 1, 10), K(353, 1, 1), K(354, 1, 0), K(355, 1, 0),
}};
constexpr std::array<OptionRow, 8> kTable16{{
    K(357, 1, 15), K(358, 1, 1), K(359, 1, 0), K(360, 1, 0), K(361, 1, 5), K(362, 1, 1), K(363, 1, 0),
    K(364, 1, 0),
}};

// The position here is the number that SchemePass::table and option_table take, so reordering this
// list changes which tables the conditions in run_tables pick.
constexpr std::array<std::span<const OptionRow>, kOptionTableCount> kTables{
    kTable0, kTable1, kTable2,  kTable3,  kTable4,  kTable5,  kTable6,  kTable7, kTable8,
    kTable9, kTable10, kTable11, kTable12, kTable13, kTable14, kTable15, kTable16,
};

// Percentages in four rows of five, read at index + 5 x row. Rows 0 and 1 hold the same numbers.
// An index above 4 runs on into the next row: index 7 in row 0 reads entry 7, which is 100.
constexpr std::array<std::uint8_t, 20> kStrength{80, 90, 100, 110, 120, 80, 90, 100, 110, 120,
                                                 50, 70, 100, 150, 200, 50, 70, 100, 130, 150};
/// The form logic version 29 reads: three rows of five.
constexpr std::array<std::uint8_t, 15> kStrength29{80, 90, 100, 110, 120, 50, 70, 100, 150, 200, 50, 70, 100, 130, 150};

// Starts from zeros, so a logic version that is not filled in below keeps code 0, for which
// version_code_changes does nothing.
constexpr std::array<std::uint8_t, 501> make_version_codes() {
  std::array<std::uint8_t, 501> codes{};
  constexpr std::pair<int, std::uint8_t> single[] = {
      {11, 2},   {12, 3},   {13, 1},   {15, 4},   {19, 1},   {25, 19},  {27, 19},  {36, 5},   {39, 10},
      {40, 11},  {46, 12},  {63, 5},   {64, 19},  {65, 12},  {69, 13},  {73, 5},   {74, 19},  {75, 14},
      {86, 6},   {87, 19},  {88, 15},  {91, 1},   {96, 6},   {97, 19},  {98, 15},  {99, 20},  {102, 6},
      {103, 19}, {104, 15}, {105, 21}, {108, 7},  {109, 19}, {110, 16}, {111, 21}, {112, 22}, {115, 7},
      {116, 19}, {117, 16}, {118, 21}, {119, 22}, {122, 7},  {123, 19}, {124, 16}, {125, 21}, {126, 22},
      {138, 8},  {139, 19}, {140, 17}, {141, 21}, {142, 22}, {145, 8},  {146, 19}, {147, 17}, {148, 21},
      {149, 22}, {154, 8},  {155, 19}, {156, 17}, {157, 21}, {158, 22}, {162, 8},  {163, 19}, {164, 17},
      {165, 21}, {166, 22}};
  for (const auto& [lv, code] : single) codes[static_cast<std::size_t>(lv)] = code;
  // Fills five versions in a row from `base`. The second, fourth and fifth codes are the same for
  // each run; the first and third vary.
  const auto five = [&codes](int base, std::uint8_t first, std::uint8_t third) {
    const std::uint8_t run[] = {first, 19, third, 21, 22};
    for (int k = 0; k < 5; ++k) codes[static_cast<std::size_t>(base + k)] = run[k];
  };
  // The runs start seven apart but fill five, so two versions between runs keep code 0. From base
  // 183, versions 183 to 187 get 8, 19, 17, 21 and 22, while 188 and 189 stay 0.
  for (int base = 183; base <= 225; base += 7) five(base, 8, 17);
  // Continues the same step of seven from 225. The last run starts at 477 and ends at 481, inside
  // the 501 entries.
  for (int base = 232; base <= 477; base += 7) five(base, 9, 18);
  return codes;
}
// Built at compile time, so an index outside the array in the builder would stop the compilation.
constexpr std::array<std::uint8_t, 501> kVersionCodes = make_version_codes();

// Stamps of the rules-extension builds (Unix times).
constexpr std::array<std::uint32_t, 8> kStampsA{0x4CD67227, 0x4CDC1901, 0x4CDC4A6B, 0x4CDC5C87,
                                                0x4CDC9407, 0x4CDDB6A8, 0x4CE0604A, 0x4CE1EB37};
// set_logic_version adds the number of these entries reached to 12, giving builds 12 to 24. Adding
// an entry shifts the build numbers of later stamps.
constexpr std::array<std::uint32_t, 12> kStampsB{0x4CE44835, 0x4D1E334C, 0x4D1E334D, 0x4D1FA4DF,
                                                 0x4D23B85B, 0x4D641EC8, 0x4DFC6CEE, 0x4DFD1C6D,
                                                 0x4E04EF75, 0x4E29CCC0, 0x4F4BA48F, 0x5079B5C9};
// Counted on top of 25 for type 7, so the builds run from 25 to 33.
constexpr std::array<std::uint32_t, 8> kStampsC{0x50ED650D, 0x50EEAA61, 0x50EEDF6B, 0x50F2F2EC,
                                                0x50F3F043, 0x50F41866, 0x50F48C78, 0x50F48E26};

// Turns a stamp into an offset from a type's first build by counting the entries it has reached.
template <std::size_t N>
std::int32_t stamps_up_to(const std::array<std::uint32_t, N>& stamps, std::uint32_t low) {
  // An entry equal to the stamp counts. With kStampsA, 0x4CDC1901 reaches two entries, so type 5
  // gets build 3 + 2 = 5.
  return static_cast<std::int32_t>(std::ranges::count_if(stamps, [low](std::uint32_t s) { return s <= low; }));
}

/// The pass over the tables: the request, its scheme and the failure flag.
struct SchemePass {
  SettingsRecord& request;
  // A copy taken when the pass is made, so the logic version must be settled before that.
  std::int32_t lv;
  // Once set it stays set. The pass carries on with 0 for the failed value, and apply_scheme
  // checks the flag after run_tables.
  bool strength_failed = false;

  OptionArea& options() { return request.block.options; }
  std::uint8_t s(std::size_t n) const { return request.scheme[n]; }
  // The strength lookups need the sign: byte 255 becomes index -1, which gives 0 percent in row 0.
  std::int8_t signed_s(std::size_t n) const { return static_cast<std::int8_t>(request.scheme[n]); }
  // Takes offsets relative to the weapon area, unlike direct calls on options(), which take
  // positions in the whole option area.
  void area(std::size_t a, std::size_t width, std::int32_t v) { options().set_low(kWeaponAreaAt + a, width, v); }

  // Looks up the percentage for this logic version and applies it to x. A lookup without a result
  // raises the failure flag and yields 0.
  std::int32_t scaled(std::int32_t x, std::int32_t index, std::size_t row) {
    const auto percent = strength_percent(lv, index, row);
    if (!percent) {
      strength_failed = true;
      return 0;
    }
    // Multiplies before dividing so that small values keep their precision; the fraction is
    // dropped. 5 at 90 percent is 450 / 100 = 4.
    return x * *percent / 100;
  }
  /// x x P0 of scheme byte n / 100.
  std::int32_t strength_value(std::size_t n, std::int32_t x) { return scaled(x, signed_s(n), 0); }

  // Writes the rows of one table in order. A later row or table that names the same area byte
  // wins, which is what the conditional tables rely on.
  void table(std::size_t t) {
    for (const auto& row : kTables[t]) {
      std::int32_t v = 0;
      switch (row.kind) {
        case RowKind::constant:
          v = row.value;
          break;
        case RowKind::byte:
          v = s(row.scheme_byte);
          break;
        case RowKind::twenty:
          v = 20 * s(row.scheme_byte);
          break;
        case RowKind::strength:
          v = scaled(row.value, signed_s(row.scheme_byte), row.strength_row);
          break;
      }
      area(row.area, row.width, v);
    }
  }
};

/// Team weapons fix the scheme bytes of the team weapons' settings.
void team_weapon_bytes(SchemeBlock& scheme, std::int32_t lv) {
  constexpr std::array<std::uint8_t, 32> kBytes{0, 2, 1, 1, 0, 2, 2, 1, 0, 2, 1, 1, 0, 2, 4, 1,
                                                0, 2, 1, 1, 0, 2, 1, 1, 0, 2, 7, 1, 0, 3, 0, 1};
  // Overwrites scheme bytes 160 to 191 in the request itself, so the tables that read those bytes
  // afterwards see these values.
  std::ranges::copy(kBytes, scheme.begin() + 160);
  // Below logic version -2 four of the bytes just copied differ, so this must follow the copy.
  // Byte 166, for example, goes from 2 to 0.
  if (lv < -2) {
    scheme[182] = 2;
    scheme[178] = 2;
    scheme[166] = 0;
    scheme[189] = 2;
  }
}

// Fills the weapon area in a fixed order: general tables first, then the conditional ones that
// replace part of them, with single writes for values the row kinds can't express.
void run_tables(SchemePass& pass) {
  const auto s = [&pass](std::size_t n) { return pass.s(n); };
  const bool old = pass.lv < -2;
  pass.table(0);
  if (s(30)) pass.table(1);
  pass.table(2);
  // Area 60 starts from 20, or 30 below logic version -2, scaled by scheme byte 53. The row kinds
  // have no choice by version, hence the direct write.
  pass.area(60, 1, pass.strength_value(53, old ? 30 : 20));
  pass.area(61, 1, 0);
  pass.area(62, 1, 0);
  if (old) {
    pass.area(61, 1, pass.strength_value(53, 100));
    pass.area(62, 1, pass.strength_value(53, 10));
  }
  pass.table(3);
  pass.area(71, 1, pass.strength_value(53, old ? 30 : 20));
  pass.table(4);
  // Has to come after table 3 and the writes to areas 60, 61, 62 and 71, since it replaces them.
  if (s(30)) pass.table(5);
  pass.table(6);
  if (s(32)) pass.table(7);
  pass.table(8);
  if (s(31)) pass.table(9);
  pass.table(10);
  // A position in the whole option area, not a weapon offset. Signed byte 2 gives 600, and 255,
  // read as -1, gives 0.
  pass.options().set_low(472, 2, 200 * pass.signed_s(129) + 200);
  pass.table(11);
  // The Ninja Rope's three bytes by s133.
  constexpr std::array<std::array<std::uint8_t, 3>, 5> kRope{
      {{0, 70, 2}, {1, 80, 2}, {1, 90, 1}, {3, 100, 1}, {255, 110, 1}}};
  // Scheme bytes of 4 and above share the last row, which also keeps the index inside the array.
  const auto& rope = kRope[std::min<std::size_t>(s(133), 4)];
  pass.area(278, 1, rope[0]);
  pass.area(279, 1, rope[1]);
  // A nonzero scheme byte 310 turns the third rope value to 0 whatever row was chosen.
  // extension_options can clear it later too.
  pass.area(280, 1, s(310) != 0 ? 0 : rope[2]);
  pass.table(12);
  // The index is capped at 2, so the result goes no higher than 100. Areas 299 and 300 in table 13
  // read the same scheme byte without this cap.
  pass.area(298, 1, pass.scaled(100, std::min<std::int32_t>(pass.signed_s(173), 2), 0));
  pass.table(13);
  if (s(33)) pass.table(14);
  pass.table(15);
  // Before logic version 77 this is fixed at 30. From 77 on, scheme byte 193 holds the value plus
  // 5: 5 gives 0 and 35 gives 30, while bytes 0 to 4 fall back to 30.
  pass.area(356, 1, pass.lv < 77 ? 30 : (s(193) >= 5 ? s(193) - 5 : 30));
  pass.table(16);
}

/// The hazard rule: positions 445, 446, 444 (objects, kind, fuse) and 433.
void hazard_options(const SchemeBlock& scheme, std::int32_t lv, OptionArea& options) {
  const std::uint8_t a = scheme[17];
  const std::uint8_t b = scheme[18] == 4 ? 255 : scheme[18];
  // These defaults stand when no branch below matches, for example when scheme byte 17 is 3 or 4,
  // or is a larger multiple of 4.
  std::array<std::uint8_t, 4> v{0, 0, 3, 0};  // 445, 446, 444, 433
  if (a == 0) {
    v = {0, 0, b, 0};
  } else if (a == 1) {
    v = {8, 0, b, scheme[19]};
  } else if (a == 5) {
    v = {8, 2, b, scheme[19]};
  } else if (a == 2) {
    // This choice ignores scheme bytes 18 and 19 and keeps the fixed 3 and 0.
    v = {8, 1, 3, 0};
  } else if (lv >= 58 && (a & 3) != 0 && (a & 0xFC) >= 8) {
    // From logic version 58 the byte packs two values: the low two bits hold kind + 1 and the rest
    // an object count.
    const std::int32_t q = a / 4;
    // The count grows in steps of 1, then 5, then 10. Byte 13 has q = 3 and gives 1; 129 has q =
    // 32 and gives 30; 185 has q = 46 and gives 100. Byte 255 would give 270 and is held to 250.
    const std::int32_t d = a < 128 ? q - 2 : a < 184 ? q * 5 - 130 : q * 10 - 360;
    v = {static_cast<std::uint8_t>(std::min(250, d)), static_cast<std::uint8_t>((a & 3) - 1), b, scheme[19]};
  }
  options.set_u8(445, v[0]);
  options.set_u8(446, v[1]);
  options.set_u8(444, v[2]);
  options.set_u8(433, v[3]);
}

// Reads four scheme bytes as one signed number. The start need not be a multiple of four:
// version_defaults reads at 377 and 383.
std::int32_t le32(const SchemeBlock& scheme, std::size_t n) {
  return static_cast<std::int32_t>(pvr::utils::get_u32(std::as_bytes(std::span(scheme)), n));
}

// Fills the general options from the scheme. version_defaults must run after it, because the
// version and extension rules replace some of these values, such as positions 8, 12, 13 and 474.
void scheme_to_options(const MatchRequest& record, SettingsRecord& request) {
  const auto& s = request.scheme;
  auto& o = request.block.options;
  const std::int32_t lv = o.logic_version();
  const auto sb = [&s](std::size_t n) { return static_cast<std::int8_t>(s[n]); };
  const std::int32_t positive = (sb(16) > 0) + (sb(14) > 0) + (sb(12) > 0);
  // At least 1, so the three divisions below can't divide by zero when none of the bytes is
  // positive.
  const std::int32_t g_count = positive == 0 ? 1 : positive;

  o.set_u16(4, static_cast<std::uint16_t>(s[297] + 256 * s[298]));
  o.set_u8(6, s[296]);
  const std::int32_t g = le32(s, 304);
  o.set_i32(8, g);
  // Turns a fraction of 65536 into hundredths. The added 99 makes up for the truncation in the
  // other direction: 15073 gives 1507399 >> 16 = 23.
  o.set_u8(12, static_cast<std::uint8_t>((static_cast<std::uint32_t>(g) * 100u + 99u) >> 16));
  // Tells whether the hundredths give back exactly the same number. 23 x 65536 / 100 = 15073
  // matches, while 15074 also rounds to 23 but stores 0 here.
  o.set_u8(13, static_cast<std::uint32_t>(g) == (static_cast<std::uint32_t>(o.u8(12)) * 65536u) / 100u);
  o.set_u16(16, 150);
  o.set_u16(18, 150);
  o.set_u8(428, s[20]);
  o.set_u8(429, lv < 77 ? s[9] != 0 : s[9]);
  // The cast keeps the low eight bits, so a byte of 6 gives 300 and stores 44.
  o.set_u8(430, static_cast<std::uint8_t>(50 * s[5]));
  o.set_u8(432, s[3]);
  o.set_u16(434, s[4] != 0 ? 350 : 25000);
  o.set_u8(436, s[4] != 0 ? 3 : 20);
  o.set_u8(437, s[2]);
  o.set_u8(438, s[1]);
  const std::int32_t round_time = sb(23);
  // A negative byte holds the time directly and a positive one is multiplied by 60: 241, read as
  // -15, stores 15, while 15 stores 900.
  o.set_low(440, 2, round_time < 0 ? -round_time : 60 * round_time);
  o.set_low(442, 2, sb(22));
  hazard_options(s, lv, o);
  o.set_u8(447, s[311]);
  // The three bytes are shared out over the number of them that are positive, rounding toward
  // zero. 100, 100 and 50 become 33, 33 and 16.
  o.set_low(448, 1, sb(12) / g_count);
  o.set_low(449, 1, sb(14) / g_count);
  o.set_low(450, 1, sb(16) / g_count);
  o.set_u8(451, s[15]);
  o.set_u8(452, s[35]);
  o.set_u8(453, static_cast<std::uint8_t>(5 * s[11] * s[11]));
  o.set_u16(454, s[10] == 1 ? s[316] : s[10] == 2 ? 0xFFFF : 0);
  o.set_u8(456, s[315]);
  // Stores 1 when scheme byte 10 is 0 or above 3, and 0 for 1, 2 and 3.
  o.set_u8(457, s[10] == 1 || s[10] == 2 ? 0 : s[10] != 3);
  o.set_u8(458, s[10] == 1);
  o.set_u8(459, s[333]);
  o.set_u8(460, s[334]);
  o.set_u8(462, s[335]);
  o.set_u8(466, 1);
  o.set_u8(468, s[29]);
  o.set_u8(469, s[13]);
  o.set_u8(470, s[0]);
  o.set_u8(471, s[24]);
  // 255 marks a value the scheme doesn't hold; it then comes from the match record in steps of 20.
  // Position 475 does the same with the other extra, in steps of 25.
  o.set_u8(474, s[308] == 255 ? static_cast<std::uint8_t>(20 * record.scheme_extras[1]) : s[308]);
  o.set_u8(475, s[309] == 255 ? static_cast<std::uint8_t>(25 * record.scheme_extras[0]) : s[309]);
  o.set_u8(477, s[27]);
  o.set_u8(478, s[26]);
  o.set_u8(479, s[25]);
  o.set_u8(480, s[28]);
  o.set_u8(481, s[8]);
  if (s[312] != 255) {
    // From logic version 498 the byte is divided by one more than the number of positive bytes
    // among 12, 14 and 16. With three positive, 100 becomes 25. A byte of 255 leaves this position
    // as it was, and position 499 records which case applied.
    o.set_u8(498, lv >= 498 && s[312] != 0 ? static_cast<std::uint8_t>(s[312] / (positive + 1)) : s[312]);
  }
  o.set_u8(499, s[312] != 255);
}

/// A by-version slot: the scheme byte, or for 128 whether the version rule holds.
std::uint8_t by_version(std::uint8_t byte, bool rule) { return byte == 128 ? rule : byte; }

// Writes the first byte of the seven four-byte groups that table 15 filled, then areas 357 and 361
// from table 16. It therefore must run after run_tables.
void shot_preset(OptionArea& o, const std::array<std::uint8_t, 7>& q) {
  constexpr std::array<std::size_t, 7> kAreas{328, 332, 336, 340, 344, 348, 352};
  for (std::size_t k = 0; k < q.size(); ++k) o.set_u8(kWeaponAreaAt + kAreas[k], q[k]);
  o.set_u8(kWeaponAreaAt + 357, 5);
  o.set_u8(kWeaponAreaAt + 361, 0);
}

// Copies the remaining scheme bytes, then applies the version code, then the rules extension, and
// last the options that depend on the result. The version code adds to values copied here, so the
// copies must come first.
void version_defaults(SettingsRecord& request) {
  const auto& s = request.scheme;
  auto& o = request.block.options;
  const std::int32_t lv = o.logic_version();
  const auto copy_run = [&](std::size_t position, std::size_t first, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) o.set_u8(position + k, s[first + k]);
  };
  o.set_u8(482, lv < 14 ? 255 : lv <= 17 ? 1 : 0);
  o.set_u8(549, 0);
  o.set_u8(550, 0);
  o.set_i32(536, lv >= 58 ? 250 : 24);
  o.set_u16(496, static_cast<std::uint16_t>(s[313] + 256 * s[314]));
  copy_run(484, 317, 7);
  // Scheme byte 324 works as a switch; the number stored depends on the logic version.
  // version_code_changes may replace it.
  o.set_u8(491, s[324] == 0 ? 0 : lv >= 484 ? 10 : 9);
  copy_run(492, 325, 4);
  o.set_u8(483, s[329]);
  o.set_u8(551, by_version(s[330], lv == 78));
  o.set_u8(552, by_version(s[331], lv >= 80));
  o.set_u8(553, by_version(s[332], lv >= 80));
  o.set_u8(554, s[336]);
  o.set_u8(564, s[394]);
  copy_run(555, 395, 2);
  o.set_u8(557, s[398]);
  o.set_u8(524, by_version(s[337], lv == 93));
  o.set_u8(532, s[338]);
  const std::int32_t value_544 = s[339] + 256 * s[340];
  // Before logic version 92 the stored 16-bit number is halved, so 1000 becomes 500.
  o.set_i32(544, lv < 92 ? value_544 >> 1 : value_544);
  o.set_u8(548, s[341]);
  o.set_i32(540, s[342] + 256 * s[343]);
  o.set_u8(558, s[299]);
  o.set_i32(560, le32(s, 300));
  copy_run(565, 399, 3);
  o.set_i32(512, le32(s, 344));
  o.set_i32(516, le32(s, 348));
  o.set_i32(520, le32(s, 352));
  o.set_i32(528, le32(s, 356));
  o.set_u8(500, by_version(s[360], lv < -2));
  o.set_u8(501, by_version(s[361], lv < -1));
  copy_run(502, 362, 6);
  o.set_u8(508, by_version(s[393], lv < 484));
  // extension_rank gives 0 for build 35, so extension_options returns without changing anything
  // for it.
  if (o.u8(569) == 0 && lv >= 486) o.set_extension_build(35);
  o.set_i32(572, le32(s, 368));
  o.set_i32(576, le32(s, 372));
  o.set_i32(584, le32(s, 377));
  o.set_i32(592, le32(s, 383));
  o.set_u8(580, s[376]);
  o.set_u8(588, s[381]);
  o.set_u8(589, s[382]);
  copy_run(596, 387, 6);
  o.set_u8(602, s[397]);

  version_code_changes(version_code(lv), o);
  extension_options(request);
  // Tested after extension_options, which may have set position 596 from scheme byte 255.
  if (o.u8(596) != 0) o.set_u8(431, 1);
  // Reads the stored option rather than scheme byte 397, since extension_options can replace it. 0
  // keeps the values from the tables; 1 and anything above 5 take the default branch.
  switch (o.u8(602)) {
    case 0:
      break;
    case 2:
      o.set_u8(kWeaponAreaAt + 332, 15);
      o.set_u8(kWeaponAreaAt + 336, 10);
      o.set_u8(kWeaponAreaAt + 357, 10);
      o.set_u8(kWeaponAreaAt + 361, 0);
      break;
    case 3:
      shot_preset(o, {25, 15, 5, 0, 20, 20, 10});
      break;
    case 4:
      shot_preset(o, {25, 25, 0, 5, 20, 10, 10});
      break;
    case 5:
      shot_preset(o, {25, 15, 5, 5, 25, 10, 10});
      break;
    default:
      o.set_u8(kWeaponAreaAt + 336, 10);
      o.set_u8(kWeaponAreaAt + 357, 12);
      break;
  }
}

/// The game version that decides the rules extension: the local player's,
/// or with no players this machine's; none for a negative local record.
std::optional<std::int32_t> deciding_game_version(const SettingsRecord& request) {
  const auto& block = request.block;
  if (block.player_count == 0) return block.own_game_version;
  // An empty result compares unequal to any number, so apply_scheme then stores 0 at position 568.
  if (block.local_record[1] < 0) return std::nullopt;
  return block.players[static_cast<std::size_t>(block.local_record[1])].game_version;
}

}  // namespace

// Throws std::out_of_range for a table number past the last one.
std::span<const OptionRow> option_table(std::size_t table) { return kTables.at(table); }

// Finds the percentage for an index in one of four rows. An empty result means the lookup ran past
// the tables and makes the whole set-up fail, while 0 is an ordinary value.
std::optional<std::int32_t> strength_percent(std::int32_t logic_version, std::int32_t index, std::size_t row) {
  if (logic_version != 29) {
    const std::int32_t i = index + 5 * static_cast<std::int32_t>(row);
    if (i < 0) return 0;
    if (i < 20) return kStrength[static_cast<std::size_t>(i)];
    // For these three logic versions an index past the last entry is a failure; other versions,
    // apart from 29, read 0 there.
    if (logic_version == 34 || logic_version == 41 || logic_version == 42) return std::nullopt;
    return 0;
  }
  // Logic version 29 has one row fewer, so rows 0 and 1 both start at the first one, and rows are
  // eight apart instead of five.
  constexpr std::array<std::int32_t, 4> kShift{0, 0, 8, 16};
  const std::int32_t i = index + kShift.at(row);
  if (i < 0) return 0;
  const std::int32_t r = i / 8;
  const std::int32_t c = i % 8;
  // Columns 5 to 7 of a row, and anything from 24 on, have no entry. Row 2 with index 3 gives 11,
  // so r = 1 and c = 3, which reads 150. Index 5 in row 0 fails here, though other versions read
  // 80 for it.
  if (c >= 5 || r >= 3) return std::nullopt;
  return kStrength29[static_cast<std::size_t>(5 * r + c)];
}

// Versions outside 0 to 500, negative ones included, get code 0.
std::uint8_t version_code(std::int32_t logic_version) {
  if (logic_version < 0 || logic_version > 500) return 0;
  return kVersionCodes[static_cast<std::size_t>(logic_version)];
}

// Ranks run against the build numbers, apart from builds 1 and 2, so `c <= n` in extension_options
// asks whether the build knows a feature. 0 means no extension and covers build 0 and builds above
// 34.
std::uint8_t extension_rank(std::int32_t build) {
  if (build >= 24 && build <= 34) return 1;
  if (build == 23) return 2;
  if (build == 22) return 3;
  if (build >= 19 && build <= 21) return 4;
  if (build >= 17 && build <= 18) return 5;
  if (build >= 15 && build <= 16) return 6;
  if (build >= 13 && build <= 14) return 7;
  if (build == 1 || build == 2 || (build >= 9 && build <= 12)) return 8;
  if (build == 8) return 9;
  if (build == 7) return 10;
  if (build == 6) return 11;
  if (build >= 4 && build <= 5) return 12;
  if (build == 3) return 13;
  return 0;
}

std::uint8_t version_type(std::int32_t /*game_version*/) { return 0; }

// Picks the extension build from the type and stamp, then may replace the logic version with one
// stored in the scheme. Position 570 is 1 when the scheme supplied the version.
void set_logic_version(std::uint8_t type, std::uint64_t stamp, SettingsRecord& request) {
  auto& o = request.block.options;
  const std::int32_t lv = o.logic_version();
  // Signed, so a stamp with its top bit set matches neither test on `high` and yields no build for
  // types 5 to 8.
  const auto high = static_cast<std::int32_t>(stamp >> 32);
  const auto low = static_cast<std::uint32_t>(stamp);
  std::int32_t cap = 0;
  std::optional<std::int32_t> build;
  bool fixed_cap = false;
  switch (type) {
    case 1:
      cap = 76, build = 1;
      break;
    case 2:
      cap = 82, build = 2;
      break;
    case 3:
      cap = 151, build = lv == 82 ? 2 : 1, fixed_cap = true;
      break;
    case 4:
      cap = 152, build = lv >= 82 ? 2 : 1, fixed_cap = true;
      break;
    case 5:
      cap = 159;
      // A stamp past 32 bits takes the last build of the type, the same one that reaching the
      // final entry of kStampsA gives: 3 + 8 = 11. A stamp below the first limit leaves the build
      // unset.
      if (high > 0) build = 11;
      else if (high == 0 && low >= 0x4CD5871Au) build = 3 + stamps_up_to(kStampsA, low);
      break;
    case 6:
      cap = 167;
      if (high > 0) build = 24;
      else if (high == 0 && low >= 0x4CE2D6EEu) build = 12 + stamps_up_to(kStampsB, low);
      break;
    case 7:
      cap = 251;
      if (high > 0) build = 33;
      else if (high == 0 && low >= 0x50ED40B8u) build = 25 + stamps_up_to(kStampsC, low);
      break;
    case 8:
      cap = 300;
      if (high > 0) build = 34;
      else if (high == 0 && low >= 0x51488EE1u) build = 33 + (low >= 0x520D2139u ? 1 : 0);
      break;
    default:
      break;
  }
  // Without a build the extension is off and the logic version is left alone.
  if (!build) {
    o.set_extension_build(0);
    return;
  }
  o.set_extension_build(static_cast<std::uint8_t>(*build));
  // This build keeps the current logic version and does not read scheme byte 259.
  if (type == 5 && *build == 3) return;
  if (fixed_cap) o.set_u8(571, 1);
  if (type < 8) {
    const std::uint8_t v = request.scheme[259];
    if (v == 0) {
      o.set_u8(570, 0);
    } else {
      // The scheme's version is held to the highest one for the type: 200 under type 5 becomes
      // 159.
      o.set_logic_version(std::min<std::int32_t>(v, cap));
      o.set_u8(570, 1);
    }
    return;
  }
  // Type 8 needs a second byte, since its versions go past 255: 44 + 256 x 1 = 300 is the largest
  // accepted. Values outside 1 to 300 are ignored rather than capped.
  const std::int32_t v = request.scheme[259] + 256 * request.scheme[219];
  if (v >= 1 && v <= 300) {
    o.set_logic_version(v);
    o.set_u8(570, 1);
  } else {
    o.set_u8(570, 0);
  }
}

// Adjusts the options by version code. Codes 2 to 9 and 19 to 22 each set a few fixed values and
// return; 10 to 18 share the chain below. Some steps add to the current value, so calling this
// twice would give different results.
void version_code_changes(std::uint8_t code, OptionArea& o) {
  const auto add_u8 = [&o](std::size_t p, std::int32_t d) { o.set_u8(p, static_cast<std::uint8_t>(o.u8(p) + d)); };
  // The sum is done unsigned so that it wraps on overflow, which signed addition must not do.
  const auto add_i32 = [&o](std::size_t p, std::int32_t d) {
    o.set_i32(p, static_cast<std::int32_t>(static_cast<std::uint32_t>(o.i32(p)) + static_cast<std::uint32_t>(d)));
  };
  if (code == 2 || code == 3) {
    o.set_u8(491, pvr::assets::version_code_number(code));
    return;
  }
  if (code >= 4 && code <= 9) {
    o.set_u8(474, 100);
    o.set_u8(491, pvr::assets::version_code_number(code));
    return;
  }
  switch (code) {
    case 19:
      o.set_i32(528, 0x18000);
      return;
    case 20:
      o.set_u8(484, 2), o.set_u8(485, 2), o.set_u8(489, 1);
      return;
    case 21:
      o.set_u8(484, 1), o.set_u8(485, 1), o.set_u8(489, 1);
      return;
    case 22:
      o.set_u8(485, 3), o.set_u8(489, 1);
      return;
    default:
      break;
  }
  // Codes 0 and 1 leave here without a change.
  if (code < 10 || code > 18) return;
  // Codes 10 to 18: each enters the chain at its own step and runs every
  // later one.
  if (code >= 15) add_u8(532, 1);
  // Later steps partly undo this one. For code 14, position 512 changes by -0x400000, +0x400000
  // and -0x200000, a net -0x200000; code 13 skips this line and ends at +0x200000.
  if (code >= 14) add_i32(512, -0x400000);
  if (code >= 13) {
    add_u8(532, -1);
    add_i32(512, 0x400000);
    add_i32(516, 0x200000);
    add_i32(520, 0x50000);
    o.set_u8(486, 1);
    o.set_u8(488, 1);
  }
  if (code >= 12) {
    add_i32(512, -0x200000);
    add_i32(516, -0x100000);
  }
  if (code >= 11) {
    // Together with the shared step below, codes 11 to 18 raise position 492 by 2, and code 10 by
    // 1.
    add_u8(492, 1);
    o.set_u8(491, pvr::assets::version_code_number(code));
    o.set_u8(493, 255);
  }
  add_u8(532, 1);
  add_u8(492, 1);
  o.set_u8(474, 100);
  for (const std::size_t p : {494, 495, 483, 505, 500, 489}) o.set_u8(p, 1);
}

// Unpacks one scheme byte into a mode at 589 and a signed amount at 592. The top bit selects the
// form with a scale bit, except in build 9, which reads the byte in the other form.
void rope_option(std::uint8_t x, std::int32_t build, OptionArea& o) {
  if ((x & 0x80) != 0 && build != 9) {
    // Bit 0x20 is the sign of a six-bit number, so m runs from -32 to 31: 0xBF gives -1.
    const std::int32_t m = (x & 0x20) != 0 ? static_cast<std::int8_t>(x | 0xE0) : (x & 0x1F);
    const bool fast = (x & 0x40) != 0;
    o.set_u8(589, fast ? 3 : 2);
    // The scale bit selects much larger steps. 0xC2 has m = 2 and stores 6 x 262144 = 1572864,
    // while 0x82 stores 2 x 8192 = 16384.
    o.set_i32(592, fast ? (3 * m) * (1 << 18) : m * (1 << 13));
    // From build 3 on the sign bit sets this flag; builds 1 and 2 use the lowest bit.
    if ((x & (build >= 3 ? 0x20 : 0x01)) != 0) o.set_u8(590, 1);
    return;
  }
  // Adding 1 makes the negative range -63 to 0, so it mirrors 0 to 63: 0x40 gives -63 and 0x7F
  // gives 0.
  const std::int32_t y = (x & 0x40) != 0 ? static_cast<std::int8_t>((x | 0x80) + 1) : (x & 0x3F);
  o.set_u8(589, 1);
  // Adding 1 away from zero before the division rounds to the nearest whole number. For y = 2,
  // 32769 / 3 = 10923, where plain truncation would give 10922.
  o.set_i32(592, (16384 * y + (y >= 0 ? 1 : -1)) / 3);
}

// Reads the extension's settings from scheme bytes and overrides the options already stored. A
// zero byte or clear bit leaves its option alone, and the rank limits which settings the build
// knows.
void extension_options(SettingsRecord& request) {
  const auto& s = request.scheme;
  auto& o = request.block.options;
  const std::int32_t build = o.extension_build();
  const std::uint8_t c = extension_rank(build);
  if (c == 0) return;
  const std::uint8_t f = s[235];
  const std::uint8_t e = s[267];
  // Notes whether any option was written, for the check at the end that may switch the extension
  // off.
  bool wrote = false;
  const auto put = [&](std::size_t p, std::uint8_t v) { o.set_u8(p, v), wrote = true; };
  const auto put32 = [&](std::size_t p, std::int32_t v) { o.set_i32(p, v), wrote = true; };
  // Rounding term for the two conversions by 65793 below; builds 3 to 13 go without it. With it,
  // byte 255 gives 16777216 >> 8 = 65536; without it, 65535.
  const std::int32_t r = build < 3 || build > 13 ? 1 : 0;

  if (c <= 1 && s[223] != 0) put(474, s[223]);
  if (c <= 2 && (s[271] & 1) != 0) put(490, 1);
  if (c <= 3 && build != 25 && build != 26 && (e & 0x80) != 0) put(600, 1);
  if (c <= 4) {
    // 255 stands for an explicit 0, because a zero byte already means no change.
    if (s[227] != 0) put32(516, s[227] == 255 ? 0 : s[227] * 65536);
    if ((f & 8) != 0) put(554, 1);
    if ((f & 4) != 0) put(488, 1);
    if ((f & 2) != 0) put(486, 1);
    if ((f & 1) != 0) put(601, 1);
  }
  if (c <= 5 && (e & 0x40) != 0) put(599, 1);
  if (c <= 6 && (e & 0x20) != 0) put(551, 1);
  if (c <= 7) {
    if (s[239] != 0) put32(540, 100 * s[239]);
    if ((f & 0x10) != 0) {
      // The top three bits choose the shot preset, but earlier builds read fewer of them: none
      // before 16, one up to 17, and two up to 20, where 3 counts as 0. With all three bits set,
      // build 19 stores 1 and build 21 stores 8.
      std::int32_t v = f >> 5;
      if (build < 16) v = 0;
      else if (build <= 17) v &= 1;
      else if (build <= 20) v = (v & 3) == 3 ? 0 : (v & 3);
      put(602, static_cast<std::uint8_t>(v + 1));
    }
  }
  if (c <= 8 && s[287] != 0) rope_option(s[287], build, o), wrote = true;
  if (c <= 9 && (e & 0x10) != 0) put(597, 1);
  if (c <= 10 && s[291] != 0) put32(572, (s[291] * 65793 + r) >> 8);
  if (c <= 11) {
    if (s[275] != 0) {
      // The product needs 64 bits, as 255 x 65536 alone uses up most of 32. Byte 255 gives 10922.
      put32(576, static_cast<std::int32_t>((static_cast<std::uint64_t>(s[275]) * 65536u * 718635051u) >> 40));
      put(580, s[275] & 1);
    }
    if (s[279] != 0) {
      put32(584, (s[279] * 65793 + r) >> 8);
      put(588, s[279] & 1);
    }
    if (s[283] != 0) put(598, 1);
  }
  if (c <= 12) {
    if (s[251] != 0) {
      // Replaces both bytes of the 16-bit value that version_defaults stored at 496.
      put(496, s[251]);
      put(497, 0);
    }
    if (s[263] != 0) {
      put(12, s[263]);
      // Keeps the three positions in step as scheme_to_options does: hundredths at 12, the
      // fraction at 8 and the exact flag at 13. Byte 23 stores 15073.
      put32(8, s[263] * 65536 / 100);
      put(13, 1);
    }
    if (s[255] != 0) put(596, s[255]);
  }
  // These four bits apply to any build with a rank. The last two clear an option instead of
  // setting it.
  if ((e & 1) != 0) put(462, 1);
  if ((e & 2) != 0) put(460, 1);
  if ((e & 4) != 0) put(459, 0);
  if ((e & 8) != 0) put(kWeaponAreaAt + 280, 0);
  // Position 571 is set for types 3 and 4. This must follow rope_option, whose mode at 589 it
  // resets.
  if (o.u8(571) != 0) {
    put(589, 0);
  } else if (build == 9 || build == 25) {
    put32(572, 0);
  }
  // With nothing written and no logic version taken from the scheme, the extension has no effect,
  // so its marks are cleared.
  if (!wrote && o.u8(570) == 0) {
    o.set_u8(569, 0);
    o.set_u8(571, 0);
  }
}

// Settles the extension and logic version first, then fills the options from the scheme. Both the
// scheme bytes and the options in `request` are changed in place, so after a failure the request
// is left partly filled.
std::expected<void, SetupFailure> apply_scheme(const MatchRequest& record, SettingsRecord& request) {
  auto& block = request.block;
  auto& o = block.options;
  // Cleared up front because set_logic_version can return without writing these two.
  o.set_u8(570, 0);
  o.set_u8(571, 0);

  std::uint64_t stamp = record.rules_time;
  if (stamp == 0) {
    o.set_extension_build(0);
  } else {
    std::uint8_t type = 0;
    if (block.takes_part != 0) {
      if (block.player_count > 0) {
        if (block.local_record[1] >= 0) {
          type = version_type(block.players[static_cast<std::size_t>(block.local_record[1])].game_version);
        }
      } else if (block.own_game_version != -1) {
        type = version_type(block.own_game_version);
      } else {
        const std::int32_t lv = o.logic_version();
        // With no players and no known game version, the type is taken from the logic version: 72
        // to 76 give 1, 82 gives 2, and others 0.
        type = lv >= 72 && lv <= 76 ? 1 : lv == 82 ? 2 : 0;
      }
    }
    // A stamp of 1 is a placeholder for the first time in the list; with an empty list or type 0
    // it stays 1.
    if (stamp == 1 && type != 0 && !record.time_list.empty()) stamp = record.time_list.front().time;
    set_logic_version(type, stamp, request);
  }

  const auto game_version = deciding_game_version(request);
  o.set_u8(568, record.rules_flag != 0 && block.takes_part != 0 && game_version == 165);

  // Made after set_logic_version, which may have replaced the logic version that the strength
  // lookups use.
  SchemePass pass{request, o.logic_version()};
  // Must come before the tables, which read scheme bytes in the range this rewrites.
  if (request.scheme[34] != 0) team_weapon_bytes(request.scheme, pass.lv);
  run_tables(pass);
  if (pass.strength_failed) return std::unexpected(kStrengthPastTables);
  scheme_to_options(record, request);
  version_defaults(request);
  return {};
}

}  // namespace pvr::sim::setup
