// A block's stored state as the tests handle it: the kStateSize bytes that
// its writeState gives, in a vector a test can edit and hand to readState.
#pragma once

#include <cstddef>
#include <vector>

namespace testsupport {

template <class Block>
std::vector<char> stateOf(const Block& block) {
    std::vector<char> bytes(static_cast<std::size_t>(Block::kStateSize));
    block.writeState(bytes.data());
    return bytes;
}

}  // namespace testsupport
