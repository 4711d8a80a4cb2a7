#include "cli/CommandLine.h"
#include "cli/SiteUrl.h"

#include <gtest/gtest.h>

namespace varnix::cli {
namespace {

TEST(SiteUrl, ParsesEveryPartWithPercentDecoding)
{
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* host;
        const char* port;
        const char* path;
    };
    const Case cases[] = {
        {"ftp://example.org", "", "", "example.org", "21", ""},
        {"ftp://127.0.0.1:2121", "", "", "127.0.0.1", "2121", ""},
        {"FTP://bob@host", "bob", "", "host", "21", ""},
        {"ftp://bob:s%40cret@host:21/pub/x", "bob", "s@cret", "host", "21", "/pub/x"},
        {"ftp://a%3Ab:p@w@host", "a:b", "p@w", "host", "21", ""},
        {"ftp://host//srv/abs", "", "", "host", "21", "//srv/abs"},
        {"ftps://host/pub", "", "", "host", "990", "/pub"},
        {"FTPS://bob@host:2990", "bob", "", "host", "2990", ""},
        {"ftp://[::1]:2121/path", "", "", "::1", "2121", "/path"},
        {"ftp://[::1]", "", "", "::1", "21", ""},
        {"ftp://bob:p@[2001:db8::7]/", "bob", "p", "2001:db8::7", "21", "/"},
        {"ftps://[fe80::1%25eth0]:2990", "", "", "fe80::1%eth0", "2990", ""},
    };
    for (const Case& c : cases) {
        auto url = parseSiteUrl(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->user, c.user) << c.text;
        EXPECT_EQ(url->password, c.password) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(url->implicitTls, std::string_view(c.text).substr(0, 5) == "ftps:" ||
                                        std::string_view(c.text).substr(0, 5) == "FTPS:") << c.text;
    }
}

TEST(SiteUrl, RejectsWhatIsNotAnFtpUrl)
{
    for (const char* text : {"http://host", "host", "ftp://", "ftp://:21", "ftp://host:", "ftp://host:99999",
                             "ftp://host:2x", "ftp://bad%zzuser@host", "ftp://host/%4", "ftp://::1",
                             "ftp://[::1", "ftp://[::1]x", "ftp://[]:21", "ftp://[::1]:", "ftp://[::1]:70000",
                             "ftp://::1]:21"})
        EXPECT_FALSE(parseSiteUrl(text)) << text;
}

TEST(CommandLine, OptionsSiteAndCommand)
{
    Invocation inv = parseInvocation({"--set", "RetryCount=2", "--log", "/tmp/l", "--profile", "/tmp/p",
                                      "ftp://h:1", "get", "a", "b"});
    EXPECT_EQ(inv.options.overrides.size(), 1u);
    EXPECT_EQ(inv.options.overrides[0].second, 2u);
    EXPECT_EQ(inv.options.logFile, "/tmp/l");
    EXPECT_EQ(inv.profileFile, "/tmp/p");
    EXPECT_EQ(inv.site.port, "1");
    EXPECT_EQ(inv.command, (std::vector<std::string>{"get", "a", "b"}));
    EXPECT_THROW(parseInvocation({"--set", "NoSuch=1", "ftp://h", "ls"}), UsageError);
    EXPECT_THROW(parseInvocation({"--set", "RetryCount=x", "ftp://h", "ls"}), UsageError);
    EXPECT_THROW(parseInvocation({"ftp://h"}), UsageError);
    EXPECT_THROW(parseInvocation({"--frobnicate", "ftp://h", "ls"}), UsageError);
}

TEST(CommandLine, TrustTakesFingerprintsAsOpensslPrintsThemOrNot)
{
    const std::string colons = "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:"
                               "23:45:67:89";
    Invocation inv = parseInvocation({"--trust", "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789",
                                      "--trust", colons, "ftps://h", "ls"});
    EXPECT_EQ(inv.options.trusted, (std::vector<std::string>{colons, colons}));
    EXPECT_TRUE(inv.site.implicitTls);
    for (const char* bad : {"AB:CD", "zz", ""})
        EXPECT_THROW(parseInvocation({"--trust", bad, "ftp://h", "ls"}), UsageError) << bad;
    EXPECT_THROW(parseInvocation({"--set", "Encryption=4", "ftp://h", "ls"}), UsageError);
    EXPECT_EQ(parseInvocation({"--set", "Encryption=3", "ftp://h", "ls"}).options.overrides[0].second, 3u);
}

TEST(CommandLine, ScriptLinesKeepQuotedNames)
{
    EXPECT_EQ(splitCommandLine("get \"a b.txt\" /tmp/x"), (std::vector<std::string>{"get", "a b.txt", "/tmp/x"}));
    EXPECT_EQ(splitCommandLine("  rm  a\\ b\r\n"), (std::vector<std::string>{"rm", "a b"}));
    EXPECT_EQ(splitCommandLine("ls \"\""), (std::vector<std::string>{"ls", ""}));
    EXPECT_TRUE(splitCommandLine("   ").empty());
}

} // namespace
} // namespace varnix::cli
