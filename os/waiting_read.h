#pragma once

#include <sys/types.h>

#include <cstddef>

namespace wirepeek {

// One read(2) of at most `size` bytes that waits as long as input may come:
// an interrupting signal is acted on at a checkpoint and the read tried
// again, and a descriptor that whoever shares it left non-blocking is
// waited on with poll(2) instead of failing with EAGAIN. Returns what read
// returns; -1, with errno set, only for a real failure.
ssize_t WaitingRead(int fd, char* into, std::size_t size);

}  // namespace wirepeek
