// The SMTP client's socket layer against a scripted peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fake_server.h"
#include "net/socket_layer.h"
#include "support/recording_ui.h"

namespace zuv::net {
namespace {

using namespace std::chrono_literals;

// A TCP socket bound to a free port on 127.0.0.1 (listening when asked).
int boundSocket(sockaddr_in& address, bool listening) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
  if (listening) {
    EXPECT_EQ(::listen(fd, 0), 0);
  }
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  return fd;
}

struct SocketLayerTest : ::testing::Test {
  RecordingUi ui;
  SocketLayer layer{ui};
  NetConnection* connection = nullptr;

  void connectTo(int port) { ASSERT_EQ(layer.netsock_connect("127.0.0.1", std::to_string(port), &connection), 0); }
  int readAll(std::string& out) {
    char c = 0;
    int code;
    while ((code = layer.netsock_getchar(connection, false, &c)) == 0) out += c;
    return code;
  }
};

TEST_F(SocketLayerTest, ReadsUntilThePeerClosesThenReportsDropped) {
  test::FakeServer server([](test::FakePeer& peer) { peer.send("220 hello\r\n"); });
  connectTo(server.port());
  std::string got;
  EXPECT_EQ(readAll(got), kNetsockDropped);
  EXPECT_EQ(got, "220 hello\r\n");
  EXPECT_EQ(layer.netsock_close(connection), 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SocketLayerTest, SilentPeerGivesWaitABitAfterTheWait) {
  test::FakeServer server([](test::FakePeer& peer) { peer.waitClosed(); });
  layer.wait = 200ms;
  connectTo(server.port());
  char c = 0;
  EXPECT_EQ(layer.netsock_getchar(connection, false, &c), kNetsockWaitABit);
  EXPECT_EQ(layer.netsock_getchar(connection, true, &c), kNetsockWaitABit);
  layer.netsock_close(connection);
}

TEST_F(SocketLayerTest, BufferedWriteSendsFullBuffersAndKeepsTheRestUntilFlush) {
  std::string before, after;
  {
  test::FakeServer server([&](test::FakePeer& peer) {
    while (before.size() < 512) {
      std::string part = peer.readSome(4096, 2s);
      if (part.empty()) break;
      before += part;
    }
    before += peer.readSome(4096, 300ms);  // nothing more may come before the flush
    peer.send("go\n");
    while (after.size() < 88) {
      std::string part = peer.readSome(4096, 2s);
      if (part.empty()) break;
      after += part;
    }
  });
  connectTo(server.port());
  const std::string data(600, 'x');
  ASSERT_EQ(layer.netsock_put_data_buffered(connection, data.data(), data.size()), 0);
  char c = 0;
  ASSERT_EQ(layer.netsock_getchar(connection, false, &c), 0);
  EXPECT_EQ(before.size(), 512u);
  ASSERT_EQ(layer.netsock_put_data_flush(connection), 0);
  layer.netsock_close(connection);
  }  // the peer has read everything once its script ended
  EXPECT_EQ(after.size(), 88u);
}

TEST_F(SocketLayerTest, ServicesAndAddresses) {
  const std::pair<const char*, int> services[] = {{"587", 587}, {"smtp", 25}, {"", -1}, {"70000", -1},
                                                  {"no-such-service-here", -1}};
  for (const auto& [service, port] : services) {
    std::uint16_t got = 0;
    const int code = SocketLayer::netsock_service_port(service, &got);
    EXPECT_EQ(code, port < 0 ? kNetsockCantResolveService : kNetsockOk) << service;
    if (port >= 0) {
      EXPECT_EQ(got, port) << service;
    } else {
      EXPECT_EQ(layer.netsock_connect("127.0.0.1", service, &connection), code) << service;
    }
    EXPECT_EQ(connection, nullptr);
  }
  // A port with a socket bound to it but not listening refuses.
  sockaddr_in address{};
  const int bound = boundSocket(address, false);
  EXPECT_EQ(layer.netsock_connect("127.0.0.1", std::to_string(ntohs(address.sin_port)), &connection), kNetsockRefused);
  ::close(bound);
  EXPECT_EQ(layer.netsock_connect("", "25", &connection), kNetsockCantResolveHost);
  EXPECT_EQ(layer.openConnections(), 0);
  EXPECT_EQ(layer.netsock_getchar(nullptr, false, nullptr), kNetsockNotSocket);
  EXPECT_EQ(netsockMessage(4013, "x"), "Error: Wait a bit (possible timeout).");
  EXPECT_EQ(netsockMessage(5111, "netsock_connect"), "error 5111 in function 'netsock_connect'");
}

TEST_F(SocketLayerTest, ConnectsToIpv6) {
  test::FakeServer server([](test::FakePeer& peer) { peer.send("220 six\r\n"); }, 1, true);
  ASSERT_EQ(layer.netsock_connect("::1", std::to_string(server.port()), &connection), 0);
  std::string got;
  EXPECT_EQ(readAll(got), kNetsockDropped);
  EXPECT_EQ(got, "220 six\r\n");
  layer.netsock_close(connection);
}

// A listener whose queue is full drops new connection requests: the connect
// gets no answer and must end at the wait.
TEST_F(SocketLayerTest, ConnectWithoutAnswerEndsAtTheWait) {
  sockaddr_in address{};
  const int listener = boundSocket(address, true);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {  // fill the queue; the rest of the requests hang
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  std::this_thread::sleep_for(100ms);
  layer.wait = 300ms;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(layer.netsock_connect("127.0.0.1", std::to_string(ntohs(address.sin_port)), &connection),
            kNetsockCantConnect);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

TEST_F(SocketLayerTest, EachOpenAfterAllClosedStartsTheLibraryAgain) {
  test::FakeServer server([](test::FakePeer&) {}, 2);
  for (int i = 1; i <= 2; ++i) {
    connectTo(server.port());
    EXPECT_EQ(layer.libraryStarts(), i);
    layer.netsock_close(connection);
    EXPECT_EQ(layer.openConnections(), 0);
  }
}

}  // namespace
}  // namespace zuv::net
