/// @file standin_team_art.h The stand-in folder's files of the team editor:
/// a few gravestones of "User\Graves", flags in "User\Flags\Default" and
/// "User\Flags", a fanfare of "User\Fanfare", and the team weapons' icons
/// with the palette they are drawn in ("Graphics\CreateTeam").
#pragma once

#include <map>
#include <string>

#include "utils/bytes.h"

namespace pvr::standin {

/// The files by their folder paths (forward slashes).
std::map<std::string, utils::Bytes> standin_team_art();

}  // namespace pvr::standin
