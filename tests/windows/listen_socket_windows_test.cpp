// The loopback app's port stays its own while it listens: on Windows a second socket that asks to
// share an address (SO_REUSEADDR) could otherwise bind it and take the app's connections.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include "platform/listen_socket.hpp"

namespace quorvane {
namespace {

TEST(ClaimPort, AnotherSocketCannotBindThePortWeListenOn) {
  WSADATA data;
  ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
  const SOCKET ours = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(ours, INVALID_SOCKET);
  ASSERT_FALSE(platform::claim_port(static_cast<std::uintptr_t>(ours)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ours, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(ours, 4), 0);
  int length = sizeof address;
  ASSERT_EQ(::getsockname(ours, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const SOCKET squatter = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const BOOL share = TRUE;
  ::setsockopt(squatter, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&share), sizeof share);
  EXPECT_NE(::bind(squatter, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << "another socket bound port " << ntohs(address.sin_port);
  ::closesocket(squatter);
  ::closesocket(ours);
  ::WSACleanup();
}

}  // namespace
}  // namespace quorvane
