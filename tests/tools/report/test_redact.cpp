// test_redact.cpp - --redact: the user's name, the machine's name and the
// profile folder in every form the machine writes them, taken out of the
// text, the JSON and the page, each redacted as it is written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/machine/fake_machine.h"
#include "tools/report/report_sample.h"
#include "tools/report/report_test_helpers.h"
#include "zninfo/output/json_text.h"
#include "zninfo/report/redact.h"
#include "zninfo/report/report.h"

namespace zn::zninfo {
namespace {

// As the system names them.
Identity Ingrid() {
  Identity who;
  who.userName = "ingrid maria";
  who.machineName = "INGRIDS-WORKSTA";  // NetBIOS: 15 characters
  who.machineNames = {"ingrids-workstation-2", "ingrids-workstation-2.corp.example.com"};
  who.profileFolder = "C:\\Users\\ingrid maria";
  who.profileShortPath = "C:\\Users\\INGRID~1";
  return who;
}

Identity Juergen() {
  Identity who;
  who.userName = "J\xC3\xBCrgen";
  who.machineName = "WS-0042";
  who.profileFolder = "C:\\Users\\J\xC3\xBCrgen";
  who.profileShortPath = "C:\\Users\\JRGEN~1";
  // Code page 850 (OEM), in which "\xFC" is 0x81; Windows-1252's bytes are
  // read without the system's help.
  who.userNameBytes = {"J\x81rgen"};
  who.profileFolderBytes = {"C:\\Users\\J\x81rgen"};
  return who;
}

Identity JeanLuc() {
  Identity who;
  who.userName = "jean-luc";
  who.machineName = "JEAN";
  who.profileFolder = "C:\\Users\\jean-luc\\";
  return who;
}

Identity Xabi() {
  Identity who;
  who.userName = "xabi";
  who.machineName = "XABI-PC";
  who.profileFolder = "C:\\Users\\xabi";
  return who;
}

// Named like the page's own tags.
Identity Span() {
  Identity who;
  who.userName = "span";
  who.machineName = "TD";
  who.profileFolder = "/home/span";
  return who;
}

// Named like the placeholders.
Identity Placeholders() {
  Identity who;
  who.userName = "user";
  who.machineName = "machine";
  who.profileFolder = "/home/user";
  return who;
}

Identity Natalya() {
  Identity who;
  who.userName = "\xD0\x9D\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD1\x8C\xD1\x8F";  // Наталья
  who.machineName = "DESKTOP-7Q2M";
  who.profileFolder = "/home/natalya";
  return who;
}

// Root on Linux, whose profile "/root" is also a Windows path's last part.
Identity Root() {
  Identity who;
  who.userName = "root";
  who.machineName = "buildhost";
  who.profileFolder = "/root";
  return who;
}

// Named like the entities a page escapes "<" and ">" with.
Identity LtGt() {
  Identity who;
  who.userName = "lt";
  who.machineName = "gt";
  who.profileFolder = "/home/lt";
  return who;
}

// A name whose ANSI bytes end with a byte that leads a UTF-8 character.
Identity Andre() {
  Identity who;
  who.userName = "Andr\xC3\xA9";
  who.machineName = "WS-7";
  who.profileFolder = "/home/andre";
  who.userNameBytes = {"Andr\xE9"};
  return who;
}

Identity Lukasz() {
  Identity who;
  who.userName = "\xC5\x82ukasz";  // łukasz
  who.machineName = "LAPTOP-3";
  who.profileFolder = "/home/lukasz";
  return who;
}

Identity Sam() {
  Identity who;
  who.userName = "sam";
  who.machineName = "WS-1";
  who.profileFolder = "/home/sam";
  return who;
}

// 𠮷野: a first character outside the Basic Multilingual Plane, which JSON
// writes as a surrogate pair.
Identity Yoshino() {
  Identity who;
  who.userName = "\xF0\xA0\xAE\xB7\xE9\x87\x8E";
  who.machineName = "PC-11";
  who.profileFolder = "C:\\Users\\yoshino";
  return who;
}

// A DNS name whose NetBIOS name is cut short, so that its host part is
// named nowhere else.
Identity Node() {
  Identity who;
  who.userName = "ops";
  who.machineName = "RENDER-NODE-000";
  who.machineNames = {"render-node-0007.studio.example.com"};
  who.profileFolder = "/home/ops";
  return who;
}

// Initials of one letter, and a name that code page 850 (OEM) writes:
// "\xFC" is 0x81 there, "\xDF" is 0xE1.
Identity JRGross() {
  Identity who;
  who.userName = "J.R. Gro\xC3\x9F";
  who.machineName = "WS-9";
  who.profileFolder = "C:\\Users\\jrgross";
  who.userNameBytes = {"J\x81rgen Gro\xE1"};
  return who;
}

// The profile's ANSI bytes in a code page whose bytes read as another
// character in Windows-1252 (code page 1251's "Фёдор").
Identity Fyodor() {
  Identity who;
  who.userName = "\xD0\xA4\xD1\x91\xD0\xB4\xD0\xBE\xD1\x80";
  who.machineName = "WS-5";
  who.profileFolder = "C:\\Users\\\xD0\xA4\xD1\x91\xD0\xB4\xD0\xBE\xD1\x80";
  who.profileFolderBytes = {"C:\\Users\\\xD4\xB8\xE4\xEE\xF0"};
  who.userNameBytes = {"\xD4\xB8\xE4\xEE\xF0"};
  return who;
}

// Windows-1252 writes "\xE1\x9A" for "\xC3\xA1\xC5\xA1", a byte of 0x80..0x9F among them.
Identity Tomas() {
  Identity who;
  who.userName = "Tom\xC3\xA1\xC5\xA1";  // Tomáš
  who.machineName = "TOMAS-NB";
  who.profileFolder = "C:\\Users\\Tom\xC3\xA1\xC5\xA1";
  return who;
}

// A service user whose home is the root of the file system.
Identity Nobody() {
  Identity who;
  who.userName = "nobody";
  who.machineName = "buildd";
  who.profileFolder = "/";
  return who;
}

// Windows' names of a user whose name and profile are ASCII: the short path
// is the profile itself, and the code pages' bytes are the name.
Identity AnaWindows() {
  Identity who;
  who.userName = "ana";
  who.machineName = "ANA-PC";
  who.machineNames = {"ana-pc"};
  who.profileFolder = "C:\\Users\\ana";
  who.profileShortPath = "C:\\Users\\ana";
  who.userNameBytes = {"ana", "ana"};
  who.profileFolderBytes = {"C:\\Users\\ana", "C:\\Users\\ana"};
  return who;
}

// A system whose ANSI code page is UTF-8 (65001), beside code page 850
// (OEM), in which "\xC3\xAD" is 0xA1; an initial of one letter.
Identity MariaUtf8() {
  Identity who;
  who.userName =
      "Mar\xC3\xAD"
      "a J";
  who.machineName = "WS-3";
  who.profileFolder = "C:\\Users\\Maria";
  who.userNameBytes = {
      "Mar\xC3\xAD"
      "a J",
      "Mar\xA1"
      "a J"};
  return who;
}

// A machine whose name the system cannot give.
Identity Kim() {
  Identity who;
  who.userName = "kim";
  who.profileFolder = "/home/kim";
  return who;
}

struct Row {
  Identity (*who)();
  std::string line;
  std::string redacted;
};

const Row kRows[] = {
    // The parts of a name with a space, and the ways they are joined.
    {Ingrid, "first ingrid last maria", "first <user> last <user>"},
    {Ingrid, "mail to ingrid.maria@example.com", "mail to <user>@example.com"},
    {Ingrid, "D:\\scenes\\ingrid_maria\\a.bin and Ingrid-Maria",
     "D:\\scenes\\<user>\\a.bin and <user>"},
    {Ingrid, "GET /u/ingrid%20maria/scene", "GET /u/<user>/scene"},
    {Ingrid, "C:\\Users\\ingrid maria\\AppData\\Roaming\\Tessarin2\\debug.txt",
     "<profile>\\AppData\\Roaming\\Tessarin2\\debug.txt"},
    {Ingrid, "file:///C:/Users/Ingrid%20Maria/Documents", "file:///<profile>/Documents"},
    // The profile's short name, also where zninfo was started by it.
    {Ingrid, "temp C:\\Users\\INGRID~1\\AppData\\Local\\Temp\\zn.tmp",
     "temp <profile>\\AppData\\Local\\Temp\\zn.tmp"},
    {Ingrid, "C:\\users\\ingrid~1\\Desktop\\zn\\znutils.dll",
     "<profile>\\Desktop\\zn\\znutils.dll"},
    {Ingrid, "D:\\backup\\INGRID~1\\x", "D:\\backup\\<user>\\x"},
    // The DNS names of a machine whose NetBIOS name is cut short.
    {Ingrid, "host ingrids-workstation-2.corp.example.com answered", "host <machine> answered"},
    {Ingrid, "on INGRIDS-WORKSTATION-2 alias ingrids-worksta", "on <machine> alias <machine>"},
    {Ingrid, "ingridson and mariana stay", "ingridson and mariana stay"},
    {Ingrid, "xingrid", "xingrid"},
    {Ingrid, "ingridmaria and IngridMaria", "<user> and <user>"},
    {Node, "ping render-node-0007 and render-node-0007.studio.example.com",
     "ping <machine> and <machine>"},
    // A name outside ASCII: its case outside ASCII, the ANSI and OEM code
    // pages' bytes, and the escapes of URLs, JSON, byte dumps and pages.
    {Juergen, "J\xC3\xBCrgen opened C:\\Users\\J\xC3\xBCrgen\\Documents\\a.scene",
     "<user> opened <profile>\\Documents\\a.scene"},
    {Juergen, "J\xC3\x9CRGEN and j\xC3\xBCrgen's", "<user> and <user>'s"},
    {Juergen, "C:\\Users\\J\xFCrgen\\Documents J\xDCRGEN", "<profile>\\Documents <user>"},
    {Juergen, "cmd C:\\Users\\J\x81rgen\\x J\x81rgen", "cmd <profile>\\x <user>"},
    {Juergen, "file:///C:/Users/J%C3%BCrgen/x J%c3%bcrgen J%FCrgen",
     "file:///<profile>/x <user> <user>"},
    {Juergen, "{\"user\":\"J\\u00fcrgen\",\"u\":\"J\\u00DCRGEN\"}",
     "{\"user\":\"<user>\",\"u\":\"<user>\"}"},
    {Juergen, "J&#252;rgen J&#xFC;rgen J\\xFCrgen", "<user> <user> <user>"},
    {Juergen, "temp C:\\Users\\JRGEN~1\\AppData", "temp <profile>\\AppData"},
    {Juergen, "J\xC3\xBCrgenfest", "J\xC3\xBCrgenfest"},
    // Decomposed (NFD), as some systems write names: "u" and U+0308.
    {Juergen, "ju\xCC\x88rgen in C:\\Users\\Ju\xCC\x88rgen\\x and J\\u0075\\u0308rgen",
     "<user> in <profile>\\x and <user>"},
    {Lukasz, "\xC5\x81UKASZ and \xC5\x81ukasz", "<user> and <user>"},
    {Sam, "sam2 and sam", "sam2 and <user>"},
    {Yoshino, "{\"u\":\"\\uD842\\uDFB7\\u91CE\"}", "{\"u\":\"<user>\"}"},
    // Half of a surrogate pair spells no character of the name.
    {Yoshino, "\\uD842x, \\uD842\\u91CE, \\uD842\\uE000, \\uD842\\uXYZW and \\uDFB7\\u91CE stay",
     "\\uD842x, \\uD842\\u91CE, \\uD842\\uE000, \\uD842\\uXYZW and \\uDFB7\\u91CE stay"},
    // Only a whole character reference spells a character.
    {Juergen,
     "J&#0252;rgen, J&#x00fc;rgen and J&#XFC;rgen go; J&#252rgen, J&#x110000;rgen and J&#;rgen "
     "stay &#252",
     "<user>, <user> and <user> go; J&#252rgen, J&#x110000;rgen and J&#;rgen stay &#252"},
    {Juergen, "J\xC3\xBCrgen &#", "<user> &#"},
    // A word ends at a character of no alphabet, and goes on in each alphabet.
    {Sam,
     "sam\xC2\xB5 sam\xC3\xBF sam\xCE\xA9 sam\xE1\xBB\x85 sam\xEF\xBC\x91 sam\xEF\xBC\xA1 "
     "sam\xEF\xBD\x81 stay",
     "sam\xC2\xB5 sam\xC3\xBF sam\xCE\xA9 sam\xE1\xBB\x85 sam\xEF\xBC\x91 sam\xEF\xBC\xA1 "
     "sam\xEF\xBD\x81 stay"},
    {Sam,
     "sam\xC3\x97"
     "2 sam\xC3\xB7"
     "2 sam\xC2\xB0 sam\xE2\x82\xAC sam\xE4\xB8\xAD go",
     "<user>\xC3\x97"
     "2 <user>\xC3\xB7"
     "2 <user>\xC2\xB0 <user>\xE2\x82\xAC <user>\xE4\xB8\xAD go"},
    // A line cut inside the escape of a byte.
    {Sam, "sam \xEF\x9E( sam \xEF\x9E", "<user> \xEF\x9E( <user> \xEF\x9E"},
    {Tomas, "Tom\xE1\x9A wrote C:\\Users\\Tom\xE1\x9A\\scene", "<user> wrote <profile>\\scene"},
    {Nobody, "nobody's files in / and /var/log stay on buildd",
     "<user>'s files in / and /var/log stay on <machine>"},
    {Kim, "kim on a machine of no name, in /home/kim",
     "<user> on a machine of no name, in <profile>"},
    {AnaWindows, "ana on ana-pc in C:\\Users\\ana\\x, banana stays",
     "<user> on <machine> in <profile>\\x, banana stays"},
    {MariaUtf8,
     "Mar\xC3\xAD"
     "a J, MAR\xC3\x8D"
     "A and Mar\xA1"
     "a go, J stays",
     "<user>, <user> and <user> go, J stays"},
    {Andre, "Andr\xE9\x80\xB8 stays, Andr\xE9 goes", "Andr\xE9\x80\xB8 stays, <user> goes"},
    {Andre, "Andr\xE9 and Andr\xE9\x80\xB8", "<user> and Andr\xE9\x80\xB8"},
    {JRGross, "j and r stay, gro\xC3\x9F goes, so does J\x81rgen and Gro\xE1",
     "j and r stay, <user> goes, so does <user> and <user>"},
    {Fyodor, "C:\\Users\\\xD4\xB8\xE4\xEE\xF0\\x", "<profile>\\x"},
    {Natalya, "\xD0\x9D\xD0\x90\xD0\xA2\xD0\x90\xD0\x9B\xD0\xAC\xD0\xAF at /home/natalya/x",
     "<user> at <profile>/x"},
    // A path that only looks like an escape is the path.
    {Xabi, "C:\\Users\\xabi\\Desktop on XABI-PC", "<profile>\\Desktop on <machine>"},
    {Span, "span and td", "<user> and <machine>"},
    // Redacted twice, as the report is: once whole, once as it is written.
    {Placeholders, "user on machine in /home/user/x", "<user> on <machine> in <profile>/x"},
    {LtGt, "lt and gt in /home/lt/x", "<user> and <machine> in <profile>/x"},
    // Root's Windows path on Linux: its own name, not its Linux profile.
    {Root, "C:\\users\\root\\Documents and /root/.config",
     "C:\\users\\<user>\\Documents and <profile>/.config"},
    {Root, "Z:\\root\\scene", "Z:<profile>\\scene"},
    // One user's name within another's machine name: the longest match,
    // the profile with its trailing separator, and whole words only.
    {JeanLuc, "jean-luc on JEAN", "<user> on <machine>"},
    {JeanLuc, "C:\\Users\\jean-luc\\AppData\\x", "<profile>\\AppData\\x"},
    {JeanLuc, "home C:\\Users\\jean-luc", "home <profile>"},
    {JeanLuc, "jeannette", "jeannette"},
    {JeanLuc, "dejean and jeanlucien", "dejean and jeanlucien"},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The page's tags, and its style sheet whole.
std::vector<std::string> Tags(const std::string& page) {
  std::vector<std::string> tags;
  for (size_t at = 0; (at = page.find('<', at)) != std::string::npos; ++at) {
    const bool style = page.compare(at, 6, "<style") == 0;
    tags.push_back(page.substr(at, page.find(style ? "</style>" : ">", at) - at));
  }
  return tags;
}

TEST(Redact, EveryFormOfTheNamesInTextJsonAndPage) {
  for (Identity (*who)() : {Ingrid,  Juergen, JeanLuc, Natalya, Xabi,       Span,      Placeholders,
                            Root,    LtGt,    Andre,   Lukasz,  Sam,        Yoshino,   Node,
                            JRGross, Fyodor,  Tomas,   Nobody,  AnaWindows, MariaUtf8, Kim}) {
    const Redaction r = RedactionFor(who());
    std::vector<std::string> lines, redacted;
    for (const Row& row : kRows) {
      if (row.who != who) continue;
      lines.push_back(row.line);
      redacted.push_back(row.redacted);
    }
    ReportParts parts = TwoAdapterReport();
    parts.logTail = LogTailJson("gpu-.txt", true, "", lines, 0);
    const Json report = BuildReportJson(parts);
    SCOPED_TRACE(who().userName);

    // The JSON: every string redacted, twice as zninfo does, then written;
    // read back as it was.
    const Json json = Json::parse(DumpJson(Redacted(Redacted(report, r), r)));
    ASSERT_EQ(json["logTail"]["lines"].size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(RecoverBytes(json["logTail"]["lines"][i].get<std::string>()), redacted[i]);

    // A text as zninfo's JSON writes it, its bytes that are not UTF-8
    // escaped (U+F780..U+F7FF), redacted again.
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(RecoverBytes(Redact(EscapeBytes(lines[i]), r)), redacted[i]) << lines[i];

    // The text, as it is printed.
    const std::vector<std::string> text = Lines(Redact(LogTailText(report["logTail"]), r));
    ASSERT_EQ(text.size(), lines.size() + 1);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(text[i + 1], "  " + Visible(redacted[i]));

    // The page, between its tags, which stay as they are.
    const std::string whole = ReportHtml(report), page = RedactHtml(whole, r);
    EXPECT_EQ(Tags(page), Tags(whole));
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_NE(page.find(">" + HtmlText(redacted[i]) + "<"), std::string::npos)
          << HtmlText(redacted[i]);

    // The page as zninfo writes it: of the redacted report, redacted again.
    const std::string written = RedactHtml(ReportHtml(Redacted(report, r)), r);
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_NE(written.find(">" + HtmlText(redacted[i]) + "<"), std::string::npos)
          << HtmlText(redacted[i]);
  }
}

TEST(Redact, ReplacesTheNamesInEveryTextButNotInsideOtherWords) {
  Identity who;
  who.userName = "ana";
  who.machineName = "ANA-PC";
  who.profileFolder = "C:\\Users\\ana";
  const Redaction r = RedactionFor(who);
  EXPECT_EQ(Redact("C:\\USERS\\ANA\\AppData\\Roaming", r), "<profile>\\AppData\\Roaming");
  EXPECT_EQ(Redact("render  ana opened ana's banana on ana-pc", r),
            "render  <user> opened <user>'s banana on <machine>");
  EXPECT_EQ(Redact("Z:\\home\\ana\\build", r), "Z:\\home\\<user>\\build");
  // A user named like a placeholder's word is replaced once.
  who.userName = "user";
  EXPECT_EQ(Redact("user", RedactionFor(who)), "<user>");
  // A profile that is a drive's root says nothing.
  who.profileFolder = "C:\\";
  EXPECT_EQ(Redact("C:\\zn", RedactionFor(who)), "C:\\zn");
}

TEST(Redact, TheWholeReportInTextJsonAndPage) {
  ReportParts parts = TwoAdapterReport();
  parts.notices = {"ana: force gpu verison=2!"};
  Json report = BuildReportJson(parts);
  const std::string before = DumpJson(report);
  ASSERT_TRUE(Contains(before, "\\\\Users\\\\ana\\\\Documents"));  // the log line
  RedactReport(TwoAdapterMachine().Who(), &report);

  const std::string json = DumpJson(report);
  const std::string page = ReportHtml(report, MachineSectionsText(report));
  for (const std::string& form : {json, page, MachineSectionsText(report)}) {
    EXPECT_FALSE(Contains(form, "Users\\ana")) << form;
    EXPECT_FALSE(Contains(form, "Users\\\\ana")) << form;
    EXPECT_FALSE(Contains(form, "ANA-PC")) << form;
  }
  EXPECT_EQ(report["logTail"]["lines"][1],
            "render  profile <profile>\\Documents\\scene.bin loaded");
  EXPECT_EQ(report["notices"][0], "<user>: force gpu verison=2!");
  EXPECT_EQ(report["status"]["settingsFile"]["path"],
            "<profile>\\AppData\\Roaming\\Tessarin2\\debug.txt");
  EXPECT_EQ(report["check"]["file"], "<profile>\\AppData\\Roaming\\Tessarin2\\debug.txt");
  EXPECT_EQ(report["headline"]["redacted"], true);
  EXPECT_TRUE(Contains(page, "&lt;profile&gt;\\Documents\\scene.bin"));
}

// A comment is the page's own like a tag, and a page cut short inside a tag
// keeps the rest of it as it was.
TEST(Redact, ThePagesMarkupStaysItsOwnWhereverThePageStops) {
  const Redaction r = RedactionFor(Sam());
  EXPECT_EQ(RedactHtml("<td>sam</td>", r), "<td>&lt;user&gt;</td>");
  EXPECT_EQ(RedactHtml("<!-- sam > sam --><p>sam</p>", r), "<!-- sam > sam --><p>&lt;user&gt;</p>");
  EXPECT_EQ(RedactHtml("sam <td title=\"sam", r), "&lt;user&gt; <td title=\"sam");
}

}  // namespace
}  // namespace zn::zninfo
