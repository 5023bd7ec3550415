/*
 * Lists the HTTP and file transports in a static table, so the returned span stays valid.
 */
#include "engine/web/Transport.h"

namespace rk::engine::web {

std::span<const Backend> Backends() {
    static const Backend kBackends[] = {
        {"http", &ServesHttpLocation, &MakeCurlTransport},
        {"file", &ServesFileLocation, &MakeFileTransport},
    };
    return kBackends;
}

}  // namespace rk::engine::web
