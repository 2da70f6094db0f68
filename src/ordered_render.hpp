// Rendering a long list as text on a few threads: runs of items are rendered side by side,
// each into a text of its own, and handed on in their order, so the text is the one a
// single loop writes while only a few runs are held at once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace quorvel::app {

// Calls render(begin, end, text) with an empty text for consecutive runs of [0, count),
// several runs at a time, and take(text) for each run in order on the calling thread. A
// list of one run is rendered on the calling thread alone.
void render_in_order(std::size_t count, const std::function<void(std::size_t, std::size_t, std::string&)>& render,
                     const std::function<void(std::string&)>& take);

}  // namespace quorvel::app
