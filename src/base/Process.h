#pragma once
// Operations on the own process.
namespace rk {

// Kills the own process at once: no quit call reaches components or scripts, nothing is saved
// or flushed.
[[noreturn]] void KillOwnProcess();

}  // namespace rk
