// The disk in memory answers as the real file and folder calls do: each call
// below runs once on each, over the same files, and both must give what the
// table says.
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "console/fatal.h"
#include "console/test_support/child_process.h"
#include "console/test_support/real_folder.h"
#include "console/testing/test_platform.h"

namespace con::testing {
namespace {

// What a call came to, as text: "error N", or what it gave.
using Call = std::function<std::string(TestPlatform&)>;

std::string outcome(int error) { return error == 0 ? "ok" : "error " + std::to_string(error); }

std::string read(TestPlatform& platform, const std::string& name) {
  int error = 0;
  const auto file = platform.files().open_input(name, error);
  if (!file) return outcome(error);
  return platform.file_bytes(name).value_or("?");
}

// Writes `bytes` over `name`, or at its end when `appending`.
std::string write(TestPlatform& platform, const std::string& name, const std::string& bytes, bool appending = false) {
  int error = 0;
  const auto file = appending ? platform.files().open_append(name, error) : platform.files().open_output(name, error);
  if (!file) return outcome(error);
  const size_t taken = file->write(bytes);
  const int committed = file->commit();
  return std::to_string(taken) + " taken, " + outcome(committed) + ", " + read(platform, name);
}

std::string append(TestPlatform& platform, const std::string& name, const std::string& bytes) {
  return write(platform, name, bytes, true);
}

std::string names(TestPlatform& platform, const std::string& folder = "") {
  std::string text;
  for (const std::string& name : platform.names(folder)) text += name + " ";
  return text;
}

void set_up(TestPlatform& platform) {
  platform.put_file("IN.TXT", "1");
  platform.put_file("PLAIN", "x");
  platform.put_folder("SUB");
  platform.put_file("SUB/A.TXT", "a");
  platform.put_folder("EMPTY");
}

struct Case {
  const char* what;
  Call call;
  std::string result;
};

const Case cases[] = {
    {"read a file", [](TestPlatform& p) { return read(p, "SUB/A.TXT"); }, "a"},
    {"read a missing file", [](TestPlatform& p) { return read(p, "MISSING"); }, "error 53"},
    {"read in a missing folder", [](TestPlatform& p) { return read(p, "NODIR/X"); }, "error 76"},
    {"read inside a file", [](TestPlatform& p) { return read(p, "PLAIN/X"); }, "error 76"},
    {"read a folder", [](TestPlatform& p) { return read(p, "SUB"); }, "error 75"},
    {"write a new file", [](TestPlatform& p) { return write(p, "SUB/NEW", "new"); }, "3 taken, ok, new"},
    {"replace a file", [](TestPlatform& p) { return write(p, "IN.TXT", "22"); }, "2 taken, ok, 22"},
    {"write a folder", [](TestPlatform& p) { return write(p, "SUB", "x"); }, "error 75"},
    {"write in a missing folder", [](TestPlatform& p) { return write(p, "NODIR/X", "x"); }, "error 76"},
    {"write inside a file", [](TestPlatform& p) { return write(p, "PLAIN/X", "x"); }, "error 76"},
    {"append to a file", [](TestPlatform& p) { return append(p, "IN.TXT", "22"); }, "2 taken, ok, 122"},
    {"append to a new file", [](TestPlatform& p) { return append(p, "SUB/NEW", "new"); }, "3 taken, ok, new"},
    {"append to a folder", [](TestPlatform& p) { return append(p, "SUB", "x"); }, "error 75"},
    {"append in a missing folder", [](TestPlatform& p) { return append(p, "NODIR/X", "x"); }, "error 76"},
    {"drop an output",
     [](TestPlatform& p) {
       int error = 0;
       p.files().open_output("IN.TXT", error)->write("dropped");
       return read(p, "IN.TXT") + ", " + names(p);
     },
     "1, EMPTY IN.TXT PLAIN SUB "},
    {"empty a file, a missing one and a folder",
     [](TestPlatform& p) {
       for (const char* name : {"IN.TXT", "MISSING", "SUB"}) p.files().empty_existing(name);
       return read(p, "IN.TXT") + "|" + names(p);
     },
     "|EMPTY IN.TXT PLAIN SUB "},
    {"list", [](TestPlatform& p) { return names(p) + "/ " + names(p, "SUB"); }, "EMPTY IN.TXT PLAIN SUB / A.TXT "},
    {"list a file or a missing folder",
     [](TestPlatform& p) {
       return std::to_string(p.folders().list("PLAIN").has_value()) +
              std::to_string(p.folders().list("NODIR").has_value());
     },
     "00"},
    {"sizes and kinds",
     [](TestPlatform& p) {
       std::set<std::string> entries;  // in no order of the folder's
       const std::vector<FolderEntry> listed = p.folders().list("").value();
       for (const FolderEntry& e : listed) {
         entries.insert(e.name + (e.is_folder ? "/ " : " ") + std::to_string(e.size));
       }
       std::string text;
       for (const std::string& entry : entries) text += entry + ", ";
       return text;
     },
     "EMPTY/ 0, IN.TXT 1, PLAIN 1, SUB/ 0, "},
    {"find whatever the case",
     [](TestPlatform& p) {
       return p.folders().find_any_case("", "in.txt").value_or("-") + " " +
              p.folders().find_any_case("sub", "a.txt").value_or("-") + " " +
              p.folders().find_any_case("SUB", "a.TxT").value_or("-") + " " +
              p.folders().find_any_case("", "none").value_or("-");
     },
     "IN.TXT - A.TXT -"},
    {"is a folder",
     [](TestPlatform& p) {
       std::string text;
       for (const char* path : {"", "SUB", "PLAIN", "MISSING"}) text += std::to_string(p.folders().is_folder(path));
       return text;
     },
     "1100"},
    {"remove a file",
     [](TestPlatform& p) {
       const std::string removed = outcome(p.folders().remove_file("IN.TXT"));
       return removed + " " + names(p);
     },
     "ok EMPTY PLAIN SUB "},
    {"remove a missing file", [](TestPlatform& p) { return outcome(p.folders().remove_file("MISSING")); }, "error 53"},
    {"remove a folder as a file", [](TestPlatform& p) { return outcome(p.folders().remove_file("SUB")); }, "error 75"},
    {"remove in a missing folder", [](TestPlatform& p) { return outcome(p.folders().remove_file("NODIR/X")); },
     "error 53"},
    {"remove inside a file", [](TestPlatform& p) { return outcome(p.folders().remove_file("PLAIN/X")); }, "error 76"},
    {"rename a folder with what it holds",
     [](TestPlatform& p) {
       const std::string renamed = outcome(p.folders().rename("SUB", "MOVED"));
       return renamed + " " + read(p, "MOVED/A.TXT");
     },
     "ok a"},
    {"rename onto a name", [](TestPlatform& p) { return outcome(p.folders().rename("IN.TXT", "PLAIN")); }, "error 75"},
    {"rename a missing file", [](TestPlatform& p) { return outcome(p.folders().rename("MISSING", "B")); }, "error 53"},
    {"rename into a missing folder", [](TestPlatform& p) { return outcome(p.folders().rename("IN.TXT", "NODIR/X")); },
     "error 53"},
    {"rename a folder into itself", [](TestPlatform& p) { return outcome(p.folders().rename("SUB", "SUB/IN")); },
     "error 75"},
    {"make a folder",
     [](TestPlatform& p) {
       const std::string made = outcome(p.folders().make_folder("SUB/NEW"));
       return made + " " + names(p, "SUB");
     },
     "ok A.TXT NEW "},
    {"make a folder that is there", [](TestPlatform& p) { return outcome(p.folders().make_folder("PLAIN")); },
     "error 75"},
    {"make a folder in a missing one", [](TestPlatform& p) { return outcome(p.folders().make_folder("NODIR/X")); },
     "error 53"},
    {"make a folder inside a file", [](TestPlatform& p) { return outcome(p.folders().make_folder("PLAIN/X")); },
     "error 76"},
    {"remove an empty folder", [](TestPlatform& p) { return outcome(p.folders().remove_folder("EMPTY")); }, "ok"},
    {"remove a folder that holds files", [](TestPlatform& p) { return outcome(p.folders().remove_folder("SUB")); },
     "error 75"},
    {"remove a missing folder", [](TestPlatform& p) { return outcome(p.folders().remove_folder("MISSING")); },
     "error 53"},
    {"remove a file as a folder", [](TestPlatform& p) { return outcome(p.folders().remove_folder("PLAIN")); },
     "error 76"},
    {"free space where a file or nothing is",
     [](TestPlatform& p) {
       return std::to_string(p.folders().free_space("PLAIN").has_value()) +
              std::to_string(p.folders().free_space("NODIR").has_value());
     },
     "10"},
};

TEST(MemoryDisk, AnswersAsTheRealCallsDo) {
  for (const Case& c : cases) {
    TestPlatform in_memory;
    set_up(in_memory);
    TestPlatform on_disk;
    RealFolder real(on_disk);
    set_up(on_disk);
    const std::string memory_result = c.call(in_memory);
    const std::string real_result = c.call(on_disk);
    EXPECT_EQ(real_result, c.result) << c.what;
    EXPECT_EQ(memory_result, real_result) << c.what;
  }
}

// ---- Faults -------------------------------------------------------------------------------

TEST(MemoryDisk, AReadOnlyFileIsRefusedAndKeptAsOnDisk) {
  TestPlatform in_memory;
  in_memory.put_file("TEMP.BAT", "old");
  in_memory.disk().make_read_only("TEMP.BAT");
  TestPlatform on_disk;
  RealFolder real(on_disk);
  on_disk.put_file("TEMP.BAT", "old");
  ::chmod((real.path() / "TEMP.BAT").c_str(), 0444);
  for (TestPlatform* p : {&in_memory, &on_disk}) {
    EXPECT_EQ(write(*p, "TEMP.BAT", "new"), "error 75");
    EXPECT_EQ(append(*p, "TEMP.BAT", "new"), "error 75");
    EXPECT_EQ(outcome(p->folders().remove_file("TEMP.BAT")), "error 75");
    p->files().empty_existing("TEMP.BAT");
    EXPECT_EQ(read(*p, "TEMP.BAT"), "old");
  }
}

TEST(MemoryDisk, AFullDiskTakesWhatFitsAndTheOldFileStays) {
  TestPlatform in_memory;
  in_memory.put_file("TEMP.BAT", "old");
  in_memory.disk().fill_after(10);
  EXPECT_EQ(in_memory.folders().free_space(""), 10u);
  const auto short_write = [](TestPlatform& p) {
    int error = 0;
    std::string taken = std::to_string(p.files().open_output("TEMP.BAT", error)->write("@echo off\r\n"));
    return taken + " " + read(p, "TEMP.BAT");
  };
  const std::string memory_result = short_write(in_memory);
  TestPlatform on_disk;
  RealFolder real(on_disk);
  on_disk.put_file("TEMP.BAT", "old");
  // On the machine a file-size limit in a child stands for the full disk.
  const int taken_on_disk = result_in_child(
      [&] {
        int error = 0;
        return static_cast<int>(on_disk.files().open_output("TEMP.BAT", error)->write("@echo off\r\n"));
      },
      {false, 10});
  EXPECT_EQ(memory_result, "10 old");
  EXPECT_EQ(std::to_string(taken_on_disk) + " " + read(on_disk, "TEMP.BAT"), memory_result);
}

TEST(MemoryDisk, AReadOnlyFolderRefusesNewNamesButRewritesItsFilesAsForAnotherUser) {
  TestPlatform platform;
  platform.put_file("TEMP.BAT", "old");
  platform.put_folder("SUB");
  platform.disk().make_read_only("");
  EXPECT_EQ(write(platform, "NEW.TXT", "x"), "error 75");
  EXPECT_EQ(write(platform, "TEMP.BAT", "new"), "3 taken, ok, new");
  EXPECT_EQ(outcome(platform.folders().remove_file("TEMP.BAT")), "error 75");
  EXPECT_EQ(outcome(platform.folders().rename("TEMP.BAT", "X")), "error 75");
  EXPECT_EQ(outcome(platform.folders().make_folder("X")), "error 75");
  EXPECT_EQ(outcome(platform.folders().remove_folder("SUB")), "error 75");
  EXPECT_EQ(write(platform, "SUB/NEW.TXT", "x"), "1 taken, ok, x");  // a folder inside is its own
}

}  // namespace
}  // namespace con::testing
