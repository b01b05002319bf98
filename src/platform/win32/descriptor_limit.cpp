#include "platform/descriptor_limit.hpp"

namespace qlws {

namespace {

// Windows has no per-process count of sockets; memory bounds them. This many
// idle connections cost a few tens of megabytes.
constexpr std::uint64_t kSocketBudget = 16384;

}  // namespace

std::uint64_t raise_descriptor_limit() { return descriptor_limit(); }

std::uint64_t descriptor_limit() { return kSocketBudget; }

}  // namespace qlws
