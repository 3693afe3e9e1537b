#pragma once
// The load-balancer lookup: asks the deployment's load-balancer hosts over TCP, one after the
// other, which service server to use, and announces the answer on the main thread:
//   "didGotLBHostAndIpNotification"   {"host": text, "port": number}, with this service as sender;
//   "didUnGotLBHostAndIpNotification" when no host could be reached.
// A reply that fails its check posts nothing. Create it with std::make_shared: the socket holds
// its delegate weakly. Main thread only.

#include "network/TcpSocket.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace zt {

inline constexpr const char* kDidGotLBHostAndIpNotification = "didGotLBHostAndIpNotification";
inline constexpr const char* kDidUnGotLBHostAndIpNotification = "didUnGotLBHostAndIpNotification";

// The fixed request: a 16-byte header and a 9-byte body, packed little-endian.
struct LBRequest {
    std::int16_t m_sHeadID = static_cast<std::int16_t>(0x9988);
    std::int16_t m_sDataType = 0x759B;
    std::int32_t m_iDataID = 0;
    std::int32_t m_iDataLength = 9;
    std::int16_t m_sChecksum = 0;
    std::int16_t m_sReserved = 0;
    std::int8_t m_f = 0;
    std::int32_t m_s = 0;
    std::int32_t m_type = 8080;

    static constexpr std::size_t kSize = 25;
    static constexpr std::size_t kHeaderSize = 16;
    std::array<std::uint8_t, kSize> bytes() const;
};

// What a valid reply names.
struct LBAnswer {
    std::string host;
    std::uint16_t port = 0;
};

class SocketService : public TcpSocketDelegate, public std::enable_shared_from_this<SocketService> {
public:
    // How long one host may take to accept the connection, and to answer once connected: short
    // enough that both hosts are tried within the start-up sequence's 5 seconds.
    static constexpr Duration kConnectTimeout = std::chrono::seconds(2);
    static constexpr Duration kReplyTimeout = std::chrono::seconds(2);
    static constexpr Duration kWriteTimeout = std::chrono::seconds(60);
    static constexpr long kWriteTag = 1;
    static constexpr long kReadTag = 2;

    SocketService();
    ~SocketService() override;

    const LBRequest& request() const { return request_; }
    // The checksum of the request body.
    std::int16_t calChecksum() const;

    // Starts a lookup.
    void readBaseURL();
    // Tries the next host of lbServers().
    void connectToServer();
    // Posts "didUnGotLBHostAndIpNotification".
    void cannotGotLBService();
    // Checks a reply and posts "didGotLBHostAndIpNotification" when it passes.
    void parseResponseData(const Bytes& data);
    // Disconnects and drops the socket.
    void disconnected();

    // The reply rules: exactly the header's length + 16 bytes, flag 1, a host of 1 to 254 bytes that
    // lies inside the reply and is a valid host name, and a port after it (unsigned 16-bit).
    static std::optional<LBAnswer> decodeReply(const Bytes& data);

    const std::deque<std::string>& lbServers() const { return lbServers_; }
    void setLbServers(std::deque<std::string> servers) { lbServers_ = std::move(servers); }

    // TcpSocketDelegate
    void didConnect(TcpSocket& socket, const std::string& host, std::uint16_t port) override;
    void didWrite(TcpSocket& socket, long tag) override;
    void didRead(TcpSocket& socket, const Bytes& data, long tag) override;
    void didDisconnect(TcpSocket& socket, const std::optional<Error>& error) override;

private:
    void sendRequest();
    void cancelConnectTimer();

    LBRequest request_;
    std::shared_ptr<TcpSocket> socket_;
    bool connected_ = false;
    std::deque<std::string> lbServers_;
    // Counts connection attempts; the connect time-out acts only on the attempt it was armed for.
    std::uint64_t connectAttempt_ = 0;
};

}  // namespace zt
