// The answers that need no invoice: usage line, version object, usage and file errors,
// each with its exit code, one line on stdout and nothing on stderr.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "run_binary.hpp"

namespace quorvel::test {
namespace {

// Runs the program with arguments and files that mostly lead to a refusal and compares exit code
// and output with the expected answer. error_line builds the expected stdout, so these comparisons
// are byte for byte. The command lines and the faulty page texts are tables run through the
// fixtures Calls and BadPages, while the tests on files make their own FIFO, socket, locked or
// oversized file in a ScratchDir. Together they also pin the order of the program's checks:
// arguments, then page texts, then input files.
const std::string kUsage =
    "Aufruf: quorvel --json [--xml] [--pages <seiten.json>] [--name <anzeigename>]... <datei> [<datei2>] | "
    "--version";

std::string error_line(const std::string& message) {
  return nlohmann::json{{"core", "v1.0.4"}, {"error", message}}.dump(-1, ' ', false) + "\n";
}

// The title becomes part of the gtest name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct CallCase {
  const char* title;
  std::vector<std::string> args;
  int exit_code;
  std::string out;
};

class Calls : public testing::TestWithParam<CallCase> {};

TEST_P(Calls, AnswerWithTheirLineAndExitCode) {
  const CallCase& c = GetParam();
  ProgramRun result = run_quorvel(c.args);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, "");
}

// The first deciding argument from the left wins: -h before --bogus prints the help with exit code
// 0, --bogus before --version is a usage error with 2. Help is the bare usage line, not a JSON
// object. Option names are case-sensitive, yet -H is taken as a file name and so ends with 1, the
// code of file errors, instead of 2. The missing files are relative names, so none of them may
// exist in the directory the tests run in.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Calls,
    testing::Values(CallCase{"no_argument", {}, 2, error_line(kUsage)},
                    CallCase{"only_options", {"--json", "--xml"}, 2, error_line(kUsage)},
                    CallCase{"help", {"--help"}, 0, kUsage + "\n"},
                    CallCase{"short_help_before_unknown", {"-h", "--bogus"}, 0, kUsage + "\n"},
                    CallCase{"unknown_before_version", {"--bogus", "--version"}, 2, error_line(kUsage)},
                    CallCase{"double_dash_alone", {"--", "x.xml"}, 2, error_line(kUsage)},
                    CallCase{"option_in_other_case", {"--Xml", "x.xml"}, 2, error_line(kUsage)},
                    CallCase{"name_without_value", {"x.xml", "--name"}, 2, error_line(kUsage)},
                    CallCase{"pages_without_value", {"x.xml", "--pages"}, 2, error_line(kUsage)},
                    CallCase{"three_files", {"a", "b", "c"}, 2, error_line(kUsage)},
                    CallCase{"single_dash_is_a_file", {"-H"}, 1, error_line("-H: No such file or directory")},
                    CallCase{"missing_file", {"--json", "does-not-exist.xml"}, 1,
                             error_line("does-not-exist.xml: No such file or directory")},
                    CallCase{"directory", {"--json", "/"}, 1, error_line("/ ist keine Datei.")},
                    CallCase{"pages_file_missing", {"--pages", "no-pages.json", "x.xml"}, 2,
                             error_line("Seitentexte nicht lesbar: No such file or directory")}),
    [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.title); });

TEST(Version, PrintsTheVersionObjectWhateverFollows) {
  ProgramRun result = run_quorvel({"--version", "x.xml", "--bogus"});
  EXPECT_EQ(result.exit_code, 0);
  // back() on an empty string is undefined, so the test has to stop here if nothing was printed.
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  auto object = nlohmann::json::parse(result.out);
  EXPECT_EQ(object["core"], "v1.0.4");
  EXPECT_EQ(object["program"], "quorvel");
  EXPECT_EQ(object["en16931"], "EN 16931 Validation Artefacts 1.3.16 (CEN/TC 434)");
  EXPECT_EQ(object["xrechnung"], "XRechnung-Schematron 2.5.1-SNAPSHOT für XRechnung 3.0.2 (KoSIT)");
  EXPECT_EQ(object["xsd"], "XML-Schemata UBL 2.1 (OASIS) und UN/CEFACT CII D16B");
  EXPECT_EQ(object.size(), 7u);
  // size() counts bytes of UTF-8, not characters: an ü in the text counts as two.
  EXPECT_EQ(object["scope"].get<std::string>().size(), 269u);
}

TEST(Arguments, InvalidUtf8PanicsOnTheMainThreadWith101) {
  // The byte 0xff occurs nowhere in valid UTF-8. The hex escape ends at the dot, since that is no
  // hex digit.
  ProgramRun result = run_quorvel({"--json", "\xff.xml"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("quorvel: panicked at src/")) << result.err;
  EXPECT_EQ(result.err.back(), '\n');
}

TEST(InputFiles, FileOverTheLimitIsRefusedWithoutReading) {
  ScratchDir dir;
  std::string path = dir.write("big.xml", "");
  // The limit is 256 * 1024 * 1024 = 268435456 bytes, and the file is one byte longer. Resizing
  // sets the length without writing the content, so the test stays quick.
  std::filesystem::resize_file(path, 268435456 + 1);
  ProgramRun result = run_quorvel({"--json", path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line(path + " ist zu groß (256 MB)."));
}

TEST(InputFiles, FifoIsNoFileAndDoesNotBlock) {
  ScratchDir dir;
  std::string path = (dir.path() / "pipe.xml").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and run_quorvel waits for the program
  // without a time limit. A program that opened the pipe that way would hang the test here instead
  // of failing it.
  ProgramRun result = run_quorvel({"--json", path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line(path + " ist keine Datei."));
}

// The metadata is judged before the file is opened: a socket, which no one can open for
// reading, is no file rather than a system error.
TEST(InputFiles, SocketIsNoFile) {
  ScratchDir dir;
  const std::string path = (dir.path() / "in.xml").string();
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a small fixed array. The path must be strictly shorter, because strcpy also writes
  // the closing NUL; a long temporary directory makes the test fail here.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  // bind alone creates the entry in the file system, so no listen is needed. Closing the socket
  // leaves the entry in place; the ScratchDir removes it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ProgramRun result = run_quorvel({"--json", path});
  ::close(sock);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line(path + " ist keine Datei."));
}

// Without read permission, an entry that is no file, or one over the limit, is judged by
// its metadata before any open could fail.
TEST(InputFiles, MetadataIsJudgedBeforeThePermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  const std::filesystem::path locked_dir = dir.path() / "locked";
  std::filesystem::create_directories(locked_dir);
  std::filesystem::permissions(locked_dir, std::filesystem::perms::none);
  // Reading the metadata of an entry needs search permission on its parent directory only, so the
  // program can still tell that this is a directory.
  EXPECT_EQ(run_quorvel({"--json", locked_dir.string()}).out, error_line(locked_dir.string() + " ist keine Datei."));
  std::string big = dir.write("big.xml", "");
  std::filesystem::resize_file(big, 268435456 + 1);
  std::filesystem::permissions(big, std::filesystem::perms::none);
  EXPECT_EQ(run_quorvel({"--json", big}).out, error_line(big + " ist zu groß (256 MB)."));
  // The ScratchDir must be able to list this directory to clear it away. The locked file needs no
  // such step, as deleting it depends on the directory that holds it.
  std::filesystem::permissions(locked_dir, std::filesystem::perms::owner_all);
}

TEST(InputFiles, UnreadableFileGivesTheSystemText) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ScratchDir dir;
  std::string path = dir.write("locked.xml", "<a/>");
  // A small regular file passes the checks on kind and size, so here it is the opening that fails
  // and the system's text that is reported.
  std::filesystem::permissions(path, std::filesystem::perms::none);
  ProgramRun result = run_quorvel({"--json", path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line(path + ": Permission denied"));
}

TEST(InputFiles, TooShortPdfHeaderIsNeitherPdfNorXml) {
  ScratchDir dir;
  // Four bytes without the dash that the other PDF tests write ("%PDF-1.4"), so the .pdf extension
  // alone does not make the file a PDF. This message carries the bare file name, whereas the
  // refusals by metadata or permission carry the whole path.
  std::string path = dir.write("a.pdf", "%PDF");
  ProgramRun result = run_quorvel({"--json", path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line("a.pdf: Weder PDF noch Rechnungs-XML (UBL/CII)."));
}

TEST(InputFiles, DisplayNameFromNameOptionNamesTheUnknownFile) {
  ScratchDir dir;
  std::string path = dir.write("data.bin", "hello");
  ProgramRun result = run_quorvel({"--name", "Anzeige.bin", "--json", path});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, error_line("Anzeige.bin: Weder PDF noch Rechnungs-XML (UBL/CII)."));
}

TEST(InputFiles, TwoXmlFilesAreRefusedAfterBothWereRead) {
  ScratchDir dir;
  std::string a = dir.write("a.xml", "<a/>");
  std::string b = dir.write("b.xml", "<b/>");
  // Neither root element is an invoice, yet the answer concerns the combination of files: the
  // pairing is refused before the content is.
  ProgramRun result = run_quorvel({"--json", a, b});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, error_line("Bitte höchstens eine PDF und eine XML gemeinsam übergeben."));
}

TEST(InputFiles, UnreadablePdfStillEndsWithAReport) {
  ScratchDir dir;
  // The header starts only after seven other bytes and no PDF object follows. The file still
  // counts as a PDF, so its defect goes into the report's pdf.error and the exit code stays 0.
  std::string path = dir.write("r.pdf", "garbage%PDF-1.7\n");
  ProgramRun result = run_quorvel({"--json", path});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["kind"], "pdf");
  EXPECT_TRUE(report["pdf"]["info"].is_null());
  EXPECT_TRUE(report["pdf"]["error"].is_string());
  EXPECT_EQ(report["result"]["code"], "no_einvoice");
}

TEST(InputFiles, TwoPdfsAreRefusedWithExitCode2) {
  ScratchDir dir;
  // Called without --json, the program still answers with the same JSON error line.
  ProgramRun result = run_quorvel({dir.write("a.pdf", "%PDF-1.4"), dir.write("b.pdf", "%PDF-1.4")});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, error_line("Bitte höchstens eine PDF und eine XML gemeinsam übergeben."));
}

// Only the start of the reason is compared. For errors raised by the JSON library that is just the
// exception's class name, so its detailed wording may change without breaking a case.
struct PagesCase {
  const char* title;
  std::string content;
  std::string reason_start;  // the start of the text after "Seitentexte nicht lesbar: "
};

class BadPages : public testing::TestWithParam<PagesCase> {};

TEST_P(BadPages, EndTheRunWithExitCode2BeforeAnyFile) {
  ScratchDir dir;
  std::string pages = dir.write("pages.json", GetParam().content);
  // The input file is missing too, which alone would give exit code 1. Code 2 with the page-text
  // message shows that the page texts are judged first.
  ProgramRun result = run_quorvel({"--pages", pages, "--json", "does-not-exist.xml"});
  EXPECT_EQ(result.exit_code, 2);
  auto object = nlohmann::json::parse(result.out);
  std::string prefix = "Seitentexte nicht lesbar: " + GetParam().reason_start;
  EXPECT_TRUE(object["error"].get<std::string>().starts_with(prefix)) << object["error"];
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    PageTexts, BadPages,
    testing::Values(PagesCase{"byte_order_mark", "\xEF\xBB\xBF[\"a\"]", "expected value at line 1 column 1"},
                    PagesCase{"not_utf8", "[\"\xC3\x28\"]", "stream did not contain valid UTF-8"},
                    PagesCase{"object", "{\"a\":\"b\"}",
                              "invalid type: an object, expected an array of strings at line 1 column 1"},
                    PagesCase{"numbers", "[1, 2]",
                              "invalid type: a number at element 1, expected a string at line 1 column 3"},
                    PagesCase{"nested", "[\"a\",\n [\"b\"]]",
                              "invalid type: an array at element 2, expected a string at line 2 column 2"},
                    PagesCase{"trailing_text", "[\"a\"] x", "[json.exception.parse_error"},
                    PagesCase{"nul_after_the_array", std::string("[\"a\"]\0junk", 10),
                              "trailing characters: a NUL byte after the array at line 1 column 6"},
                    PagesCase{"empty_file", "", "[json.exception.parse_error"}),
    [](const testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.title); });

// A directory given as the page-texts file is answered with the system's text, as a read
// of it would give.
TEST(PageTexts, DirectoryGivesTheSystemText) {
  ScratchDir dir;
  ProgramRun result = run_quorvel({"--pages", dir.path().string(), "--json", "does-not-exist.xml"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, error_line("Seitentexte nicht lesbar: " + std::string(std::strerror(EISDIR))));
}

// Page texts may come through a pipe or another character device; the run reads them
// whole and goes on to the input files.
TEST(PageTexts, PipesAndCharacterDevicesAreRead) {
  // The second argument of run_quorvel reaches the program's stdin through a pipe. Exit code 1 for
  // the missing invoice proves that the page texts were accepted, as a fault in them would have
  // ended the run with 2.
  ProgramRun piped = run_quorvel({"--pages", "/dev/stdin", "--json", "does-not-exist.xml"}, "[\"Seite 1\"]");
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.out, error_line("does-not-exist.xml: " + std::string(std::strerror(ENOENT))));
  // /dev/null is a character device with nothing in it: read, and no JSON.
  ProgramRun empty = run_quorvel({"--pages", "/dev/null", "--json", "does-not-exist.xml"});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_TRUE(nlohmann::json::parse(empty.out)["error"].get<std::string>().starts_with(
      "Seitentexte nicht lesbar: [json.exception.parse_error"))
      << empty.out;
}

// A named pipe without writer does not hold the run: it reads as empty.
TEST(PageTexts, FifoWithoutWriterDoesNotBlock) {
  ScratchDir dir;
  const std::string path = (dir.path() / "pages").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Unlike a FIFO given as the invoice, which is refused as no file, this one is read; the empty
  // text then fails as JSON.
  ProgramRun result = run_quorvel({"--pages", path, "--json", "does-not-exist.xml"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(nlohmann::json::parse(result.out)["error"].get<std::string>().starts_with(
      "Seitentexte nicht lesbar: [json.exception.parse_error"))
      << result.out;
}

}  // namespace
}  // namespace quorvel::test
