// render_fixed: picks among the three engines of render_engines.h, the
// speed paths first, each of which answers only where it is exact.
#include <cassert>
#include <cmath>

#include "numeric/numeric.h"
#include "numeric/render_engines.h"

namespace numeric {

std::size_t render_fixed(double value, int decimals, char* out) {
    assert(std::isfinite(value));
    assert(decimals >= 0 && decimals <= max_decimals);
    if (const std::optional<std::size_t> length =
            detail::render_by_direct_cut(value, decimals, out)) {
        return *length;
    }
    if (const std::optional<std::size_t> length =
            detail::render_in_integers(value, decimals, out)) {
        return *length;
    }
    return detail::render_with_to_chars(value, decimals, out);
}

std::string render_fixed(double value, int decimals) {
    char buffer[max_rendered_length];
    return std::string(buffer, render_fixed(value, decimals, buffer));
}

}  // namespace numeric
