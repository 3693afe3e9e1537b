#pragma once
// The open files a server process may hold: each connection takes one, so the connections it can
// hold are what that limit leaves beside the files the server keeps open itself.

#include <cstddef>

namespace zt::server {

// What the server keeps open besides its connections: the store and its journal, the listening
// socket, the wake-up and wait descriptors, the standard streams and the files being sent.
inline constexpr size_t kFilesBesideConnections = 256;

// Raises the process's limit of open files as far as the system lets it (the soft limit up to the
// hard one); the limit in force after.
size_t raiseOpenFileLimit();

// The connections that `openFiles` leave room for beside kFilesBesideConnections, at least one.
size_t connectionsWithin(size_t openFiles);

}  // namespace zt::server
