// Clients that open connections and never finish a request must not starve the others.
#include "running_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

namespace kest::devserver::testing {
namespace {

// The port of a base address "http://127.0.0.1:PORT".
int portOf(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

int connectHalfSent(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    constexpr std::string_view half = "GET /api/app/v1/checkAppVersion HTTP/1.1\r\nHost: 127.0.0.1\r\nCOO";
    ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    return fd;
}

TEST(DevServerSlowClients, HalfSentRequestsNeitherBlockOthersNorStayOpen) {
    RunningServer server;
    std::vector<int> held;
    for (int i = 0; i < 200; ++i) {
        int fd = connectHalfSent(portOf(server.base()));
        ASSERT_GE(fd, 0) << "connection " << i;
        held.push_back(fd);
    }

    auto client = server.client();
    client.set_read_timeout(3, 0);
    auto answer = client.Get("/api/app/v1/checkAppVersion");
    ASSERT_TRUE(answer) << "no answer while 200 requests are half sent";
    EXPECT_EQ(answer->status, 401);

    // The server gives up on a silent client after its read timeout (it may answer 400 first).
    pollfd closing{held.front(), POLLIN, 0};
    ASSERT_EQ(::poll(&closing, 1, 15000), 1) << "a half-sent request was held open";
    for (int fd : held) ::close(fd);
}

}  // namespace
}  // namespace kest::devserver::testing
