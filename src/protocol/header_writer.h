/// @file header_writer.h A decoded header block written back into bytes, in
/// exactly the layout read_recording_header reads. The writer never repairs
/// a header: a field its versions require that is absent, one they exclude
/// that is present, or a count or length that doesn't fit its stored width
/// refuses the whole header.
#pragma once

#include <cstdint>
#include <expected>

#include "protocol/recording_header.h"
#include "utils/bytes.h"

namespace pvr::protocol::wagame {

/// Why a header doesn't write; the first rule it breaks, in walking order.
enum class HeaderWriteError : std::uint8_t {
  prefix_mismatch = 0,     ///< the prefix fields don't fit the file version
  prefix_length = 1,       ///< the prefix's byte count isn't the recorded prefix length
  kind_mismatch = 2,       ///< a header kind outside 1 to 3, or a set-up of the other kind
  presence = 3,            ///< a field present or absent against its versions or flags
  name_form = 4,           ///< raw 17-byte names below logic version 10, counted ones from 10 on
  scheme_options = 5,      ///< below stream version 20: not 216 (version 1) or 292 (version 2) options
  zero_code = 6,           ///< a present player entry or team slot whose code byte is 0
  rows_per_alliance = 7,   ///< carry-over or alternative rows not one per alliance
  tagged_type = 8,         ///< a tagged value whose type byte doesn't choose its payload
  too_long = 9,            ///< a length or count past its stored width
};

/// The whole block: the prefix, the fields in stored order and the trailing
/// bytes, in one allocation of the measured size.
std::expected<pvr::utils::Bytes, HeaderWriteError> write_recording_header(const RecordingHeader& header);

/// The prefix alone (versions, class, times, logic version, kind), for the
/// given file version; refusal 0 or 1.
std::expected<pvr::utils::Bytes, HeaderWriteError> write_header_prefix(const HeaderPrefix& prefix,
                                                                       std::uint16_t file_version);

}  // namespace pvr::protocol::wagame
