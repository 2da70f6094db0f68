// Capped Flate and RunLength decoders (with the PNG and TIFF predictors) registered with
// qpdf in place of its own, and a refusing LZW decoder: qpdf's decoders inflate without
// any limit, so a small file could ask for gigabytes. A decoder that reaches its cap
// throws; qpdf then treats the stream as undecodable.
#include "pdf/qpdf_filters.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFStreamFilter.hh>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::pdf {
namespace {

struct Budget {
  std::size_t per_stream = kLoadStreamCap;
  std::array<std::size_t, 3> left = {kTotalDecodeBudget, kTotalDecodeBudget, kEmbeddedDecodeBudget};
  DecodePurpose purpose = DecodePurpose::load;
  bool cap_reached = false;
  std::size_t& total_left() { return left[static_cast<std::size_t>(purpose)]; }
};
thread_local Budget budget;

[[noreturn]] void stop_at_cap() {
  budget.cap_reached = true;
  throw std::runtime_error("decoded stream data exceeds its size limit");
}

// Counts one decoder's output against the per-stream cap and the read's total.
class CappedOutput {
 public:
  void pass(Pipeline* next, const unsigned char* data, std::size_t len) {
    if (len == 0) return;
    if (len > budget.per_stream - std::min(written_, budget.per_stream) || len > budget.total_left()) stop_at_cap();
    written_ += len;
    budget.total_left() -= len;
    next->write(data, len);
  }

 private:
  std::size_t written_ = 0;
};

// Inflates zlib data. The two-byte header is checked here and the data after it inflated
// raw, so the Adler-32 trailer is never read: writers in the wild get it wrong or leave it
// out while the data itself is complete, and other PDF readers take such data. Data that
// does not inflate, or ends before its last block, is refused.
class InflatePipeline : public Pipeline {
 public:
  explicit InflatePipeline(Pipeline* next) : Pipeline("capped inflate", next) {
    if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK) throw std::runtime_error("zlib initialisation failed");
  }
  ~InflatePipeline() override { inflateEnd(&zs_); }

  void write(const unsigned char* data, std::size_t len) override {
    for (; header_.size() < 2 && len > 0; --len) header_.push_back(*data++);
    if (header_.size() < 2 || len == 0) return;
    check_header();
    while (len > 0 && !ended_) {
      uInt chunk = static_cast<uInt>(std::min<std::size_t>(len, 1u << 30));
      zs_.next_in = const_cast<unsigned char*>(data);
      zs_.avail_in = chunk;
      while (zs_.avail_in > 0 && !ended_) step();
      data += chunk;
      len -= chunk;
    }
  }
  // The last input may leave output that zlib holds back for want of room: drained here.
  void finish() override {
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    while (!ended_ && step() > 0) {
    }
    if (!ended_) throw std::runtime_error("flate data ends before its last block");
    getNext()->finish();
  }

 private:
  // Deflate compression with a window zlib can hold, a valid check of the two bytes, and
  // no preset dictionary (which no PDF data can supply).
  void check_header() const {
    unsigned cmf = header_[0];
    unsigned flg = header_[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
      throw std::runtime_error("invalid zlib header");
    }
  }

  // One call of inflate into a fresh output buffer; gives the number of bytes it made.
  std::size_t step() {
    unsigned char out[65536];
    zs_.next_out = out;
    zs_.avail_out = sizeof out;
    int rc = inflate(&zs_, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible: not an error of the data.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw std::runtime_error("invalid flate data");
    std::size_t made = sizeof out - zs_.avail_out;
    output_.pass(getNext(), out, made);
    if (rc == Z_STREAM_END) ended_ = true;
    return made;
  }

  z_stream zs_{};
  std::vector<unsigned char> header_;
  bool ended_ = false;
  CappedOutput output_;
};

class RunLengthPipeline : public Pipeline {
 public:
  explicit RunLengthPipeline(Pipeline* next) : Pipeline("capped run-length", next) {}

  void write(const unsigned char* data, std::size_t len) override {
    std::string out;
    for (std::size_t i = 0; i < len && !ended_; ++i) {
      unsigned char b = data[i];
      if (literal_left_ > 0) {
        out.push_back(static_cast<char>(b));
        --literal_left_;
      } else if (repeat_pending_) {
        repeat_pending_ = false;
        out.append(257 - length_byte_, static_cast<char>(b));
      } else if (b < 128) {
        literal_left_ = b + 1u;
      } else if (b == 128) {
        ended_ = true;
      } else {
        length_byte_ = b;
        repeat_pending_ = true;
      }
      if (out.size() >= 65536) flush(out);
    }
    flush(out);
  }
  void finish() override { getNext()->finish(); }

 private:
  void flush(std::string& out) {
    output_.pass(getNext(), reinterpret_cast<const unsigned char*>(out.data()), out.size());
    out.clear();
  }
  unsigned literal_left_ = 0;
  unsigned length_byte_ = 0;
  bool repeat_pending_ = false;
  bool ended_ = false;
  CappedOutput output_;
};

// The parameters of a predictor, taken from a stream's DecodeParms.
struct Predictor {
  int kind = 1;  // 1 none, 2 TIFF, 10..15 PNG
  std::size_t colors = 1;
  std::size_t bits = 8;
  std::size_t columns = 1;

  std::size_t pixel_bytes() const { return std::max<std::size_t>(1, colors * bits / 8); }
  std::size_t row_bytes() const { return (columns * colors * bits + 7) / 8; }
};

// Undoes a PNG or TIFF predictor row by row. Its output is no larger than its input,
// which the decoder before it has capped already.
class PredictorPipeline : public Pipeline {
 public:
  PredictorPipeline(Pipeline* next, Predictor p) : Pipeline("predictor", next), p_(p) {
    row_.reserve(row_size());
    previous_.assign(p_.row_bytes(), 0);
  }
  void write(const unsigned char* data, std::size_t len) override {
    for (std::size_t i = 0; i < len; ++i) {
      row_.push_back(data[i]);
      if (row_.size() == row_size()) emit_row();
    }
  }
  void finish() override {
    if (!row_.empty()) {
      row_.resize(row_size(), 0);
      emit_row();
    }
    getNext()->finish();
  }

 private:
  std::size_t row_size() const { return p_.row_bytes() + (p_.kind >= 10 ? 1 : 0); }

  void emit_row() {
    if (p_.kind >= 10) {
      unpng();
    } else {
      untiff();
    }
    getNext()->write(previous_.data(), previous_.size());
    row_.clear();
  }

  void unpng() {
    const std::size_t bpp = p_.pixel_bytes();
    unsigned char type = row_[0];
    std::vector<unsigned char> cur(row_.begin() + 1, row_.end());
    for (std::size_t i = 0; i < cur.size(); ++i) {
      unsigned left = i >= bpp ? cur[i - bpp] : 0;
      unsigned up = previous_[i];
      unsigned up_left = i >= bpp ? previous_[i - bpp] : 0;
      unsigned add = 0;
      switch (type) {
        case 1: add = left; break;
        case 2: add = up; break;
        case 3: add = (left + up) / 2; break;
        case 4: {
          int pa = std::abs(static_cast<int>(up) - static_cast<int>(up_left));
          int pb = std::abs(static_cast<int>(left) - static_cast<int>(up_left));
          int pc = std::abs(static_cast<int>(left) + static_cast<int>(up) - 2 * static_cast<int>(up_left));
          add = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : up_left);
          break;
        }
        default: break;
      }
      cur[i] = static_cast<unsigned char>(cur[i] + add);
    }
    previous_ = std::move(cur);
  }

  void untiff() {  // 8 bits per component only (setDecodeParms refuses the rest)
    const std::size_t bpp = p_.colors;
    for (std::size_t i = bpp; i < row_.size(); ++i) row_[i] = static_cast<unsigned char>(row_[i] + row_[i - bpp]);
    previous_ = row_;
  }

  Predictor p_;
  std::vector<unsigned char> row_;
  std::vector<unsigned char> previous_;
};

std::size_t small_int(QPDFObjectHandle dict, const char* key, std::size_t fallback) {
  QPDFObjectHandle v = dict.getKey(key);
  if (!v.isInteger()) return fallback;
  long long n = v.getIntValue();
  return n < 0 ? 0 : static_cast<std::size_t>(std::min<long long>(n, 1 << 24));
}

class FlateFilter : public QPDFStreamFilter {
 public:
  explicit FlateFilter(bool run_length) : run_length_(run_length) {}

  bool setDecodeParms(QPDFObjectHandle parms) override {
    if (parms.isNull()) return true;
    if (!parms.isDictionary()) return false;
    p_.kind = static_cast<int>(small_int(parms, "/Predictor", 1));
    p_.colors = small_int(parms, "/Colors", 1);
    p_.bits = small_int(parms, "/BitsPerComponent", 8);
    p_.columns = small_int(parms, "/Columns", 1);
    if (p_.kind == 1) return true;
    if (p_.colors < 1 || p_.colors > 64 || p_.columns < 1 || p_.row_bytes() > (1u << 24)) return false;
    if (p_.bits != 1 && p_.bits != 2 && p_.bits != 4 && p_.bits != 8 && p_.bits != 16) return false;
    if (p_.kind == 2) return p_.bits == 8;
    return p_.kind >= 10 && p_.kind <= 15;
  }

  Pipeline* getDecodePipeline(Pipeline* next) override {
    if (p_.kind != 1) {
      predictor_ = std::make_unique<PredictorPipeline>(next, p_);
      next = predictor_.get();
    }
    if (run_length_) {
      decoder_ = std::make_unique<RunLengthPipeline>(next);
    } else {
      decoder_ = std::make_unique<InflatePipeline>(next);
    }
    return decoder_.get();
  }
  bool isSpecializedCompression() override { return run_length_; }

 private:
  bool run_length_;
  Predictor p_;
  std::unique_ptr<Pipeline> predictor_;
  std::unique_ptr<Pipeline> decoder_;
};

// LZW is forbidden in PDF/A and qpdf's decoder has no cap: such streams stay undecoded.
class RefusedFilter : public QPDFStreamFilter {
 public:
  bool setDecodeParms(QPDFObjectHandle) override { return false; }
  Pipeline* getDecodePipeline(Pipeline*) override { throw std::runtime_error("filter not supported"); }
};

}  // namespace

void install_capped_filters() {
  static std::once_flag once;
  std::call_once(once, [] {
    QPDF::registerStreamFilter("/FlateDecode", [] { return std::make_shared<FlateFilter>(false); });
    QPDF::registerStreamFilter("/RunLengthDecode", [] { return std::make_shared<FlateFilter>(true); });
    QPDF::registerStreamFilter("/LZWDecode", [] { return std::make_shared<RefusedFilter>(); });
  });
}

void reset_decode_budget() { budget = Budget{}; }

StreamCapScope::StreamCapScope(std::size_t cap) {
  budget.per_stream = cap;
  budget.cap_reached = false;
}
StreamCapScope::~StreamCapScope() { budget.per_stream = kLoadStreamCap; }

DecodePurposeScope::DecodePurposeScope(DecodePurpose purpose) : previous_(budget.purpose) { budget.purpose = purpose; }
DecodePurposeScope::~DecodePurposeScope() { budget.purpose = previous_; }

bool decode_cap_reached() { return budget.cap_reached; }

}  // namespace quorvel::pdf
