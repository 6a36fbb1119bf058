#include "console/console.h"

#include <stdexcept>

#include "console/file_table.h"
#include "console/music_queue.h"

namespace con {

Console::Console(Platform& platform, DisplayMode mode)
    : platform_(platform),
      mode_(mode),
      queue_(std::make_unique<MusicQueue>()),
      files_(std::make_unique<FileTable>()) {}

Console::~Console() = default;

}  // namespace con
