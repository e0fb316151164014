// File names with Lithuanian letters, named on the command line and found by walking: the file
// is read and replaced under its own name, its backup and temporary file beside it too, and the
// name is printed back as it was typed, in UTF-8. On Windows that takes Unicode arguments and
// the UTF-16 file calls: ą, ė, ž are in no Western code page, and Š is in one with another byte.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sample_folder.h"

namespace korvane_test {
namespace {

class KorvaneNames : public Utf8LocaleTest {
 protected:
  const std::string windows1257_ = *Iconv(text_, "UTF-8", "WINDOWS-1257");
};

TEST_F(KorvaneNames, AFileNamedOnTheCommandLine) {
  for (const std::string name : {"ąžuolėlis.txt", "Šiauliai.txt", "senieji laiškai/ąžuolėlis"}) {
    Clear();
    WriteFile(name, bytes_);
    const auto detected = Run({"detect", name});
    EXPECT_EQ(detected.status, 0) << detected;
    EXPECT_EQ(detected.out.rfind(name + "\tcp775\t", 0), 0u) << detected;
    EXPECT_TRUE(Printed(Run({"convert", "--to", "utf-8", "-b", ".senas", name}), 0,
                        name + ": cp775 -> utf-8\n"));
    EXPECT_TRUE(SameBytes(text_, ReadFile(name))) << name;
    EXPECT_TRUE(SameBytes(bytes_, ReadFile(name + ".senas"))) << name;
    EXPECT_EQ(RegularFiles(), (std::set<std::string>{name, name + ".senas"}));
    // The backup's name is taken now: the file is left as it is.
    const auto again = Run({"convert", "--from", "utf-8", "--to", "cp775", "-b", ".senas", name});
    EXPECT_EQ(again.status, 1) << again;
    EXPECT_EQ(again.out, name + ": backup " + name + ".senas already exists, not converted\n");
    EXPECT_TRUE(SameBytes(text_, ReadFile(name))) << name;
  }
}

TEST_F(KorvaneNames, AFolderWalked) {
  WriteFile("senieji laiškai/ąžuolėlis.txt", bytes_);
  WriteFile("senieji laiškai/Šiauliai/žiema.txt", windows1257_);
  WriteFile("senieji laiškai/jau geras.txt", text_);
  const std::string oak = Walked("senieji laiškai/ąžuolėlis.txt");
  const std::string winter = Walked("senieji laiškai/Šiauliai/žiema.txt");
  const std::string good = Walked("senieji laiškai/jau geras.txt");

  const auto detected = Run({"detect", "-r", "senieji laiškai"});
  EXPECT_EQ(detected.status, 0) << detected;
  EXPECT_NE(detected.out.find(oak + "\tcp775\t"), std::string::npos) << detected;
  EXPECT_NE(detected.out.find(winter + "\twindows-1257\t"), std::string::npos) << detected;
  EXPECT_NE(detected.out.find(good + "\tutf-8\t"), std::string::npos) << detected;

  const auto dry = Run({"convert", "-n", "-r", "--to", "utf-8", "senieji laiškai"});
  EXPECT_TRUE(Printed(dry, 0,
                      good + ": already utf-8\n" + oak + ": cp775 -> utf-8 (dry run)\n" + winter +
                          ": windows-1257 -> utf-8 (dry run)\n"));
  EXPECT_TRUE(SameBytes(bytes_, ReadFile("senieji laiškai/ąžuolėlis.txt")));

  EXPECT_TRUE(Printed(Run({"convert", "-r", "--to", "utf-8", "senieji laiškai"}), 0,
                      good + ": already utf-8\n" + oak + ": cp775 -> utf-8\n" + winter +
                          ": windows-1257 -> utf-8\n"));
  for (const char* name : {"senieji laiškai/ąžuolėlis.txt", "senieji laiškai/Šiauliai/žiema.txt",
                           "senieji laiškai/jau geras.txt"}) {
    EXPECT_TRUE(SameBytes(text_, ReadFile(name))) << name;
  }
  EXPECT_EQ(RegularFiles(), (std::set<std::string>{"senieji laiškai/ąžuolėlis.txt",
                                                   "senieji laiškai/Šiauliai/žiema.txt",
                                                   "senieji laiškai/jau geras.txt"}));
}

TEST_F(KorvaneNames, AMissingFileIsNamedAsTyped) {
  const auto result = Run({"convert", "--to", "utf-8", "nėra.txt"});
  EXPECT_EQ(result.status, 2) << result;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("korvane: nėra.txt: ", 0), 0u) << result.err;
}

}  // namespace
}  // namespace korvane_test
