// read_pdf: loads the PDF with qpdf and reads its facts, XMP, check groups, active
// content and embedded files in that order. The whole reading runs on a thread of its
// own with a large stack, after the objects whose stream lengths refer to other objects
// have been resolved deepest first, so that qpdf never resolves a long chain recursively;
// a file whose wrong stream lengths would keep qpdf's repair busy for minutes is read
// without that repair, and one with more objects than qpdf can hold in bounded memory is
// refused before they are read.
#include "pdf/pdf_info.hpp"

#include <pthread.h>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFLogger.hh>

#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "lib/template_fill.hpp"
#include "pdf/document.hpp"
#include "pdf/embedded.hpp"
#include "pdf/load_order.hpp"
#include "pdf/messages.hpp"
#include "pdf/qpdf_filters.hpp"
#include "pdf/text_string.hpp"
#include "pdf/xmp.hpp"
#include "pdfa/check_pdfa.hpp"

namespace quorvel::pdf {
namespace {

constexpr std::size_t kHeaderWindow = 1024;
constexpr std::size_t kReaderStack = std::size_t{256} << 20;
// qpdf repairs a wrong stream length by a pass over its whole cross-reference table;
// beyond this many entry visits in total (about half a second) it is not let to.
constexpr std::size_t kLengthRepairWork = 50000000;

std::shared_ptr<QPDFLogger> silent_logger() {
  static std::shared_ptr<QPDFLogger> logger = [] {
    auto l = QPDFLogger::create();
    auto discard = std::make_shared<Pl_Discard>();
    l->setInfo(discard);
    l->setWarn(discard);
    l->setError(discard);
    // Messages raised before a document has its own logger go nowhere either.
    auto d = QPDFLogger::defaultLogger();
    d->setInfo(discard);
    d->setWarn(discard);
    d->setError(discard);
    return l;
  }();
  return logger;
}

// ---- page list ----------------------------------------------------------------------

// The root of the page tree is always a node of the tree, never a page itself: a root
// without Kids has no pages. Below it, a dictionary with a Kids array is a node and any
// other dictionary a page.
std::vector<Handle> page_list(Handle catalog) {
  std::vector<Handle> pages;
  std::set<QPDFObjGen> visited;
  std::vector<std::pair<Handle, bool>> stack{{entry(catalog, "/Pages"), true}};
  while (!stack.empty()) {
    auto [node, is_root] = stack.back();
    stack.pop_back();
    if (!is_dict(node)) continue;
    if (is_reference(node) && !visited.insert(node.getObjGen()).second) continue;
    Handle kids = entry(node, "/Kids");
    if (kind_of(kids) == ::ot_array) {
      std::vector<Handle> items = kids.getArrayAsVector();
      for (auto it = items.rbegin(); it != items.rend(); ++it) stack.emplace_back(*it, false);
    } else if (!is_root) {
      pages.push_back(node);
    }
  }
  return pages;
}

// ---- the steps -------------------------------------------------------------------------

OptText info_text(Handle info, std::string_view key) {
  auto v = resolved_entry(info, key);
  if (!v || !is_text_object(*v)) return std::nullopt;
  std::string b = kind_of(*v) == ::ot_name ? name_bytes(*v).substr(1) : string_bytes(*v);
  return decode_pdf_text_string(b);
}

void read_info(const Document& doc, PdfInfo& info) {
  Handle ref = entry(doc.trailer, "/Info");
  if (!is_reference(ref)) return;
  auto dict = dict_by_identity(doc, ref.getObjGen());
  if (!dict) return;
  info.title = info_text(*dict, "/Title");
  info.producer = info_text(*dict, "/Producer");
  info.creator = info_text(*dict, "/Creator");
}

bool has_active_content(Handle catalog) {
  Handle names = entry(catalog, "/Names");
  bool js = is_dict(names) && has_key(names, "/JavaScript");
  Handle open = entry(catalog, "/OpenAction");
  bool action = false;
  if (is_dict(open)) {
    Handle s = entry(open, "/S");
    action = !is_reference(s) && (is_name(s, "Launch") || is_name(s, "JavaScript"));
  }
  return js || action || has_key(catalog, "/AA");
}

std::unique_ptr<QPDF> open_document(std::string_view bytes, bool repair) {
  auto q = std::make_unique<QPDF>();
  q->setLogger(silent_logger());
  q->setSuppressWarnings(true);
  q->setAttemptRecovery(repair);
  q->processMemoryFile("PDF", bytes.data(), bytes.size());
  return q;
}

Result<PdfInfo> read_loaded(std::string_view bytes) {
  if (std::size_t headers = count_object_headers(bytes); headers > kMaxPdfObjects) return too_many_objects(headers);
  Document doc;
  try {
    doc.qpdf = open_document(bytes, true);
    LoadScan scan = scan_for_loading(*doc.qpdf, bytes);
    if (scan.entries > kMaxPdfObjects) return too_many_objects(scan.entries);
    if (scan.bad_lengths * scan.entries > kLengthRepairWork) {
      // Repairing that many stream lengths would take qpdf minutes: without repairs
      // such streams stay unreadable, and the rest of the file is read as usual.
      doc.qpdf = open_document(bytes, false);
    }
    resolve_in_safe_order(*doc.qpdf, scan);
    doc.trailer = doc.qpdf->getTrailer();
  } catch (const std::exception& e) {
    return make_error(fill(msg::kUnreadable, {e.what()}));
  }
  QPDF& loaded = *doc.qpdf;
  PdfInfo info;
  info.pdfVersion = loaded.getPDFVersion();
  info.encrypted = has_key(doc.trailer, "/Encrypt");
  read_info(doc, info);
  try {
    doc.catalog = loaded.getRoot();
  } catch (const std::exception& e) {
    return make_error(fill(msg::kNoCatalog, {e.what()}));
  }
  Handle catalog = *doc.catalog;
  doc.pages = page_list(catalog);
  info.pages = doc.pages.size();
  {
    // A table rebuilt by qpdf's repair while the objects above were read may be larger
    // than the one first counted: counted again before the checks read every object.
    const std::map<QPDFObjGen, QPDFXRefEntry> table = loaded.getXRefTable();
    if (table.size() > kMaxPdfObjects) return too_many_objects(table.size());
    doc.object_ids.reserve(table.size());
    for (const auto& [id, e] : table) doc.object_ids.push_back(id);
  }
  read_xmp_fields(doc, catalog, info);
  info.pdfaChecks = pdfa::check_pdfa(bytes, doc, info.xmp);
  info.hasJavascript = has_active_content(catalog);
  info.attachments = collect_embedded_files(doc, catalog);
  info.invoiceAttachment = choose_invoice_attachment(info.attachments);
  return info;
}

struct ReaderJob {
  std::string_view bytes;
  std::optional<Result<PdfInfo>> result;
};

void* reader_thread(void* arg) {
  auto* job = static_cast<ReaderJob*>(arg);
  reset_decode_budget();
  try {
    job->result.emplace(read_loaded(job->bytes));
  } catch (const std::exception& e) {
    job->result.emplace(make_error(fill(msg::kUnreadable, {e.what()})));
  }
  return nullptr;
}

}  // namespace

Result<PdfInfo> too_many_objects(std::size_t count) {
  return make_error(
      fill(msg::kUnreadable, {fill(msg::kTooManyObjects, {std::to_string(count), std::to_string(kMaxPdfObjects)})}));
}

Result<PdfInfo> read_pdf(std::string_view bytes) {
  if (bytes.size() > kMaxPdfBytes) return make_error(std::string(msg::kTooLarge));
  std::size_t window = std::min(bytes.size(), kHeaderWindow);
  if (bytes.size() < 4 || bytes.substr(0, window).find("%PDF") == std::string_view::npos) {
    return make_error(std::string(msg::kNotPdf));
  }
  install_capped_filters();
  silent_logger();
  ReaderJob job{bytes, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kReaderStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, reader_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    reader_thread(&job);  // no thread to be had: read here, with the caller's stack
  } else {
    pthread_join(thread, nullptr);
  }
  return std::move(*job.result);
}

}  // namespace quorvel::pdf
