// The platform half of update/settings.hpp: the name the endpoint's {{target}} placeholder and a
// release document's platform member use for this build.
#include "update/settings.hpp"

namespace quorvane::update {

std::string_view target_name() { return "linux"; }

}  // namespace quorvane::update
