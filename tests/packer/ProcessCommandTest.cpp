/*
 * Checks how a ProcessCommand, built piece by piece through chained calls, yields several views of
 * one command. Render gives the display line with layout text and added quotes, while Argv gives
 * the bare values that a process would receive. Secret values show up in Render and
 * ArgvWithSecrets, but Argv keeps just their prefix and SecretInput supplies the value as a line
 * of input. The tests pin both forms side by side, because the blanks and quotes of the first must
 * not leak into the second.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "packer/ProcessCommand.h"

namespace qolt {
namespace {

using Args = std::vector<std::string>;

TEST(ProcessCommand, RendersTheArchiverLineWhileKeepingArgumentsApart) {
    ProcessCommand command("/opt/x/bin/rar");
    command.Layout(" ").Arg("a").Layout(" ");
    // Two blanks between arguments come either from one Layout("  ") or from a closing and an
    // opening Layout(" ") in a row, and Render shows both the same.
    command.Layout(" ").Arg("-m3").Layout("  ").Arg("-hpPASS").Layout(" ").Arg("-rr5p");
    command.Layout(" ").Layout(" ").Arg("-ep").Layout(" ");
    command.Layout(" ").QuotedArg("/p/A.uif").Layout(" ");
    command.Layout(" ").QuotedArg("/p/A/");

    EXPECT_EQ(command.Render(),
              R"("/opt/x/bin/rar" a  -m3  -hpPASS -rr5p  -ep  "/p/A.uif"  "/p/A/")");
    EXPECT_EQ(command.Argv(),
              (Args{"/opt/x/bin/rar", "a", "-m3", "-hpPASS", "-rr5p", "-ep", "/p/A.uif", "/p/A/"}));
    EXPECT_EQ(command.Program(), "/opt/x/bin/rar");
}

TEST(ProcessCommand, RendersTheTestLineWithItsTrailingSpace) {
    ProcessCommand command("/opt/x/bin/unrar");
    command.Layout(" ").Arg("t").Layout(" ");
    command.Layout(" ").Arg("-hpPASS");
    command.Layout(" ").QuotedArg("/p/A.uif").Layout(" ");

    EXPECT_EQ(command.Render(), "\"/opt/x/bin/unrar\" t  -hpPASS \"/p/A.uif\" ");
    EXPECT_EQ(command.Argv(), (Args{"/opt/x/bin/unrar", "t", "-hpPASS", "/p/A.uif"}));
}

TEST(ProcessCommand, QuotesOnlyTheSidesThatLackAQuote) {
    struct Case {
        std::string value;
        std::string rendered;
    };
    // An existing quote is kept instead of doubled, and the front is settled before the back. For
    // the empty value the front quote goes in first, the last character is then already a quote,
    // and the result is a single one.
    const Case cases[] = {
        {"/p/A/", "\"/p/A/\""},
        {"\"/p/A/", "\"/p/A/\""},
        {"/p/A/\"", "\"/p/A/\""},
        {"\"/p/A/\"", "\"/p/A/\""},
        {"a\"b", "\"a\"b\""},
        {"\"", "\""},  // starts with one, and then also ends with one
        {"", "\""},    // the quote put in front is also the last character
    };
    for (const Case& c : cases) {
        ProcessCommand command("p");
        command.Layout(" ").QuotedArg(c.value);
        EXPECT_EQ(command.Render(), "\"p\" " + c.rendered) << c.value;
        // The added quotes belong to the rendered line, so the argument stays exactly as given,
        // including quotes that were already in it.
        EXPECT_EQ(command.Argv(), (Args{"p", c.value})) << c.value;
    }
}

TEST(ProcessCommand, SecretIsRenderedButLeftOutOfTheArguments) {
    ProcessCommand command("/opt/x/bin/rar");
    command.Layout(" ").Arg("a").Layout(" ");
    command.Layout(" ").Arg("-m3").Layout("  ").SecretArg("-hp", "PASS word").Layout(" ");
    command.Arg("-rr5p").Layout(" ").QuotedArg("/p/A.uif");

    EXPECT_EQ(command.Render(), R"("/opt/x/bin/rar" a  -m3  -hpPASS word -rr5p "/p/A.uif")");
    EXPECT_TRUE(command.HasSecrets());
    // The prefix "-hp" stays behind as an argument of its own, so the argument count is the same
    // with and without the secret.
    EXPECT_EQ(command.Argv(), (Args{"/opt/x/bin/rar", "a", "-m3", "-hp", "-rr5p", "/p/A.uif"}));
    EXPECT_EQ(command.ArgvWithSecrets(),
              (Args{"/opt/x/bin/rar", "a", "-m3", "-hpPASS word", "-rr5p", "/p/A.uif"}));
    EXPECT_EQ(command.SecretInput(), "PASS word\n");
}

TEST(ProcessCommand, WithoutSecretsBothArgumentFormsAgreeAndNothingIsFed) {
    ProcessCommand command("/bin/x");
    command.Layout(" ").Arg("-hpPASS").Layout(" ").QuotedArg("y");
    EXPECT_FALSE(command.HasSecrets());
    EXPECT_EQ(command.Argv(), command.ArgvWithSecrets());
    EXPECT_EQ(command.SecretInput(), "");
}

TEST(ProcessCommand, LayoutNeverReachesTheArguments) {
    ProcessCommand command("/bin/x");
    // Quoted text such as "-df" given as layout looks like an argument in the rendered line, yet
    // adds none. The empty Arg is the reverse: nothing visible, but a real, empty argument.
    command.Layout("  \"-df\"  ").Arg("").Layout("\n");
    EXPECT_EQ(command.Render(), "\"/bin/x\"  \"-df\"  \n");
    EXPECT_EQ(command.Argv(), (Args{"/bin/x", ""}));
}

TEST(ProcessCommand, APartKeepsItsPiecesKindsWhenAppended) {
    // Built without a program, this is a mere list of pieces, so Argv starts directly with "-m3".
    ProcessCommand switches;
    switches.Layout(" ").Arg("-m3").Layout("  ").SecretArg("-hp", "PASS").Layout(" ");
    EXPECT_EQ(switches.Render(), " -m3  -hpPASS ");
    EXPECT_EQ(switches.Argv(), (Args{"-m3", "-hp"}));

    ProcessCommand command("/opt/x/bin/rar");
    command.Layout(" ").Arg("a").Layout(" ").Append(switches).QuotedArg("/p/A.uif");
    EXPECT_EQ(command.Render(), R"("/opt/x/bin/rar" a  -m3  -hpPASS "/p/A.uif")");
    EXPECT_EQ(command.Argv(), (Args{"/opt/x/bin/rar", "a", "-m3", "-hp", "/p/A.uif"}));
    EXPECT_EQ(command.ArgvWithSecrets(),
              (Args{"/opt/x/bin/rar", "a", "-m3", "-hpPASS", "/p/A.uif"}));
    EXPECT_EQ(command.SecretInput(), "PASS\n");
    // The part is copied, not moved: it can serve a second command.
    EXPECT_EQ(switches.SecretInput(), "PASS\n");
}

TEST(ProcessCommand, AWholeCommandIsNoPartToAppend) {
    ProcessCommand command("/bin/x");
    EXPECT_THROW(command.Append(ProcessCommand("/bin/y")), std::logic_error);
    // An empty program name still makes a whole command, so what counts is which constructor was
    // used, not whether the name has text.
    EXPECT_THROW(command.Append(ProcessCommand("")), std::logic_error);
    EXPECT_EQ(command.Argv(), (Args{"/bin/x"}));
}

}  // namespace
}  // namespace qolt
