#pragma once
// Where a whole answer of the server ends in the bytes a raw client has read, for tests and
// benchmarks that read from plain sockets.

#include <cstddef>
#include <string_view>

namespace zt::server::test {

// The length of the whole answer at the start of `bytes`: an HTTP message by its head and
// Content-Length (a 1xx has no body), or a lookup reply by the length in its header; 0 while it
// has not all arrived.
size_t wholeAnswerLength(std::string_view bytes);

}  // namespace zt::server::test
