#pragma once
// An asynchronous TCP client socket. Each connection attempt runs on a thread of its own with a
// non-blocking socket and poll; every event reaches the delegate on the delegate queue (the main
// queue unless told otherwise), in the order it happened.

#include "foundation/DispatchQueue.h"
#include "network/NetworkError.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zt {

class TcpSocket;

class TcpSocketDelegate {
public:
    virtual ~TcpSocketDelegate() = default;
    virtual void didConnect(TcpSocket& socket, const std::string& host, std::uint16_t port) {
        (void)socket, (void)host, (void)port;
    }
    virtual void didWrite(TcpSocket& socket, long tag) { (void)socket, (void)tag; }
    // `data` is one chunk as it arrived from the peer.
    virtual void didRead(TcpSocket& socket, const Bytes& data, long tag) { (void)socket, (void)data, (void)tag; }
    // After a disconnect of our own the error is empty; otherwise it says why (a refused or failed
    // attempt also ends here, without a didConnect before it).
    virtual void didDisconnect(TcpSocket& socket, const std::optional<Error>& error) { (void)socket, (void)error; }
};

class TcpSocket : public std::enable_shared_from_this<TcpSocket> {
public:
    // The delegate is held weakly; events for a delegate that has gone are dropped.
    static std::shared_ptr<TcpSocket> create(std::weak_ptr<TcpSocketDelegate> delegate,
                                             std::shared_ptr<DispatchQueue> delegateQueue = DispatchQueue::main());
    // Closes the connection; no event is delivered once the socket has gone.
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    void setDelegate(std::weak_ptr<TcpSocketDelegate> delegate);

    // Starts resolving `host` and connecting. An attempt that cannot start (an empty host, a socket
    // that is already connecting or connected) returns the error and reports nothing further.
    std::optional<Error> connect(const std::string& host, std::uint16_t port);

    // Queues `data`; didWrite(tag) follows once all of it has been handed to the system. A write not
    // done within `timeout` (none when it is empty) ends the connection with a time-out error.
    void write(Bytes data, std::optional<Duration> timeout, long tag);
    // Queues a read of whatever arrives next: didRead(chunk, tag) with that one chunk. A read not
    // answered within `timeout` ends the connection with a time-out error.
    void read(std::optional<Duration> timeout, long tag);
    // Closes the connection (didDisconnect follows without an error); pending reads and writes are
    // dropped.
    void disconnect();

    bool isConnected() const;
    bool isDisconnected() const;

    // One connection attempt and what follows it; shared with its I/O thread.
    struct Session;

private:
    TcpSocket(std::weak_ptr<TcpSocketDelegate> delegate, std::shared_ptr<DispatchQueue> delegateQueue);

    mutable std::mutex mutex_;
    std::weak_ptr<TcpSocketDelegate> delegate_;
    std::shared_ptr<DispatchQueue> delegateQueue_;
    std::shared_ptr<Session> session_;
    friend struct Session;
};

}  // namespace zt
