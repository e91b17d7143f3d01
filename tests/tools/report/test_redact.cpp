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
    {Natalya, "\xD0\x9D\xD0\x90\xD0\xA2\xD0\x90\xD0\x9B\xD0\xAC\xD0\xAF at /home/natalya/x",
     "<user> at <profile>/x"},
    // A path that only looks like an escape is the path.
    {Xabi, "C:\\Users\\xabi\\Desktop on XABI-PC", "<profile>\\Desktop on <machine>"},
    {Span, "span and td", "<user> and <machine>"},
    // Redacted twice, as the report is: once whole, once as it is written.
    {Placeholders, "user on machine in /home/user/x", "<user> on <machine> in <profile>/x"},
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
  for (Identity (*who)() : {Ingrid, Juergen, JeanLuc, Natalya, Xabi, Span, Placeholders}) {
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

}  // namespace
}  // namespace zn::zninfo
