/// @file volume.cpp The decibel, percent, gain and pan conversions, all in
/// integer arithmetic so that a volume change costs a few table reads.
#include "audio/volume.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace pvr::audio {

namespace {

// 2^30 * 10^(-a) for a = 0..5: whole powers of ten of the level (20 dB each).
constexpr std::array<std::uint64_t, 6> kT6 = {1073741824, 107374182, 10737418, 1073742, 107374, 10737};

// 2^30 * 10^(-c / 40) for c = 0..39: steps of 50 hundredths.
constexpr std::array<std::uint64_t, 40> kT40 = {
    1073741824, 1013677647, 956973408, 903441154, 852903448, 805192776, 760150998, 717628817,
    677485290,  639587356,  603809400, 570032831, 538145694, 508042296, 479622855, 452793173,
    427464319,  403552340,  380977976, 359666402, 339546978, 320553018, 302621563, 285693178,
    269711752,  254624313,  240380852, 226934158, 214239660, 202255281, 190941298, 180260209,
    170176611,  160657080,  151670064, 143185773, 135176087, 127614455, 120475814, 113736503};

// 2^30 * 10^(-e / 2000) for e = 0..49: single hundredths.
constexpr std::array<std::uint64_t, 50> kT50 = {
    1073741824, 1072506344, 1071272286, 1070039648, 1068808428, 1067578625, 1066350237, 1065123263,
    1063897700, 1062673547, 1061450803, 1060229466, 1059009534, 1057791006, 1056573880, 1055358154,
    1054143827, 1052930897, 1051719364, 1050509224, 1049300476, 1048093119, 1046887152, 1045682572,
    1044479378, 1043277569, 1042077142, 1040878097, 1039680432, 1038484144, 1037289233, 1036095697,
    1034903534, 1033712743, 1032523322, 1031335269, 1030148584, 1028963264, 1027779308, 1026596714,
    1025415481, 1024235607, 1023057091, 1021879931, 1020704125, 1019529672, 1018356571, 1017184819,
    1016014416, 1014845359};

// Entry k of 1..64 is 1000 * log2(k / 64) truncated toward zero; entry 0 is
// silence. Every halving of the level is -1000.
constexpr std::array<std::int16_t, 65> kLoudness = {
    -10000, -6000, -5000, -4415, -4000, -3678, -3415, -3192, -3000, -2830, -2678, -2540, -2415,
    -2299,  -2192, -2093, -2000, -1912, -1830, -1752, -1678, -1607, -1540, -1476, -1415, -1356,
    -1299,  -1245, -1192, -1142, -1093, -1045, -1000, -955,  -912,  -870,  -830,  -790,  -752,
    -714,   -678,  -642,  -607,  -573,  -540,  -508,  -476,  -445,  -415,  -385,  -356,  -327,
    -299,   -272,  -245,  -218,  -192,  -167,  -142,  -117,  -93,   -69,   -45,   -22,   0};

}  // namespace

std::int32_t db_to_q15(std::int32_t hundredths) {
  if (hundredths <= kSilence) return 0;
  if (hundredths >= 0) return kQ15One;
  const auto n = static_cast<std::uint32_t>(-hundredths);
  const std::uint32_t b = n % 2000;
  std::uint64_t v = (kT40[b / 50] * kT6[n / 2000]) >> 30;
  v = (v * kT50[b % 50]) >> 30;
  return static_cast<std::int32_t>((v + 16384) >> 15);
}

std::int32_t gain_to_db(std::int32_t gain) { return kLoudness[static_cast<std::size_t>(std::clamp(gain, 0, kFullGain) >> 10)]; }

std::int32_t percent_to_db(std::int32_t percent) { return gain_to_db(std::clamp(percent, 0, 100) * 65536 / 100); }

std::int32_t pan_of_offset(std::int32_t offset) {
  const std::int32_t magnitude = std::abs(std::clamp(offset, -kFullGain, kFullGain));
  const std::int32_t t = kLoudness[static_cast<std::size_t>(64 - (magnitude >> 10))];
  return offset > 0 ? -t : t;
}

VoiceGains voice_gains(std::int32_t volume, std::int32_t pan) {
  volume = std::clamp(volume, kSilence, 0);
  pan = std::clamp(pan, kSilence, -kSilence);
  return {db_to_q15(volume - std::max(pan, 0)), db_to_q15(volume - std::max(-pan, 0))};
}

}  // namespace pvr::audio
