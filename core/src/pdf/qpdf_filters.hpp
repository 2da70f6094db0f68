// The decoders that qpdf uses for Flate, RunLength and LZW data, replaced by ours so that
// no stream, not even one that qpdf inflates on its own while loading (object and
// cross-reference streams), can grow beyond a cap. The caps live per thread: a read runs
// on one thread from start to end.
#pragma once

#include <cstddef>

namespace quorvel::pdf {

inline constexpr std::size_t kLoadStreamCap = 67108864;      // 64 MiB per stream while loading
inline constexpr std::size_t kTotalDecodeBudget = 1073741824;  // 1 GiB decoded per read, all streams together

// Registers the capped decoders with qpdf; once per process, safe to call often.
void install_capped_filters();

// Starts the budget of a new read on this thread: per-stream cap kLoadStreamCap, the
// whole kTotalDecodeBudget left, no cap reached.
void reset_decode_budget();

// Sets the per-stream output cap for the decodes of one call and clears the cap flag;
// restores the loading cap when it goes.
class StreamCapScope {
 public:
  explicit StreamCapScope(std::size_t cap);
  ~StreamCapScope();
  StreamCapScope(const StreamCapScope&) = delete;
  StreamCapScope& operator=(const StreamCapScope&) = delete;
};

// Whether a decoder of this thread stopped at a cap (per stream or in total) since the
// last StreamCapScope began.
bool decode_cap_reached();

}  // namespace quorvel::pdf
