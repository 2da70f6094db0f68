// The decoders that qpdf uses for Flate, RunLength and LZW data, replaced by ours so that
// no stream, not even one that qpdf inflates on its own while loading (object and
// cross-reference streams), can grow beyond a cap. The caps live per thread: a read runs
// on one thread from start to end.
#pragma once

#include <cstddef>

namespace quorvel::pdf {

inline constexpr std::size_t kLoadStreamCap = 67108864;      // 64 MiB per stream while loading
inline constexpr std::size_t kTotalDecodeBudget = 1073741824;  // 1 GiB decoded per read and purpose
// The embedded files decode within their own budget: every file may reach the per-file
// cap while the loaded files stay within their total, so large pages never starve them.
inline constexpr std::size_t kEmbeddedDecodeBudget = 335544320;  // 256 MiB + 64 MiB

// What a decode is for; each purpose spends a budget of its own.
enum class DecodePurpose { load, page_content, embedded_files };

// Registers the capped decoders with qpdf; once per process, safe to call often.
void install_capped_filters();

// Starts the budgets of a new read on this thread: per-stream cap kLoadStreamCap, every
// purpose's whole budget left, decodes for loading, no cap reached.
void reset_decode_budget();

// Makes the decodes of this thread spend the budget of `purpose` while it lives.
class DecodePurposeScope {
 public:
  explicit DecodePurposeScope(DecodePurpose purpose);
  ~DecodePurposeScope();
  DecodePurposeScope(const DecodePurposeScope&) = delete;
  DecodePurposeScope& operator=(const DecodePurposeScope&) = delete;

 private:
  DecodePurpose previous_;
};

// Sets the per-stream output cap for the decodes of one call and clears the cap flag;
// restores the loading cap when it goes.
class StreamCapScope {
 public:
  explicit StreamCapScope(std::size_t cap);
  ~StreamCapScope();
  StreamCapScope(const StreamCapScope&) = delete;
  StreamCapScope& operator=(const StreamCapScope&) = delete;
};

// Whether a decoder of this thread stopped at a cap (per stream or its purpose's total) since the
// last StreamCapScope began.
bool decode_cap_reached();

}  // namespace quorvel::pdf
