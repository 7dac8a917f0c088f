#include "platform/ClientLibrarySearch.h"

namespace tesvira::platform {

std::vector<std::string> defaultClientLibraries() { return {"libfbclient.so.2"}; }

} // namespace tesvira::platform
