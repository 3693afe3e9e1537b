#pragma once
// The open files a server process may hold, shared among everything it holds: each connection
// takes one, held answers (long polls) among them, and the server keeps some open for itself. All
// of them together stay within the limit the process found at its start.

#include <cstddef>

namespace zt::server {

// What the server keeps open besides its connections: the store and its journal, the listening
// socket, the wake-up and wait descriptors, the standard streams, the spare file that takes a
// connection when no other is left (SocketServer.h) and the files being sent.
inline constexpr size_t kFilesBesideConnections = 256;
// Held answers beside the connections counted under the cap, at most: a long poll waits long, so
// polls have a share of their own, past which the oldest is answered at once.
inline constexpr size_t kMostHeldAnswers = 512;

// Raises the process's limit of open files as far as the system lets it (the soft limit up to the
// hard one); the limit in force after.
size_t raiseOpenFileLimit();

struct FileShares {
    size_t connections;  // counted under the cap (ConnectionRoom.h)
    size_t heldAnswers;
};
// How `openFiles` are shared: kFilesBesideConnections for the server's own, and the rest between
// held answers (a ninth of it, as 512 is to the 4,096 connections beside it, kMostHeldAnswers at
// most) and connections (`askedConnections` at most); at least one each.
FileShares fileSharesWithin(size_t openFiles, size_t askedConnections);

}  // namespace zt::server
