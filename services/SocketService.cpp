/*
 * Runs one load-balancer lookup over a single TCP socket whose delegate callbacks drive it:
 * readBaseURL() loads the host list, connectToServer() pops hosts until one starts connecting,
 * didConnect() writes the packed request and queues a read, and didRead() decodes the reply, posts
 * it and disconnects. A failed or timed-out connection reaches didDisconnect() while connected_ is
 * false, which tries the next host, and an empty list posts the failure notice. connectAttempt_ is
 * a token shared by the connect timer and the callbacks: bumping it disarms any pending timer.
 */
#include "services/SocketService.h"

#include "foundation/NotificationCenter.h"
#include "services/DeploymentProfile.h"
#include "services/HostName.h"

#include <cstring>

namespace zt {

namespace {

template <class Int>
void putLittleEndian(std::uint8_t* out, Int value) {
    auto bits = static_cast<std::make_unsigned_t<Int>>(value);
    for (std::size_t i = 0; i < sizeof(Int); ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class Int>
Int readLittleEndian(const std::uint8_t* in) {
    std::make_unsigned_t<Int> bits = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i) bits |= static_cast<std::make_unsigned_t<Int>>(in[i]) << (8 * i);
    return static_cast<Int>(bits);
}

// The host buffer of the reply holds 255 bytes with a terminating zero.
constexpr std::int16_t kMaxHostLength = 254;
constexpr std::size_t kFlagOffset = 16;
constexpr std::size_t kHostLengthOffset = 17;
constexpr std::size_t kHostOffset = 19;

}  // namespace

// Offsets follow the field sizes with no padding: m_f is one byte at 16, so m_s sits at 17 and
// m_type at 21, filling all 25 bytes.
std::array<std::uint8_t, LBRequest::kSize> LBRequest::bytes() const {
    std::array<std::uint8_t, kSize> out{};
    putLittleEndian(&out[0], m_sHeadID);
    putLittleEndian(&out[2], m_sDataType);
    putLittleEndian(&out[4], m_iDataID);
    putLittleEndian(&out[8], m_iDataLength);
    putLittleEndian(&out[12], m_sChecksum);
    putLittleEndian(&out[14], m_sReserved);
    putLittleEndian(&out[16], m_f);
    putLittleEndian(&out[17], m_s);
    putLittleEndian(&out[21], m_type);
    return out;
}

// The checksum covers only bytes 16 to 24, so computing it while the checksum field still holds 0
// gives the same result as computing it later.
SocketService::SocketService() { request_.m_sChecksum = calChecksum(); }

// Bumping the token disarms a pending connect timer, and the delegate is cleared before
// disconnecting so the closing socket does not call back into this object.
SocketService::~SocketService() {
    cancelConnectTimer();
    if (socket_) {
        socket_->setDelegate({});
        socket_->disconnect();
    }
}

std::int16_t SocketService::calChecksum() const {
    auto bytes = request_.bytes();
    std::int32_t sum = 0;
    // Bytes are summed as signed values, then shifted left four bits and masked to bits 4..11: a
    // sum of 3 gives 0x0030, and a sum of -81 gives 0x0AF0.
    for (std::size_t i = LBRequest::kHeaderSize; i < LBRequest::kSize; ++i) sum += static_cast<std::int8_t>(bytes[i]);
    return static_cast<std::int16_t>((sum << 4) & 0x0FF0);
}

void SocketService::readBaseURL() {
    if (!socket_) socket_ = TcpSocket::create(weak_from_this(), DispatchQueue::main());
    if (socket_->isConnected()) {
        sendRequest();
        return;
    }
    // connected_ is cleared before the list is refilled, so the disconnect of a failed attempt
    // counts as a cue to try the next host.
    connected_ = false;
    auto profile = DeploymentProfile::current();
    lbServers_.assign(profile.lbHosts.begin(), profile.lbHosts.end());
    connectToServer();
}

void SocketService::connectToServer() {
    if (!socket_) return;
    std::uint16_t port = DeploymentProfile::current().lbPort;
    while (!lbServers_.empty()) {
        std::string host = lbServers_.front();
        lbServers_.pop_front();
        if (socket_->connect(host, port)) continue;  // could not even start: the next host
        // A host that drops packets would otherwise hold the lookup for the system's connect
        // time-out; ending the attempt moves on to the next host like a refusal does.
        std::uint64_t attempt = ++connectAttempt_;
        // The lambda keeps only a weak reference and its attempt number; it disconnects only if no
        // later callback has bumped the counter and the socket is still unconnected, and that
        // disconnect leads didDisconnect() on to the next host.
        DispatchQueue::main()->after(kConnectTimeout, [weak = weak_from_this(), attempt] {
            auto self = weak.lock();
            if (self && self->connectAttempt_ == attempt && self->socket_ && !self->connected_) self->socket_->disconnect();
        });
        return;
    }
    cannotGotLBService();
}

void SocketService::cannotGotLBService() {
    NotificationCenter::defaultCenter().post(kDidUnGotLBHostAndIpNotification, this);
}

std::optional<LBAnswer> SocketService::decodeReply(const Bytes& data) {
    if (data.size() < kHostOffset) return std::nullopt;
    auto dataLength = readLittleEndian<std::int32_t>(&data[8]);
    // The header's length must cover every byte after the 16-byte header. For example, a 30-byte
    // reply needs dataLength 14, and a 9-byte host then puts the port in bytes 28 and 29.
    if (dataLength < 0 || data.size() != static_cast<std::size_t>(dataLength) + LBRequest::kHeaderSize) return std::nullopt;
    if (data[kFlagOffset] != 1) return std::nullopt;
    auto hostLength = readLittleEndian<std::int16_t>(&data[kHostLengthOffset]);
    if (hostLength < 1 || hostLength > kMaxHostLength) return std::nullopt;
    std::size_t portOffset = kHostOffset + static_cast<std::size_t>(hostLength);
    if (portOffset + 2 > data.size()) return std::nullopt;
    std::string host(reinterpret_cast<const char*>(&data[kHostOffset]), static_cast<std::size_t>(hostLength));
    // For example, the 4-byte field "ab\0c" becomes "ab", and the shortened text must still pass
    // isValidHostName().
    host.resize(std::strlen(host.c_str()));  // the text ends at the first zero byte
    if (!isValidHostName(host)) return std::nullopt;
    return LBAnswer{std::move(host), readLittleEndian<std::uint16_t>(&data[portOffset])};
}

void SocketService::parseResponseData(const Bytes& data) {
    auto answer = decodeReply(data);
    if (!answer) return;
    Value userInfo = {{"host", answer->host}, {"port", answer->port}};
    NotificationCenter::defaultCenter().post(kDidGotLBHostAndIpNotification, this, std::move(userInfo));
}

void SocketService::disconnected() {
    cancelConnectTimer();
    if (!socket_) return;
    socket_->disconnect();
    socket_->setDelegate({});
    socket_.reset();
}

void SocketService::sendRequest() {
    auto bytes = request_.bytes();
    socket_->write(Bytes(bytes.begin(), bytes.end()), kWriteTimeout, kWriteTag);
    // Without an answer in time the socket disconnects; like a closed connection that posts nothing.
    socket_->read(kReplyTimeout, kReadTag);
}

void SocketService::cancelConnectTimer() { ++connectAttempt_; }

void SocketService::didConnect(TcpSocket& socket, const std::string&, std::uint16_t) {
    cancelConnectTimer();
    connected_ = true;
    // Only the current socket sends the request, although connected_ is set for any socket that
    // connects.
    if (&socket == socket_.get()) sendRequest();
}

void SocketService::didWrite(TcpSocket&, long) {}

void SocketService::didRead(TcpSocket& socket, const Bytes& data, long tag) {
    if (tag != kReadTag) return;
    parseResponseData(data);
    socket.disconnect();
}

void SocketService::didDisconnect(TcpSocket&, const std::optional<Error>&) {
    cancelConnectTimer();
    // With connected_ true, after a reply or a reply timeout, the lookup simply ends; otherwise
    // the next host is tried, and with none left the failure is posted.
    if (!connected_) connectToServer();
}

}  // namespace zt
