// The Console's command line, files and their error numbers, over files in
// memory (console/posix/src/console_files_test.cpp meets the real refusals).
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "console/ascii.h"
#include "console/console.h"
#include "console/testing/test_platform.h"

namespace con {
namespace {

using testing::fatal_number;
using testing::TestPlatform;
using Names = std::set<std::string>;

// ---- Command line -------------------------------------------------------------

TEST(CommandLine, DropsLeadingBlanksAndKeepsTrailingOnes) {
  const std::pair<const char*, const char*> cases[] = {
      {"   15  ", "15  "}, {"", ""}, {"   ", ""}, {"15", "15"}, {" \t7", "\t7"}};
  for (const auto& [tail, text] : cases) {
    TestPlatform platform;
    platform.tail = tail;
    Console console(platform, DisplayMode::inline_lines());
    EXPECT_EQ(console.command_line_text(), text) << '"' << tail << '"';
  }
}

TEST(CommandLine, NumberIsStoredRoundedHalfToEven) {
  TestPlatform platform;
  Console console(platform, DisplayMode::inline_lines());
  const std::pair<const char*, int> cases[] = {{"12.5", 12}, {"13.5", 14}, {"abc", 0}, {"", 0}, {"15  ", 15}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(to_int16(console.number_from_text(text)), value) << text;
  }
  EXPECT_EQ(console.number_from_text("12.5"), 12.5);
  EXPECT_EQ(fatal_number([&] { to_int16(console.number_from_text("32768")); }), error::overflow);
}

// ---- Reading numbers -----------------------------------------------------------

TEST(ReadFileNumber, TakesFieldsByTheirSeparators) {
  struct Case {
    std::string bytes;
    std::vector<double> numbers;  // read one after another; then the end (62)
  };
  const Case cases[] = {
      {"1 \r\n", {1}},
      {" 5 \r\n", {5}},
      {"word 7\r\n", {0, 7}},
      {"1,2\r\n3", {1, 2, 3}},
      {"1\t2 \r\n", {12}},    // a tab inside the field is dropped
      {"1\n2\r\n", {12}},     // and so is a line feed
      {"4 \t\n ,9", {4, 9}},  // blanks, tabs and line feeds before the comma
      {"1\r5\r\n", {1, 5}},   // a lone carriage return ends the field too
      {"1\r\n\r\n", {1, 0}},  // an empty line is an empty field
      {"-3.5e1,&H1F\r\n", {-35, 31}},
      {"8\x1a"
       "9",
       {8}},                                        // nothing is read past the end-of-file mark
      {std::string(260, '0') + "7", {0, 7}},        // a field holds at most 255 bytes
      {std::string(126, ' ') + "12345 ", {12345}},  // across the 128-byte buffer
  };
  for (const Case& c : cases) {
    TestPlatform platform;
    Console console(platform, DisplayMode::inline_lines());
    platform.put_file("IN.TXT", c.bytes);
    console.open_input_file(1, "in.txt");
    for (double expected : c.numbers) EXPECT_EQ(console.read_file_number(1), expected) << c.bytes;
    EXPECT_EQ(fatal_number([&] { console.read_file_number(1); }), error::input_past_end) << c.bytes;
  }
}

TEST(ReadFileNumber, EmptyOrBlankFileIsPastTheEnd) {
  for (const char* bytes : {"", "   ", "\x1a"}) {
    TestPlatform platform;
    Console console(platform, DisplayMode::inline_lines());
    platform.put_file("TEMP.SET", bytes);
    console.open_input_file(1, "temp.set");
    EXPECT_EQ(fatal_number([&] { console.read_file_number(1); }), error::input_past_end) << bytes;
  }
}

// ---- Error numbers ----------------------------------------------------------------

TEST(FileErrors, EachMisuseHasItsNumber) {
  TestPlatform platform;
  Console console(platform, DisplayMode::inline_lines());
  platform.put_file("IN.TXT", "1\r\n");
  platform.put_file("PLAIN", "x");

  EXPECT_EQ(fatal_number([&] { console.read_file_number(1); }), error::bad_file_number);
  EXPECT_EQ(fatal_number([&] { console.write_file_text(1, "x"); }), error::bad_file_number);
  EXPECT_EQ(fatal_number([&] { console.end_file_line(2); }), error::bad_file_number);
  EXPECT_EQ(fatal_number([&] { console.open_input_file(1, "missing.txt"); }), error::file_not_found);
  EXPECT_EQ(fatal_number([&] { console.open_input_file(1, "nodir/in.txt"); }), error::path_not_found);
  EXPECT_EQ(fatal_number([&] { console.open_output_file(1, "nodir/out.txt"); }), error::path_not_found);
  EXPECT_EQ(fatal_number([&] { console.open_input_file(1, "plain/in.txt"); }), error::path_not_found);
  // A folder is no file to read or write: access denied, not an empty file.
  platform.put_folder("FOLDER");
  EXPECT_EQ(fatal_number([&] { console.open_input_file(1, "folder"); }), error::path_file_access);
  EXPECT_EQ(fatal_number([&] { console.open_output_file(1, "folder"); }), error::path_file_access);
  for (const char* name : {"", "*.txt", "in.tx?"}) {
    EXPECT_EQ(fatal_number([&] { console.open_input_file(1, name); }), error::bad_file_name) << name;
    EXPECT_EQ(fatal_number([&] { console.open_output_file(1, name); }), error::bad_file_name) << name;
  }

  console.open_input_file(1, "IN.txt");
  EXPECT_EQ(fatal_number([&] { console.open_input_file(1, "in.txt"); }), error::file_already_open);
  EXPECT_EQ(fatal_number([&] { console.open_output_file(1, "out.txt"); }), error::file_already_open);
  EXPECT_EQ(fatal_number([&] { console.write_file_text(1, "x"); }), error::bad_file_mode);
  EXPECT_EQ(fatal_number([&] { console.end_file_line(1); }), error::bad_file_mode);
  console.open_output_file(2, "out.txt");
  EXPECT_EQ(fatal_number([&] { console.read_file_number(2); }), error::bad_file_mode);
  console.close_all_files();
  console.close_all_files();  // closing with nothing open does nothing
  EXPECT_EQ(fatal_number([&] { console.read_file_number(1); }), error::bad_file_number);
}

// ---- Writing ------------------------------------------------------------------------

TEST(WriteFile, WritesExactlyTheBytesAndReplacesTheOldFileOnClose) {
  TestPlatform platform;
  Console console(platform, DisplayMode::inline_lines());
  platform.put_file("TEMP.BAT", "old content that is longer\r\n");
  console.open_output_file(1, "temp.bat");
  console.write_file_text(1, "@echo off");
  console.end_file_line(1);
  console.write_file_text(1, "");
  console.write_file_text(1, "set X= 5");
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old content that is longer\r\n");  // until closed
  console.close_all_files();
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "@echo off\r\nset X= 5");
  EXPECT_EQ(platform.names(), Names{"TEMP.BAT"});
}

TEST(WriteFile, DestroyingTheConsoleWithAFileOpenLeavesTheOldFile) {
  TestPlatform platform;
  platform.put_file("TEMP.BAT", "old");
  {
    Console console(platform, DisplayMode::inline_lines());
    console.open_output_file(1, "temp.bat");
    console.write_file_text(1, "new");
  }
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old");
  EXPECT_EQ(platform.names(), Names{"TEMP.BAT"});
}

TEST(WriteFile, AReadOnlyFileOrFolderRefusesTheFileAndKeepsWhatIsThere) {
  struct Case {
    const char* read_only;  // "" is the folder itself
    const char* name;
    std::optional<std::string> left;
  };
  const Case cases[] = {{"TEMP.BAT", "temp.bat", "old"}, {"", "new.txt", std::nullopt}};
  for (const Case& c : cases) {
    TestPlatform platform;
    platform.put_file("TEMP.BAT", "old");
    platform.disk().make_read_only(c.read_only);
    Console console(platform, DisplayMode::inline_lines());
    EXPECT_EQ(fatal_number([&] { console.open_output_file(1, c.name); }), error::path_file_access) << c.name;
    EXPECT_EQ(platform.file_bytes(ascii_upper(c.name)), c.left) << c.name;
    EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old") << c.name;
    EXPECT_EQ(platform.names(), Names{"TEMP.BAT"}) << c.name;
  }
}

TEST(WriteFile, FullDiskIsErrorSixtyOneAndLeavesTheOldFile) {
  TestPlatform platform;
  platform.put_file("TEMP.BAT", "old");
  platform.disk().fill_after(10);
  Console console(platform, DisplayMode::inline_lines());
  const int number = fatal_number([&] {
    console.open_output_file(1, "temp.bat");
    console.write_file_text(1, "@echo off");  // 9 bytes fit
    console.end_file_line(1);                 // the 11th does not
    console.close_all_files();
  });
  EXPECT_EQ(number, error::disk_full);
  EXPECT_EQ(platform.file_bytes("TEMP.BAT"), "old");
  EXPECT_EQ(platform.names(), Names{"TEMP.BAT"});
}

// ---- Environment read-back --------------------------------------------------------------

TEST(ReadBack, EchoesTheVariableIntoTempSetAndReadsItsLeadingNumber) {
  struct Case {
    std::optional<std::string> temp_set;  // what the interpreter left; nullopt: nothing
    int value;                            // or the error number
    int error;
  };
  const Case cases[] = {
      {"1 \r\n", 1, 0},
      {" 5 \r\n", 5, 0},
      {"word 7 \r\n", 0, 0},
      {"ECHO is on\r\n", 0, 0},
      {"12.5 \r\n", 12, 0},
      {"-13.5 \r\n", -14, 0},
      {"", 0, error::input_past_end},
      {std::nullopt, 0, error::file_not_found},
      {"32768 \r\n", 0, error::overflow},
  };
  for (const Case& c : cases) {
    TestPlatform platform;  // the recorded command writes nothing; the test plays the interpreter
    if (c.temp_set) platform.put_file("TEMP.SET", *c.temp_set);
    Console console(platform, DisplayMode::inline_lines());
    int value = 0;
    const int error = fatal_number([&] { value = console.read_back_variable("DIEM"); });
    EXPECT_EQ(error, c.error) << c.temp_set.value_or("(none)");
    if (c.error == 0) {
      EXPECT_EQ(value, c.value) << *c.temp_set;
    }
    EXPECT_EQ(platform.commands().commands, std::vector<std::string>{"echo %DIEM% > temp.set"});
  }
}

TEST(ReadBack, AFailedEchoIsNeverReadFromAnEarlierTempSet) {
  const std::pair<EchoOutcome, int> cases[] = {{EchoOutcome::not_created, error::file_not_found},
                                               {EchoOutcome::not_written_whole, error::input_past_end}};
  for (const auto& [outcome, number] : cases) {
    TestPlatform platform;
    platform.put_file("TEMP.SET", "7 \r\n");  // another variable's, or another user's
    platform.commands().result.echo = outcome;
    Console console(platform, DisplayMode::inline_lines());
    EXPECT_EQ(fatal_number([&] { console.read_back_variable("DIEH"); }), number);
  }
}

TEST(ReadBack, ClosesTheFileAndLeavesTempSetBehind) {
  TestPlatform platform;
  platform.put_file("TEMP.SET", "7 \r\n");
  Console console(platform, DisplayMode::inline_lines());
  EXPECT_EQ(console.read_back_variable("SND"), 7);
  EXPECT_EQ(console.read_back_variable("DIEH"), 7);  // file number 1 was free again
  EXPECT_EQ(platform.file_bytes("TEMP.SET"), "7 \r\n");
}

}  // namespace
}  // namespace con
