/*
 * Runs batch files and single command lines through the interpreter on a test machine, then
 * compares the screen text, files, started programs, errorlevel and exit status with what is
 * expected. A BatchMachine holds a scratch copy of the fixture folder, a screen with scripted keys
 * and a log of programs. Tests put their files, settings and keys in place first, since the run
 * uses them, and read the transcript and log afterwards. The last tests call the batch reader,
 * line splitter and DOS name functions directly, without the interpreter.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "runbat/batch_file.h"
#include "runbat/command_line.h"
#include "runbat/dos_names.h"
#include "runbat/runbat_test_support.h"

namespace runbat::testing {

// A CR is dropped only when an LF follows it directly. A lone CR, or one at the very end, stays
// and shows up in a comparison: "a\r\nb\r" becomes "a\nb\r".
std::string TranscriptScreen::text() const {
  std::string result;
  for (size_t i = 0; i < transcript.size(); ++i) {
    if (transcript[i] == '\r' && i + 1 < transcript.size() && transcript[i + 1] == '\n') continue;
    result += transcript[i];
  }
  return result;
}

// The fixtures are copied because the batches write, rename and delete files; the source folder
// must stay as it is for the next case. The environment starts with PATH alone, so results do not
// depend on the variables of whoever runs the tests.
BatchMachine::BatchMachine(const std::filesystem::path& fixtures) {
  std::filesystem::copy(fixtures, real.path(), std::filesystem::copy_options::recursive);
  settings.environment = {{"PATH", "C:\\BIN"}};
  settings.runner_path = "/opt/runbat";
  // Finds an episode whatever its name, so a test about a missing one has to replace this
  // function.
  settings.find_episode = [](const std::string& episode) -> std::optional<std::string> {
    return "/opt/episodes/" + episode;
  };
}

// The settings are handed over at each run, so a test may change them at any time between
// construction and the run.
RunEnd BatchMachine::run(const std::string& batch, const std::vector<std::string>& arguments) {
  return run_batch(machine, settings, batch, arguments);
}

// Calls on one machine add to the same transcript and share its folder and the screen's colour
// state.
RunEnd BatchMachine::run_line(const std::string& line) { return run_command_line(machine, settings, line); }

namespace {

// Taken from the path this source was compiled under, so the source tree must still be there when
// the tests run.
const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// Read as binary so that line ends and control bytes arrive unchanged. A file that cannot be
// opened gives an empty string.
std::string fixture_text(const std::string& name) {
  std::ifstream in(fixtures / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- The table: each fixture batch, its keys, and what it must leave ----------------------

struct BatchCase {
  // Without its extension. It also names the expected screen, batch + ".OUT", and the test itself,
  // so it must be unique and hold only characters that GoogleTest allows in a test name.
  std::string batch;
  std::vector<std::string> arguments;
  // Handed out in order. Once they are used up, the next key read reports the end of the input.
  std::vector<KeyRead> keys;
  int errorlevel = 0;
  std::vector<std::pair<std::string, std::optional<std::string>>> files;  // nullopt: must not exist
  std::vector<std::pair<std::string, std::string>> environment = {};      // beside PATH
};

// The cast goes through an unsigned byte, so a character above 127 does not become a negative key
// code.
std::vector<KeyRead> typed(std::string_view text) {
  std::vector<KeyRead> keys;
  for (char c : text) keys.push_back(KeyRead::key(static_cast<std::uint8_t>(c)));
  return keys;
}

std::vector<BatchCase> batch_cases() {
  // A key read that runs out of time. The screen hands it out only to a read with a deadline; a
  // read without one discards it and takes the next key.
  const KeyRead no_key = KeyRead::of(KeyRead::Kind::timed_out);
  std::vector<KeyRead> choice_keys = typed("nCc");
  choice_keys.push_back(no_key);
  // PROGRAMS leaves 3 because the table test makes its programs exit with 3. In HOSTILE the
  // variable EVIL holds a redirection and a pipe: EVIL.TXT must not appear and A.TXT must keep
  // "first", which shows that a value is never read as operators.
  return {
      {"ECHOES", {}, {}, 0, {}},
      {"SETS", {}, {}, 0, {}},
      {"JUMPS", {}, {}, 0, {}},
      {"ARGS", {"one", "two", "three"}, {}, 0, {}},
      {"LOOPS", {}, {}, 0, {}},
      {"FILES",
       {},
       {},
       0,
       {{"JOINED.TXT", "secondfirst\x1a"},
        {"BOTH.TXT", std::nullopt},
        {"SAVES", std::nullopt},
        {"LOG.TXT", "one\r\ntwo\r\n"}}},
      {"REDIRS", {}, typed("x"), 2, {{"OUT.TXT", "kept \r\n"}, {"NUL", std::nullopt}}},
      {"CHOICES", {}, choice_keys, 255, {}},
      {"HOSTILE", {}, {}, 0, {{"EVIL.TXT", std::nullopt}, {"A.TXT", "first"}}, {{"EVIL", "x > EVIL.TXT | del *.*"}}},
      {"PROGRAMS", {}, {}, 3, {}},
      {"MESSAGES",
       {},
       {},
       0,
       {{"A.TXT", "first"}, {"B.TXT", "second"}, {"SUB", std::nullopt}, {"SAVES", std::nullopt}}},
      {"CALLS", {"one", "two"}, {}, 0, {}},
      // DOS 6's own ways, each once missed.
      {"FORREDIR", {}, {}, 0, {{"LOG.TXT", "[a]\r\n[b]\r\nfirst"}, {"ONE.TXT", "last z\r\n"}, {"NUL", std::nullopt}}},
      {"IFEQUALS", {}, {}, 3, {}},
      {"IFBLANKS", {}, {}, 0, {}},
      {"ECHOCALL", {}, {}, 0, {}},
      {"COMBINE", {}, {}, 0, {{"C.TXT", "firstsecond\x1a"}, {"A.TXT", "firstsecond\x1a"}}},
      {"CHOICEND", {}, {}, 2, {}},
      {"HOSTENV", {}, {}, 0, {}, {{"HOME", "/home/pelm"}}},
      // cmd.exe's batch language: small games in its style, played to the end.
      {"GUESS", {}, typed("10\r50\r42\rn"), 2, {}},
      {"QUEST", {}, {}, 1, {{"SAVE.TXT", "hero=Pelm\r\nweight=8\r\n"}}},
      {"CMDLANG", {}, {}, 5, {{"NUL", std::nullopt}}},
      {"CONSOLE", {}, {}, 1, {}},
  };
}

// A case shows as its batch file's name in the test's name and its failures.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.batch; }

// Holds no state. Each case builds its own BatchMachine, so the files one batch leaves cannot
// reach another.
class BatchTable : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTable, LeavesItsScreenFilesAndErrorlevel) {
  const BatchCase& c = GetParam();
  BatchMachine m(fixtures);
  m.platform.program_log().result = con::ProgramEnd::exited_with(3);
  m.settings.environment.insert(m.settings.environment.end(), c.environment.begin(), c.environment.end());
  m.screen.keys.assign(c.keys.begin(), c.keys.end());
  const RunEnd end = m.run(c.batch, c.arguments);
  EXPECT_EQ(m.screen.text(), fixture_text(c.batch + ".OUT"));
  // The status is runbat's own exit status, separate from the errorlevel: a batch that reaches its
  // end gives 0 even when its last errorlevel is 255, as in CHOICES.
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.errorlevel, c.errorlevel);
  for (const auto& [name, bytes] : c.files) {
    EXPECT_EQ(m.platform.file_bytes(name), bytes) << name;
    if (!bytes) {
      // exists() sees folders as well as files, so a SUB or SAVES folder left behind fails here
      // although it has no bytes to compare.
      EXPECT_FALSE(std::filesystem::exists(m.real.path() / name)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BatchTable, ::testing::ValuesIn(batch_cases()),
                         [](const ::testing::TestParamInfo<BatchCase>& param) { return param.param.batch; });

// ---- Programs -------------------------------------------------------------------------------

TEST(Programs, EpisodesStartByAnyOfTheirNamesWithTheBatchVariablesAndComspec) {
  // The same fixture as in the table, but without the exit code 3 set there, so the errorlevel
  // ends at 0. The size is asserted first because the lines after it index the list.
  BatchMachine n(fixtures);
  const RunEnd end = n.run("PROGRAMS");
  EXPECT_EQ(end.errorlevel, 0);
  const auto& started = n.platform.program_log().started;
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].program, "/opt/episodes/shootout");
  EXPECT_EQ(started[1].program, "/opt/episodes/commrepair");
  EXPECT_EQ(started[2].program, "/opt/episodes/countdown");
  EXPECT_EQ(started[2].arguments, std::vector<std::string>{"15"});
  const auto& env = started[0].environment;
  EXPECT_NE(std::find(env.begin(), env.end(), "PATH=C:\\BIN"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "COMSPEC=/opt/runbat"), env.end());
  EXPECT_EQ(n.screen.programs, 3);
}

// A PATH in the host's form is no DOS path: PATH answers "No Path" and SET lists only COMSPEC, yet
// %PATH% still expands and a started program receives both PATH and TERM.
TEST(Programs, TheMachinesPathStaysTheEpisodesButNamesNoDosFolder) {
  BatchMachine m(fixtures);
  m.settings.environment = {{"PATH", "/usr/games:/usr/bin"}, {"TERM", "xterm"}};
  m.run_line("path");
  m.run_line("echo %PATH%");
  m.run_line("set");
  m.run_line("shootout");
  EXPECT_EQ(m.screen.text(), "No Path\n/usr/games:/usr/bin\nCOMSPEC=/opt/runbat\n");
  const auto& env = m.platform.program_log().started.at(0).environment;
  EXPECT_NE(std::find(env.begin(), env.end(), "PATH=/usr/games:/usr/bin"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "TERM=xterm"), env.end());
}

// A program writing lines follows the screen it writes into: the terminal's
// own until the first clear, the PC's colours after it, whatever the batch
// set the variable to.
TEST(Programs, OnTheRunnersPcScreenAProgramIsToldOfItsColours) {
  BatchMachine m(fixtures);
  m.settings.environment = {{"EPISODES_SCREEN_COLOURS", "terminal"}};
  m.run_line("countdown 5");
  m.run_line("cls");
  m.run_line("countdown 5");
  const auto& started = m.platform.program_log().started;
  ASSERT_EQ(started.size(), 2u);
  // Entries are counted, not just looked for, so the old value must be replaced after CLS; a
  // second entry of the same name beside it would fail.
  const auto count = [](const std::vector<std::string>& env, const std::string& entry) {
    return std::count(env.begin(), env.end(), entry);
  };
  EXPECT_EQ(count(started[0].environment, "EPISODES_SCREEN_COLOURS=terminal"), 1);
  EXPECT_EQ(count(started[0].environment, "EPISODES_SCREEN_COLOURS=pc"), 0);
  EXPECT_EQ(count(started[1].environment, "EPISODES_SCREEN_COLOURS=pc"), 1);
  EXPECT_EQ(count(started[1].environment, "EPISODES_SCREEN_COLOURS=terminal"), 0);
}

TEST(Programs, AnEpisodeThatIsNotInstalledIsABadCommandNamingIt) {
  BatchMachine m(fixtures);
  m.settings.find_episode = [](const std::string&) { return std::nullopt; };
  m.run_line("countdown 5");
  EXPECT_EQ(m.screen.text(), "Bad command or file name\n(countdown is not installed beside runbat or on the PATH)\n");
  EXPECT_TRUE(m.platform.program_log().started.empty());
}

TEST(Programs, TheHandOffIsReadBackThroughCallAndTestedWithIf) {
  BatchMachine m(fixtures);
  // Plays the part of the episode by leaving TEMP.BAT in the folder it was started in. The value
  // ends in a space, so the IF line becomes "if F1 ==F1 goto won" and must still count as equal.
  m.platform.program_log().on_start = [&](const con::ProgramStart& start) {
    std::ofstream(m.real.path() / start.folder / "TEMP.BAT", std::ios::binary) << "set ORUN=F1 \r\n";
    return con::ProgramEnd::exited_with(0);
  };
  std::ofstream(m.real.path() / "DUEL.BAT", std::ios::binary)
      << "@echo off\r\nshootout\r\ncall TEMP.BAT\r\nif %ORUN%==F1 goto won\r\necho lost\r\n:won\r\necho won\r\n";
  m.run("DUEL");
  EXPECT_EQ(m.screen.text(), "won\n");
}

TEST(Programs, CtrlCInAProgramAsksToTerminateTheBatchJob) {
  BatchMachine m(fixtures);
  m.platform.program_log().result = con::ProgramEnd::signalled_by(SIGINT);
  std::ofstream(m.real.path() / "TWO.BAT", std::ios::binary)
      << "@shootout\r\n@echo next\r\n@shootout\r\n@echo never\r\n";
  // Both programs end by SIGINT, so the question comes twice. The n goes on with "next"; the Y
  // ends the job with status 130 before "never".
  m.screen.type("nY");
  const RunEnd end = m.run("TWO");
  EXPECT_EQ(m.screen.text(), "^C\nTerminate batch job (Y/N)?n\nnext\n^C\nTerminate batch job (Y/N)?Y\n");
  EXPECT_EQ(end.status, 130);
  EXPECT_EQ(end.errorlevel, 255);
}

TEST(Programs, CtrlCAtAKeyReadAsksAndNGoesOnWithTheNextLine) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "P.BAT", std::ios::binary) << "@pause\r\n@echo next\r\n";
  // The interruption is queued ahead of the answer: PAUSE takes the first, and the question it
  // raises takes the N.
  m.screen.keys.push_back(KeyRead::of(KeyRead::Kind::interrupted));
  m.screen.type("N");
  const RunEnd end = m.run("P");
  EXPECT_EQ(m.screen.text(), "Press any key to continue . . .^C\nTerminate batch job (Y/N)?N\nnext\n");
  EXPECT_EQ(end.status, 0);
}

TEST(Programs, TheEndOfTheInputAtPauseEndsTheRunnerWithStatusOne) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "P.BAT", std::ios::binary) << "@pause\r\n@echo never\r\n";
  // No keys are scripted, so PAUSE meets the end of the input at once.
  EXPECT_EQ(m.run("P").status, 1);
  EXPECT_EQ(m.screen.text(), "Press any key to continue . . .");
}

TEST(Programs, ACommandLineRunsQuitBatWithItsArguments) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "QUIT.BAT", std::ios::binary) << "@echo off\r\necho Quit: %1\r\n";
  m.run_line("quit timeover");
  EXPECT_EQ(m.screen.text(), "Quit: timeover\n");
}

TEST(Programs, TheRunnersOwnArgumentsAreDataOneWordEach) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "SHOW.BAT", std::ios::binary) << "@echo [%1] [%2]\r\n";
  // Each argument stays one word with its spaces and operators, unlike a variable's value in a
  // CALL line, which is split at its spaces.
  m.run("SHOW", {"x > EVIL.TXT", "a|del *.*"});
  EXPECT_EQ(m.screen.text(), "[x > EVIL.TXT] [a|del *.*]\n");
  EXPECT_FALSE(std::filesystem::exists(m.real.path() / "EVIL.TXT"));
  EXPECT_EQ(m.platform.file_bytes("A.TXT"), "first");
}

TEST(Programs, ExitEndsTheRunnerFromInsideACall) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "OUTER.BAT", std::ios::binary) << "@call INNER\r\n@echo never\r\n";
  std::ofstream(m.real.path() / "INNER.BAT", std::ios::binary) << "@exit\r\n";
  // EXIT in the inner batch does not return to the outer one, so the outer's next line never
  // prints.
  EXPECT_EQ(m.run("OUTER").status, 0);
  EXPECT_EQ(m.screen.text(), "");
}

TEST(Programs, RecursiveCallsStopAtTheirLimitInsteadOfGrowingForEver) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "SELF.BAT", std::ios::binary) << "@call self\r\n";
  EXPECT_EQ(m.run("SELF").status, 0);
  // The message appears once: the innermost CALL fails and the outer ones then end quietly, with
  // status 0.
  EXPECT_EQ(m.screen.text(), "Insufficient memory\n");
}

// A line's structure is kept from its first run: the values it takes at each
// later run stay data, and a batch written again between CALLs runs as it is now.
TEST(Programs, AKeptLineTakesItsValuesAnewAtEachRunAndARewrittenBatchRunsAsItIsNow) {
  BatchMachine m(fixtures);
  m.settings.environment.emplace_back("BAD", "x > EVIL.TXT | del *.*");
  std::ofstream(m.real.path() / "SUB.BAT", std::ios::binary) << "@echo first\r\n";
  // The first pass prints [one], sets V to the value of BAD and jumps back. The second prints that
  // value, finds both sides equal and goes to B. There SUB runs, is overwritten, and runs again
  // with its new text.
  std::ofstream(m.real.path() / "LOOP.BAT", std::ios::binary)
      << "@echo off\r\nset V=one\r\n:A\r\necho [%V%]\r\nif \"%V%\"==\"%BAD%\" goto B\r\nset V=%BAD%\r\n"
         "goto A\r\n:B\r\ncall SUB\r\necho @echo second>SUB.BAT\r\ncall SUB\r\n";
  m.run("LOOP");
  EXPECT_EQ(m.screen.text(), "[one]\n[x > EVIL.TXT | del *.*]\nfirst\nsecond\n");
  EXPECT_FALSE(std::filesystem::exists(m.real.path() / "EVIL.TXT"));
  EXPECT_EQ(m.platform.file_bytes("A.TXT"), "first");
}

// A batch named with its extension is opened under its upper-case name at
// once; any other spelling on the disk, and a folder of that name, are still
// found as before.
TEST(Programs, ACallFindsItsBatchWhateverItsCaseAndAFolderIsNoBatch) {
  BatchMachine m(fixtures);
  std::ofstream(m.real.path() / "Sub.bat", std::ios::binary) << "@echo sub %1\r\n";
  std::ofstream(m.real.path() / "UP.BAT", std::ios::binary) << "@echo up\r\n";
  // A folder whose name fits the CALL. It is reported as a missing batch file, and the line after
  // it still runs.
  std::filesystem::create_directory(m.real.path() / "F.BAT");
  std::ofstream(m.real.path() / "T.BAT", std::ios::binary)
      << "@call SUB.BAT one\r\n@call sub.Bat two\r\n@call up.bat\r\n@call F.BAT\r\n@echo end\r\n";
  m.run("T.BAT");
  EXPECT_EQ(m.screen.text(), "sub one\nsub two\nup\nBatch file missing\nend\n");
}

// CALL's command is kept with its line too, and its name and arguments are
// still the values of each run: a loop calls another batch when %B% changes.
TEST(Programs, AKeptCallTakesItsBatchAndArgumentsAnewAtEachRun) {
  BatchMachine m(fixtures);
  m.settings.environment.emplace_back("BAD", "x > EVIL.TXT");
  std::ofstream(m.real.path() / "ONE.BAT", std::ios::binary) << "@echo one [%1] [%2] [%3]\r\n";
  // TWO clears B, and the caller sees that because both share one environment. The IF after the
  // second CALL then finds an empty B and ends the loop.
  std::ofstream(m.real.path() / "TWO.BAT", std::ios::binary) << "@echo two [%1]\r\n@set B=\r\n";
  std::ofstream(m.real.path() / "LOOP.BAT", std::ios::binary)
      << "@echo off\r\nset B=ONE\r\nset A=%BAD%\r\n:A\r\ncall %B%.BAT %A%\r\nif \"%B%\"==\"\" goto END\r\n"
         "set B=TWO\r\nset A=2\r\ngoto A\r\n:END\r\n";
  m.run("LOOP");
  EXPECT_EQ(m.screen.text(), "one [x] [>] [EVIL.TXT]\ntwo [2]\n");
  EXPECT_FALSE(std::filesystem::exists(m.real.path() / "EVIL.TXT"));
}

// ---- The pure layers --------------------------------------------------------------------------

TEST(BatchFileReader, TakesCrLfAndLfLinesAndStopsAtCtrlZ) {
  // Ctrl-Z ends the file even in mid-line, so "three" is kept and "four" is lost. The literal is
  // split because the f of "four" would otherwise be read as another digit of the \x escape.
  const BatchFile file = read_batch_file(
      "one\r\ntwo\nthree\x1a"
      "four\r\n");
  EXPECT_EQ(file.lines, (std::vector<std::string>{"one", "two", "three"}));
  const BatchFile labelled = read_batch_file("echo\r\n:Start here\r\n::comment\r\n  :end\r\n");
  // The result is one more than the label's index counted from 0: ":Start here" at index 1 gives
  // 2, and "  :end" at 3 gives 4, which here equals the number of lines. Only the label's first
  // word counts, in either case.
  EXPECT_EQ(find_label(labelled, "START"), 2u);
  EXPECT_EQ(find_label(labelled, "end"), 4u);
  EXPECT_EQ(find_label(labelled, "STARTING"), std::nullopt);  // eight characters compared: STARTING != START
  EXPECT_EQ(find_label(labelled, ""), std::nullopt);
  EXPECT_TRUE(line_start("  @ echo off").hidden);
  EXPECT_EQ(line_start("  @ echo off").rest, "echo off");
}

TEST(LineSplitter, FindsPipesAndRedirectionsInTheTextAsWritten) {
  // The line is split before its references are replaced, so %F% is still in the text. Only the
  // operators and their names are cut out; the spaces around them stay, hence the two after %F%.
  const auto commands = split_pipeline("type %F% >> LOG.TXT <IN.TXT| more > CON");
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].text, "type %F%  ");
  EXPECT_EQ(commands[0].redirections,
            (std::vector<Redirection>{{Redirection::Kind::append, "LOG.TXT"}, {Redirection::Kind::input, "IN.TXT"}}));
  EXPECT_EQ(commands[1].text, " more ");
  EXPECT_EQ(commands[1].redirections, (std::vector<Redirection>{{Redirection::Kind::output, "CON"}}));
}

TEST(LineSplitter, ReplacesReferencesAsData) {
  References refs;
  refs.variable = [](std::string_view name) -> std::optional<std::string> {
    if (name == "V") return std::string("a > b | c");
    return std::nullopt;
  };
  refs.argument = [](int i) { return i == 1 ? std::string("first") : std::string(); };
  // An unset variable and a missing argument become nothing, leaving their spaces behind. %%
  // becomes one %, and the unpaired % after 50 is dropped.
  EXPECT_EQ(expand("[%V%] %1 %2 %% %UNSET% 50%", refs), "[a > b | c] first  %  50");
  refs.for_name = 'f';
  refs.for_value = "X.TXT";
  // The FOR variable is matched by exact case: %%f takes its value, while %%F is only %% followed
  // by F.
  EXPECT_EQ(expand("%%f %%F", refs), "X.TXT %F");
  EXPECT_EQ(command_words("ECHO.").word, "ECHO");
  EXPECT_EQ(command_words("cd..").tail, "..");
  EXPECT_EQ(command_words("  %GAME% 15").word, "%GAME%");
  EXPECT_EQ(command_words("ECHOES.BAT").word, "ECHOES.BAT");
}

TEST(DosNames, WildcardsMatchAndMapAsDosDid) {
  EXPECT_TRUE(matches_wildcards("*.*", "ADVENT.BAT"));
  EXPECT_TRUE(matches_wildcards("*.bat", "advent.BAT"));
  // A ? may also stand for no character at the end of the name, but never for two, as the next
  // line shows.
  EXPECT_TRUE(matches_wildcards("A?.TXT", "A.TXT"));
  EXPECT_FALSE(matches_wildcards("?.TXT", "AB.TXT"));
  EXPECT_FALSE(matches_wildcards("*.BAT", "ADVENT.BAK"));
  EXPECT_EQ(apply_wildcards("*.BAK", "save.txt"), "SAVE.BAK");
  // Characters are taken by position: the ? is fifth and takes the 1 of SAVE1, and the * takes the
  // whole extension.
  EXPECT_EQ(apply_wildcards("GAME?.*", "SAVE1.SAV"), "GAME1.SAV");
}

TEST(DosNames, NamesResolveWhateverTheirCaseInsideDriveC) {
  con::testing::TestPlatform platform;
  platform.put_folder("Saves");
  platform.put_file("Saves/game.sav", "x");
  DosNames names(platform.folders());
  const auto found = names.resolve("C:\\SAVES\\GAME.SAV");
  ASSERT_TRUE(found && found->exists);
  // What exists keeps its spelling on the disk. A new name is put in upper case, but under its
  // folder's real spelling: Saves/NEW.SAV.
  EXPECT_EQ(found->path(), "Saves/game.sav");
  const auto fresh = names.resolve("saves\\new.sav");
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->exists);
  EXPECT_EQ(fresh->path(), "Saves/NEW.SAV");
  EXPECT_EQ(names.folder("..\\..\\saves"), "Saves");  // C:\.. stays C:\ .
  EXPECT_EQ(names.resolve("D:\\X"), std::nullopt);
  EXPECT_EQ(names.resolve("..\\etc/passwd"), std::nullopt);
}

}  // namespace
}  // namespace runbat::testing
