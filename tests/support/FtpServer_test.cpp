#include "support/HasLine.h"
#include "support/FtpServer.h"
#include "support/RawFtpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace varnix::test {
namespace {

// The listing line (CR LF kept) that names `name`, or "".
std::string lineFor(const std::string& listing, const std::string& name)
{
    const auto end = listing.find(" " + name + "\r\n");
    if (end == std::string::npos)
        return {};
    const auto newline = listing.rfind('\n', end);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    return listing.substr(begin, end + name.size() + 3 - begin);
}

class RealServer : public ::testing::TestWithParam<ServerKind> {
protected:
    TempTree tree;
};

TEST_P(RealServer, GreetsAndLetsAnonymousIn)
{
    FtpServer server(GetParam(), tree.root());
    EXPECT_EQ(server.host(), "127.0.0.1");
    EXPECT_EQ(server.url(), "ftp://127.0.0.1:" + std::to_string(server.port()));

    RawFtpClient client(server.host(), server.port());
    EXPECT_EQ(client.readReply().substr(0, 4), "220 ");
    EXPECT_TRUE(client.login("anonymous", "guest@"));
    const std::string pwd = client.command("PWD");
    EXPECT_NE(pwd.find("\"" + server.remotePath() + "\""), std::string::npos) << pwd;
    EXPECT_EQ(client.command("QUIT").substr(0, 3), "221");

    EXPECT_EQ(server.loginCount(), 1);
    const auto log = server.commandLog();
    EXPECT_TRUE(hasLine(log, "USER anonymous"));
    EXPECT_TRUE(hasLine(log, "PWD"));
    EXPECT_TRUE(hasLine(log, "QUIT"));
}

TEST_P(RealServer, ListingHoldsFileAndFolderAsSent)
{
    tree.write("notes.txt", "some text");
    tree.mkdir("photos");
    tree.write("photos/cat.jpg", "meow");
    FtpServer server(GetParam(), tree.root());

    const std::string top = fetchListing(server, server.remotePath());
    EXPECT_EQ(lineFor(top, "notes.txt").substr(0, 1), "-") << top;
    EXPECT_NE(lineFor(top, "notes.txt").find(" 9 "), std::string::npos) << top;
    EXPECT_EQ(lineFor(top, "photos").substr(0, 1), "d") << top;

    const std::string inner = fetchListing(server, server.remotePath("photos"));
    EXPECT_EQ(lineFor(inner, "cat.jpg").substr(0, 1), "-") << inner;
    EXPECT_EQ(server.loginCount(), 2);
}

TEST_P(RealServer, AnonymousMayUpload)
{
    FtpServer server(GetParam(), tree.root());
    RawFtpClient client(server.host(), server.port());
    client.readReply();
    ASSERT_TRUE(client.login("anonymous", "guest@"));
    client.command("TYPE I");
    const std::uint16_t data = client.passivePort();
    // vsftpd answers 150 only once the data connection is there.
    client.sendRaw("STOR " + server.remotePath("up.bin") + "\r\n");
    RawFtpClient::writeAll(server.host(), data, TempTree::sizedContent(70000));
    EXPECT_EQ(client.readReply().substr(0, 3), "150");
    EXPECT_EQ(client.readReply().substr(0, 3), "226");
    EXPECT_EQ(tree.read("up.bin"), TempTree::sizedContent(70000));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealServer, ::testing::Values(ServerKind::Pyftpdlib, ServerKind::Vsftpd),
                         [](const auto& info) { return kindName(info.param); });

// Downloads `name` over a passive connection; returns the data and puts the
// final reply into `reply`.
std::string download(RawFtpClient& client, const FtpServer& server, const std::string& name, std::string& reply)
{
    client.command("TYPE I");
    const std::uint16_t data = client.passivePort();
    client.sendRaw("RETR " + name + "\r\n");
    std::string bytes = RawFtpClient::readAll(server.host(), data);
    client.readReply(); // 150
    reply = client.readReply();
    return bytes;
}

TEST(Pyftpdlib, NamedUserLogsInAndEachLoginIsCounted)
{
    TempTree tree;
    FtpServer server(ServerKind::Pyftpdlib, tree.root(), {.anonymous = false});
    EXPECT_EQ(server.url("tester", "secret"), "ftp://tester:secret@127.0.0.1:" + std::to_string(server.port()));
    for (const char* password : {"wrong", "secret", "secret"}) {
        RawFtpClient client(server.host(), server.port());
        client.readReply();
        EXPECT_EQ(client.login("tester", password), std::string(password) == "secret");
    }
    RawFtpClient anonymous(server.host(), server.port());
    anonymous.readReply();
    EXPECT_FALSE(anonymous.login("anonymous", "guest@"));
    EXPECT_EQ(server.loginCount(), 2);
    EXPECT_TRUE(hasLine(server.commandLog(), "PASS wrong"));
}

TEST(Pyftpdlib, DropsDataOncePerFile)
{
    TempTree tree;
    tree.writeSized("big.bin", 50000);
    FtpServer server(ServerKind::Pyftpdlib, tree.root(), {.dropDataAfter = 1000});
    RawFtpClient client(server.host(), server.port());
    client.readReply();
    ASSERT_TRUE(client.login("anonymous", "guest@"));

    std::string reply;
    EXPECT_EQ(download(client, server, "big.bin", reply), TempTree::sizedContent(1000));
    EXPECT_EQ(reply.substr(0, 3), "426");
    EXPECT_EQ(download(client, server, "big.bin", reply), tree.read("big.bin"));
    EXPECT_EQ(reply.substr(0, 3), "226");
}

int connectData(std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

std::size_t readUntil(int fd, std::size_t limit)
{
    std::size_t total = 0;
    char buf[4096];
    for (ssize_t n; total < limit && (n = ::recv(fd, buf, std::min(sizeof buf, limit - total), 0)) > 0;)
        total += static_cast<std::size_t>(n);
    return total;
}

// A stalled transfer keeps its data connection open; only ABOR ends it, so
// the byte count is exact without waiting for anything to time out.
TEST(Pyftpdlib, StallsDataUntilAborted)
{
    TempTree tree;
    tree.writeSized("big.bin", 200000);
    FtpServer server(ServerKind::Pyftpdlib, tree.root(), {.stallDataAfter = 3000});
    RawFtpClient client(server.host(), server.port());
    client.readReply();
    ASSERT_TRUE(client.login("anonymous", "guest@"));
    client.command("TYPE I");
    const int data = connectData(client.passivePort());
    EXPECT_EQ(client.command("RETR big.bin").substr(0, 1), "1"); // 125 or 150: accept races RETR
    EXPECT_EQ(readUntil(data, 3000), 3000u);
    EXPECT_EQ(client.command("ABOR").substr(0, 3), "426");
    EXPECT_EQ(client.readReply().substr(0, 3), "226");
    EXPECT_EQ(readUntil(data, 1u << 20), 0u);
    ::close(data);
}

TEST(Pyftpdlib, RefusesWhatItIsToldTo)
{
    TempTree tree;
    tree.write("a.txt", "a");
    FtpServer server(ServerKind::Pyftpdlib, tree.root(), {.refusePasv = true, .refuseSize = true});
    RawFtpClient client(server.host(), server.port());
    client.readReply();
    ASSERT_TRUE(client.login("anonymous", "guest@"));
    EXPECT_EQ(client.command("PASV").substr(0, 4), "500 ");
    EXPECT_EQ(client.command("SIZE a.txt").substr(0, 4), "550 ");
    EXPECT_EQ(client.command("NOOP").substr(0, 4), "200 ");
}

TEST(Pyftpdlib, ClosesControlConnectionOnChosenCommand)
{
    TempTree tree;
    FtpServer server(ServerKind::Pyftpdlib, tree.root(), {.closeControlOn = "LIST"});
    RawFtpClient client(server.host(), server.port());
    client.readReply();
    ASSERT_TRUE(client.login("anonymous", "guest@"));
    client.sendRaw("LIST -A\r\n");
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(hasLine(server.commandLog(), "LIST -A"));
}

TEST(Vsftpd, RejectsPyftpdlibOnlyOptions)
{
    TempTree tree;
    EXPECT_THROW(FtpServer(ServerKind::Vsftpd, tree.root(), {.refuseAll = true}), std::invalid_argument);
    EXPECT_THROW(FtpServer(ServerKind::Vsftpd, tree.root(), {.anonymous = false}), std::invalid_argument);
}

} // namespace
} // namespace varnix::test
