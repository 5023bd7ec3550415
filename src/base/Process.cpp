#include "base/Process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace rk {

void KillOwnProcess() {
    ::kill(::getpid(), SIGKILL);
    std::_Exit(137);  // not reached; SIGKILL cannot be caught
}

}  // namespace rk
