#pragma once
// runbat --demo: the demo adventure is installed read-only with the programs'
// data and played in a folder of the player's own, where its saves and
// hand-off files can live.

#include <filesystem>
#include <optional>
#include <string>

namespace runbat {

// Where the installed demo lies, from the runner's own path:
// `from_programs` is the path from the programs' folder to the demo's.
std::filesystem::path installed_demo(const std::filesystem::path& runner, const std::filesystem::path& from_programs);

// The player's copy: $XDG_DATA_HOME/episodes/demo, or
// $HOME/.local/share/episodes/demo; nullopt when neither is an absolute path.
std::optional<std::filesystem::path> player_demo_folder(const char* xdg_data_home, const char* home);

// Makes the player's folder the first time and copies in each installed file
// it does not hold yet, writable by the player; a file already there, the
// player's own, is never replaced. The reason when it cannot, else empty.
std::string bring_demo_up_to_date(const std::filesystem::path& installed, const std::filesystem::path& player);

}  // namespace runbat
