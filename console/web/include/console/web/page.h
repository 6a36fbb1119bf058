#pragma once
// The browser's machine, for the web page: the page's terminal (fed the
// renderer's bytes in true colour), keys from the page, a clock that sleeps in
// the browser's event loop, Web Audio tones, drive C: in memory (kept in the
// page's storage by the page), and the programs run in-process as functions
// on nested platforms sharing all of these.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/platform.h"
#include "console/testing/memory_disk.h"

namespace con::web {

// One program of the module: how it uses the terminal, and its logic, given
// its start (arguments, environment, folder) as a process would get it.
struct PageProgram {
  std::string name;  // "shootout", as a batch calls it
  DisplayMode mode;
  // Ctrl-C is read as an interrupt (the batch runner); otherwise it ends
  // the program at once, without a hand-off, as the interrupt signal does.
  bool ctrl_c_recorded = false;
  std::function<int(Console&, RunnerPlatform&, const ProgramStart&)> run;
};

struct PageOptions {
  // How much faster than real time the clock runs (tests play through the
  // waits); tones are silent when it is not 1.
  double clock_speed = 1.0;
  // A time of day that stands still (seconds since midnight), so that a test
  // gets the random numbers another machine got; the real one when unset.
  std::optional<std::int64_t> time_of_day;
};

struct PageShared;  // what every program in the page shares

class Page {
 public:
  Page(std::vector<PageProgram> programs, PageOptions options);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // Drive C: as a whole; its folder holding the batch is where a run starts.
  testing::MemoryDisk& disk();
  // A file from the page's storage, its folders made on the way.
  bool put_file(const std::string& path, std::string_view bytes);
  // Hands every file of drive C: to the page (web_disk_file), paths with "\".
  void send_disk();
  // Bytes typed in the page's terminal, in the order they came.
  void feed_keys(std::string_view bytes);
  // Runs `start.program` (a name of the table) over the page and waits for
  // it; its exit status, or 255 when Ctrl-C ended it.
  int run(const ProgramStart& start);

 private:
  std::unique_ptr<PageShared> shared_;
};

}  // namespace con::web
