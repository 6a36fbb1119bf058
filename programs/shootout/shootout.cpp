#include "shootout/shootout.h"

#include "shootout/duel.h"

namespace shootout {

void run_shootout(con::Console& console) {
  Duel duel;
  start_up(console, duel);
  run_duel(console, duel, Step::start_player_turn);
}

}  // namespace shootout
