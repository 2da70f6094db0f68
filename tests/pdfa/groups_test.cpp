// The nine PDF/A-3 check groups: a hybrid that passes them all, then one case per
// failing condition, each a small change to that hybrid.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "pdf/hybrid_fixture.hpp"
#include "pdf/pdf_info.hpp"

namespace quorvel::pdfa {
namespace {

using namespace quorvel::testing;

// Builds small PDFs in memory, reads them with read_pdf and compares the status and exact German
// detail of the PDF/A check groups. Cases start from the writer that hybrid_writer() returns,
// replace objects with set() or append them with add(), and turn the result into bytes with
// finish(). Literal references such as 8 0 R in the object bodies must match the numbers the
// fixture gives its objects. Two further tests leave the table: one runs the built program on the
// passing hybrid, the other checks that huge pages leave the invoice readable.
pdf::PdfInfo read(const std::string& bytes) {
  auto r = pdf::read_pdf(bytes);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  // A failed read is recorded but does not stop the caller, which goes on with an empty PdfInfo;
  // callers that index into it must check sizes first.
  return r.ok() ? std::move(*r) : pdf::PdfInfo{};
}

// The reference points into `info`, so `info` has to outlive it. An unknown id yields an empty
// static check, whose status matches neither "ok" nor "fail", so the comparison fails instead of
// crashing.
const PdfaCheck& group(const pdf::PdfInfo& info, std::string_view id) {
  for (const auto& c : info.pdfaChecks) {
    if (c.id == id) return c;
  }
  static PdfaCheck none;
  return none;
}

// Takes the writer by value, so a case can first change other objects, such as the Info
// dictionary, and then hand it over with std::move.
std::string with_xmp(PdfWriter w, const std::string& body) {
  w.set(kMetadata, PdfWriter::stream("/Type/Metadata /Subtype/XML", xmp_packet(body)));
  return w.finish();
}

// Keeps the file marked as part 3 when a case replaces the whole XMP packet; the info comparison
// depends on that, as the PDF/A-4 case shows.
const std::string kPdfaId3B =
    "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"3\" "
    "pdfaid:conformance=\"B\"/>";

// Compares the complete vector, so adding, reordering or rewording a group has to be followed up
// here.
TEST(PdfaGroups, AHybridPassesAllNineInOrder) {
  pdf::PdfInfo info = read(hybrid_writer().finish());
  const std::vector<PdfaCheck> expected = {
      {"struct", "6.1", "Dateistruktur", "ok", "Dateikopf, Dokument-ID und Filter in Ordnung"},
      {"xmp", "6.6", "XMP-Metadaten", "ok", "vorhanden und als PDF/A-3 gekennzeichnet"},
      {"info", "6.6", "Info-Verzeichnis = XMP", "ok", "Angaben stimmen überein"},
      {"color", "6.2.3", "Farbprofil (OutputIntent)", "ok", "PDF/A-OutputIntent mit ICC-Profil vorhanden"},
      {"fonts", "6.2.11", "Schriften eingebettet", "ok", "alle 1 Schriften eingebettet"},
      {"active", "6.5", "Keine aktiven Inhalte", "ok", "kein JavaScript, keine unzulässigen Aktionen"},
      {"annots", "6.3", "Anmerkungen", "ok", "keine Anmerkungen"},
      {"files", "6.8", "Eingebettete Dateien", "ok", "1 Datei(en) korrekt als Associated File eingebettet"},
      {"images", "6.2.8", "Bilder und Formulare", "ok", "keine unzulässigen Bildeigenschaften"},
  };
  EXPECT_EQ(info.pdfaChecks, expected);
}

// The verdict's PDF/A row of the program's report on that hybrid.
TEST(PdfaGroups, TheVerdictRowOfAPassingHybrid) {
  std::string path = ::testing::TempDir() + "pdfa_hybrid.pdf";
  {
    // The inner scope closes the stream, which flushes the bytes to disk before the program opens
    // the file.
    std::ofstream out(path, std::ios::binary);
    out << hybrid_writer().finish();
  }
  // The path is in single quotes for the shell, and stderr is dropped so that stray messages
  // cannot break the JSON.
  FILE* p = popen((std::string(QUORVEL_BINARY) + " --json '" + path + "' 2>/dev/null").c_str(), "r");
  ASSERT_TRUE(p);
  std::string text;
  char buf[65536];
  // Reads until the program closes its output, before pclose waits for it; waiting first could
  // hang once the pipe is full.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  // With exceptions switched off, bad JSON gives a discarded value, which the is_object check
  // turns into a failure that shows the raw text.
  auto report = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(report.is_object()) << text;
  // Without this flag a report that lacks the pdfa row would pass, since the loop would check
  // nothing.
  bool seen = false;
  for (const auto& row : report["checks"]) {
    if (row.value("id", "") != "pdfa") continue;
    seen = true;
    EXPECT_EQ(row.value("status", ""), "ok");
    EXPECT_EQ(row.value("detail", ""), "PDF/A-3b – 9 Prüfpunkte nach ISO 19005-3 erfüllt");
  }
  EXPECT_TRUE(seen) << report["checks"].dump();
}

// `make` is a function so that each file is built only when its case runs, and not all of them
// when the table is created.
struct Case {
  const char* name;
  std::function<std::string()> make;
  const char* group;
  std::string detail;  // of the failed group, or the ok text when `fails` is false
  bool fails = true;
};

// Replaces the whole object, so entries of the fixture's version that are not repeated in `body`
// are gone.
std::string hybrid_with(int num, const std::string& body) {
  PdfWriter w = hybrid_writer();
  w.set(num, body);
  return w.finish();
}

// Nothing refers to the added object, so a case that fails through it also shows that the check
// looks at all objects and not just at those reachable from the pages.
std::string hybrid_plus(const std::string& object) {
  PdfWriter w = hybrid_writer();
  w.add(object);
  return w.finish();
}

// Left open on purpose: each user appends its own entries and the closing >>. The fixture page's
// own resources are lost unless they are written again.
const std::string kPageStart = "<</Type/Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 10 0 R";

const std::string kDeviceColour =
    "Kein PDF/A-OutputIntent mit Farbprofil vorhanden – nötig, weil die Seiten geräteabhängige Farben verwenden "
    "(auch das voreingestellte Schwarz/Grau).";

// The hybrid without a PDF/A output intent, its page drawing `content` with the given
// resources (inside the dictionary) and further page entries.
std::string without_intent(PdfWriter w, const std::string& content, const std::string& resources = "",
                           const std::string& page_entries = "") {
  // The object stays in place so that the catalog's reference still resolves, but with this /S it
  // no longer counts as a PDF/A intent.
  w.set(kIntent, "<</S/GTS_PDFX>>");
  w.set(kContent, PdfWriter::stream("", content));
  w.set(kPage, kPageStart + " " + page_entries + " /Resources <<" + resources + ">> >>");
  return w.finish();
}
// For cases that need no extra objects. Those whose resources name a new object add it to a writer
// first and pass that writer to the overload above.
std::string without_intent(const std::string& content, const std::string& resources = "") {
  return without_intent(hybrid_writer(), content, resources);
}

// The details are compared in full, so the table also fixes the wording, the order of sentences
// when several conditions fail at once, and how repeated faults are merged or counted. Entries
// with a final false are borderline files that must still pass.
std::vector<Case> cases() {
  return {
      {"header not at the start", [] { return "\n" + hybrid_writer().finish(); }, "struct",
       "Die Datei beginnt nicht mit dem PDF-Kopf (%PDF-)."},
      {"no binary line",
       [] {
         PdfWriter w = hybrid_writer();
         // The second line is a comment, but all its characters are plain ASCII; the marker line
         // needs bytes of 128 or above.
         w.header = "%PDF-1.7\n%abc\n";
         return w.finish();
       },
       "struct", "Die Binär-Kennzeile nach dem Dateikopf fehlt."},
      {"no /ID and encrypted",
       [] {
         // Replacing the trailer drops /ID while adding /Encrypt, so one file gives both
         // sentences, joined by a space.
         PdfWriter w = hybrid_writer();
         w.trailer = "/Root 1 0 R /Info 5 0 R /Encrypt 99 0 R";
         return w.finish();
       },
       "struct", "Die Dokument-ID (/ID im Trailer) fehlt. Die PDF ist verschlüsselt."},
      {"data after %%EOF", [] { return hybrid_writer().finish() + std::string(1, '\0'); }, "struct",
       "Nach dem Dateiende-Marker (%%EOF) folgen weitere Daten."},
      {"no %%EOF in the last 1024 bytes", [] { return hybrid_writer().finish() + std::string(1100, 'x'); },
       "struct", "Der Dateiende-Marker (%%EOF) fehlt am Ende der Datei."},
      {"blank lines after %%EOF", [] { return hybrid_writer().finish() + std::string(600, '\n') + std::string(600, ' '); },
       "struct", "Dateikopf, Dokument-ID und Filter in Ordnung", false},
      {"LZW streams",
       [] {
         PdfWriter w = hybrid_writer();
         // One stream has the filter inside an array and the other uses the short name /LZW; both
         // must count, giving the 2 in the text.
         w.add(PdfWriter::stream("/Filter [/FlateDecode /LZWDecode]", "x"));
         w.add(PdfWriter::stream("/Filter /LZW", "x"));
         return w.finish();
       },
       "struct", "2 Datenstrom/Datenströme mit dem unzulässigen LZW-Filter."},
      {"external stream", [] { return hybrid_plus(PdfWriter::stream("/F (daten.bin)", "")); }, "struct",
       "1 Datenstrom/Datenströme verweisen auf externe Dateien."},

      {"catalog without /Metadata",
       [] { return hybrid_with(kCatalog, "<</Type/Catalog /Pages 2 0 R /AF [6 0 R] /OutputIntents [8 0 R]>>"); },
       "xmp", "Die XMP-Metadaten im Dokumentkatalog fehlen."},
      {"PDF/A-2",
       [] {
         return with_xmp(hybrid_writer(),
                         "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                         "pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>");
       },
       "xmp", "Die XMP-Daten kennzeichnen PDF/A-2, nicht PDF/A-3."},
      {"no PDF/A identification", [] { return with_xmp(hybrid_writer(), "<rdf:Description rdf:about=\"\"/>"); },
       "xmp", "Die PDF/A-Kennzeichnung (pdfaid:part) fehlt in den XMP-Daten."},
      {"no conformance",
       [] {
         return with_xmp(hybrid_writer(),
                         "<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"3\"/>");
       },
       "xmp", "Die PDF/A-Konformitätsstufe (pdfaid:conformance) fehlt."},
      {"packet not well-formed",
       [] {
         PdfWriter w = hybrid_writer();
         // The element x is never closed, yet part and conformance can be read as text. Only the
         // well-formedness sentence is expected, so finding the two values is not enough to pass.
         w.set(kMetadata, PdfWriter::stream("/Type/Metadata",
                                            "<?xpacket begin=\"\"?><x pdfaid:part=\"3\" pdfaid:conformance=\"B\">"
                                            "<?xpacket end=\"w\"?>"));
         return w.finish();
       },
       "xmp", "Die XMP-Daten sind nicht wohlgeformt."},

      {"Info entries missing or different in the XMP",
       [] {
         PdfWriter w = hybrid_writer();
         // The title matches despite its trailing blank, and byte 0x85 is the en dash in
         // PDFDocEncoding. Keywords hold only blanks and count as absent, and the creator agrees.
         // That leaves the author, which differs, and the producer and modification date, which
         // the XMP lacks.
         w.set(kInfo, "<</Title (Rechnung \x85 1 ) /Author (Anna) /Producer (Testwerk) /Creator (Schreiber)"
                      " /Keywords (   ) /ModDate (D:2025)>>");
         return with_xmp(std::move(w),
                         kPdfaId3B + "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                     "<dc:title>Rechnung – 1</dc:title><dc:creator>Bert</dc:creator>"
                                     "</rdf:Description><rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                                     "xmp:CreatorTool=\"Schreiber\"/>");
       },
       "info",
       "Autor: Info „Anna“ ≠ XMP „Bert“. Hersteller steht im Info-Verzeichnis, fehlt aber in den XMP-Daten. "
       "Änderungsdatum steht im Info-Verzeichnis, fehlt aber in den XMP-Daten."},
      {"PDF/A-4 is not compared",
       [] {
         PdfWriter w = hybrid_writer();
         // This title has no counterpart in the XMP and would fail for part 3; with part 4 the
         // group passes without comparing.
         w.set(kInfo, "<</Title (anders)>>");
         return with_xmp(std::move(w),
                         "<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"4\"/>");
       },
       "info", "Angaben stimmen überein", false},

      {"two PDF/A intents without profile",
       [] {
         PdfWriter w = hybrid_writer();
         int second = w.add("<</Type/OutputIntent /S/GTS_PDFA1>>");
         w.set(kIntent, "<</Type/OutputIntent /S/GTS_PDFA1>>");
         // The catalog is written out again in full because set() replaces it; only the second
         // intent is new. Neither intent has a profile, and the sentence is expected once for
         // each.
         w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /Metadata 4 0 R /AF [6 0 R] /OutputIntents [8 0 R " +
                             std::to_string(second) + " 0 R] /Names <</EmbeddedFiles <</Names [(factur-x.xml) 6 0 R]>> >> >>");
         return w.finish();
       },
       "color",
       "Der PDF/A-OutputIntent enthält kein ICC-Farbprofil. Der PDF/A-OutputIntent enthält kein ICC-Farbprofil."},
      {"no intent, a device colour operator", [] { return without_intent("0 g 0 0 m 1 1 l S"); }, "color",
       kDeviceColour},
      {"no intent, a Device space set for stroking", [] { return without_intent("/DeviceCMYK CS 0 0 0 1 SC"); },
       "color", kDeviceColour},
      {"no intent, a device space through the resources",
       [] { return without_intent("/CS0 cs 0 sc", "/ColorSpace <</CS0 [/Indexed /DeviceRGB 1 <000000FFFFFF>]>>"); },
       "color", kDeviceColour},
      {"no intent, an image in a device space",
       [] {
         PdfWriter w = hybrid_writer();
         // The page content sets no colour itself, so the device space can only be found by
         // following Do to the image's /ColorSpace.
         int image = w.add(PdfWriter::stream("/Type/XObject /Subtype/Image /Width 1 /Height 1 /ColorSpace/DeviceRGB"
                                             " /BitsPerComponent 8", "abc"));
         return without_intent(std::move(w), "q /Im1 Do Q", "/XObject <</Im1 " + std::to_string(image) + " 0 R>>");
       },
       "color", kDeviceColour},
      {"no intent, a form that paints in a device colour",
       [] {
         PdfWriter w = hybrid_writer();
         int form = w.add(PdfWriter::stream("/Type/XObject /Subtype/Form /BBox [0 0 1 1]", "1 0 0 RG 0 0 m 1 1 l S"));
         return without_intent(std::move(w), "/Fm1 Do", "/XObject <</Fm1 " + std::to_string(form) + " 0 R>>");
       },
       "color", kDeviceColour},
      {"no intent, a form that draws itself before it paints in grey",
       [] {
         PdfWriter w = hybrid_writer();
         // The number is reserved before the body exists because the form's resources have to
         // refer to the form itself.
         int form = w.reserve();
         // The recursive Do comes before the grey operator, so the scan has to cut the loop and
         // then carry on with the rest of the same stream. Giving up on the form at the repeat
         // would miss 0.5 g.
         w.set(form, PdfWriter::stream("/Subtype/Form /Resources <</XObject <</Me " + std::to_string(form) +
                                           " 0 R>> >>", "/Me Do 0.5 g"));
         return without_intent(std::move(w), "/Fm1 Do", "/XObject <</Fm1 " + std::to_string(form) + " 0 R>>");
       },
       "color", kDeviceColour},
      {"no intent, an inline image in RGB", [] { return without_intent("BI /W 1 /H 1 /CS /RGB /BPC 8 ID abc EI"); },
       "color", kDeviceColour},
      {"no intent, an annotation's appearance in CMYK",
       [] {
         PdfWriter w = hybrid_writer();
         // The page's own content is empty here, so the k operator in the annotation's normal
         // appearance is the only source of device colour.
         int ap = w.add(PdfWriter::stream("/Type/XObject /Subtype/Form /BBox [0 0 1 1]", "0 0 0 1 k 0 0 1 1 re f"));
         int annot = w.add("<</Type/Annot /Subtype/Square /F 4 /Rect [0 0 1 1] /AP <</N " + std::to_string(ap) +
                           " 0 R>> >>");
         return without_intent(std::move(w), "", "", "/Annots [" + std::to_string(annot) + " 0 R]");
       },
       "color", kDeviceColour},
      {"no intent, pages painting in ICC-based spaces, a mask and strings only",
       [] {
         PdfWriter w = hybrid_writer();
         int mask = w.add(PdfWriter::stream("/Type/XObject /Subtype/Image /Width 1 /Height 1 /ImageMask true", "a"));
         // Nothing here may count as device colour: sc sets a value in the ICC-based space, both
         // image masks have no colour space of their own, and the two rg are a string's text and
         // an inline image's data.
         return without_intent(std::move(w),
                               "/CS0 cs 0.5 0.5 0.5 sc 0 0 9 9 re f /Mask Do BT (1 0 0 rg) Tj ET "
                               "BI /W 1 /H 1 /IM true ID rg EI",
                               "/ColorSpace <</CS0 [/ICCBased 9 0 R]>> /XObject <</Mask " + std::to_string(mask) +
                                   " 0 R>>");
       },
       "color", "kein OutputIntent nötig – die Seiten haben keinen Inhalt", false},
      {"no intent, default colour space",
       [] {
         PdfWriter w = hybrid_writer();
         w.set(kIntent, "<</S/GTS_PDFX>>");
         // The name /DefaultRGB in the page's resources is what the check goes by; its value here
         // is just /DeviceRGB.
         w.set(kPage, kPageStart + " /Resources <</ColorSpace <</DefaultRGB /DeviceRGB>> >> >>");
         return w.finish();
       },
       "color", "kein OutputIntent nötig – Default-Farbräume definiert", false},
      {"no intent, pages without content",
       [] {
         PdfWriter w = hybrid_writer();
         w.set(kIntent, "<</S/GTS_PDFX>>");
         // The stream is neither empty nor short of bytes after inflating, so it has to be decoded
         // and its comment and blanks skipped before it counts as no content.
         w.set(kContent, PdfWriter::stream("/Filter/FlateDecode", deflate("% nur ein Kommentar\n  \n")));
         return w.finish();
       },
       "color", "kein OutputIntent nötig – die Seiten haben keinen Inhalt", false},

      {"no intent, only pages after the 200th draw",
       [] {
         PdfWriter w = hybrid_writer();
         w.set(kIntent, "<</S/GTS_PDFX>>");
         int empty = w.add(PdfWriter::stream("", "% leer"));
         int drawing = w.add(PdfWriter::stream("", "0 G 0 0 m 1 1 l S"));
         std::string kids;
         // Pages 0 to 199 share the empty stream and pages 200 to 249 the one that draws in grey.
         // The group passes, so the colour scan stops after 200 pages; raising that limit changes
         // this result.
         for (int i = 0; i < 250; ++i) {
           kids += std::to_string(w.add("<</Type/Page /Parent 2 0 R /Contents " +
                                        std::to_string(i < 200 ? empty : drawing) + " 0 R>>")) + " 0 R ";
         }
         w.set(kPages, "<</Type/Pages /Kids [" + kids + "] /Count 250>>");
         return w.finish();
       },
       "color", "kein OutputIntent nötig – die Seiten haben keinen Inhalt", false},
      {"no intent, page content above 16 MiB even if it draws nothing",
       [] {
         PdfWriter w = hybrid_writer();
         w.set(kIntent, "<</S/GTS_PDFX>>");
         // 16 MiB is 16,777,216 bytes and this is one blank more. Content beyond the limit is
         // taken to use device colour, so the group fails although the page draws nothing.
         // Deflating keeps the file itself small.
         w.set(kContent, PdfWriter::stream("/Filter/FlateDecode", deflate(std::string((16u << 20) + 1, ' '))));
         return w.finish();
       },
       "color",
       "Kein PDF/A-OutputIntent mit Farbprofil vorhanden – nötig, weil die Seiten geräteabhängige Farben verwenden "
       "(auch das voreingestellte Schwarz/Grau)."},

      {"fonts not embedded",
       [] {
         PdfWriter w = hybrid_writer();
         std::string fonts = "/F1 11 0 R";
         // Two separate Helvetica objects are named once, a font without /BaseFont is listed as
         // "unbenannt", and a Type0 font without descendants counts as not embedded. Type3 is left
         // out of the list, since its glyphs are drawn by streams in the PDF.
         for (const char* font : {"<</Type/Font /Subtype/Type1 /BaseFont/Helvetica>>",
                                  "<</Type/Font /Subtype/Type1 /BaseFont/Helvetica>>", "<</Type/Font /Subtype/TrueType>>",
                                  "<</Type/Font /Subtype/Type0 /BaseFont/Ohne>>", "<</Type/Font /Subtype/Type3>>"}) {
           // The current length of the string serves as a unique resource name: it starts at 10
           // characters, so the first new font is /F10, and it grows with each one added.
           fonts += " /F" + std::to_string(fonts.size()) + " " + std::to_string(w.add(font)) + " 0 R";
         }
         w.set(kPage, kPageStart + " /Resources <</Font <<" + fonts + ">> >> >>");
         return w.finish();
       },
       "fonts", "Nicht eingebettet: Helvetica, unbenannt, Ohne."},
      {"only the form defaults hold fonts that are not embedded",
       [] {
         PdfWriter w = hybrid_writer();
         // This font is reachable only through the form's /DR, so it is neither reported nor
         // counted; the 1 in the expected text is the page's embedded font.
         int helvetica = w.add("<</Type/Font /Subtype/Type1 /BaseFont/Helvetica>>");
         w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /Metadata 4 0 R /AF [6 0 R] /OutputIntents [8 0 R]"
                         " /AcroForm <</Fields [] /DR <</Font <</Helv " + std::to_string(helvetica) + " 0 R>> >> >>"
                         " /Names <</EmbeddedFiles <</Names [(factur-x.xml) 6 0 R]>> >> >>");
         return w.finish();
       },
       "fonts", "alle 1 Schriften eingebettet", false},
      {"fonts of a form, a pattern, an appearance, a descendant; a font file that is null",
       [] {
         PdfWriter w = hybrid_writer();
         // Adds the font as an object of its own and returns a resources entry naming it, so each
         // of the three streams below brings exactly one font that the page does not list.
         auto font_resources = [&](const std::string& font) {
           return "/Resources <</Font <</F " + std::to_string(w.add(font)) + " 0 R>> >>";
         };
         int form = w.add(PdfWriter::stream("/Subtype/Form " + font_resources("<</Type/Font /Subtype/Type1 /BaseFont/Courier>>"), ""));
         int pattern = w.add(PdfWriter::stream("/PatternType 1 " + font_resources("<</Type/Font /Subtype/Type1 /BaseFont/Times-Roman>>"), ""));
         int ap = w.add(PdfWriter::stream("/Subtype/Form " + font_resources("<</Type/Font /Subtype/Type1 /BaseFont/Symbol>>"), ""));
         int annot = w.add("<</Type/Annot /Subtype/FreeText /F 4 /AP <</N " + std::to_string(ap) + " 0 R>> >>");
         int cid = w.add("<</Type/Font /Subtype/CIDFontType2 /BaseFont/Mincho>>");
         // The Type0 font and its descendant share one name, which must appear only once in the
         // detail.
         int type0 = w.add("<</Type/Font /Subtype/Type0 /BaseFont/Mincho /DescendantFonts [" + std::to_string(cid) + " 0 R]>>");
         // A null value equals a missing entry in PDF, so Arial counts as not embedded even though
         // the key /FontFile2 is there.
         w.set(kFontDescriptor, "<</Type/FontDescriptor /FontName/Arial /Flags 32 /FontFile2 null>>");
         // The expected text also fixes the search order: the page's own fonts first, then the
         // annotation's appearance, the form and the pattern.
         w.set(kPage, kPageStart + " /Annots [" + std::to_string(annot) + " 0 R] /Resources <</Font <</F1 11 0 R /F2 " +
                          std::to_string(type0) + " 0 R>> /XObject <</X " + std::to_string(form) + " 0 R>> /Pattern <</P " +
                          std::to_string(pattern) + " 0 R>> >> >>");
         return w.finish();
       },
       "fonts", "Nicht eingebettet: Arial, Mincho, Symbol, Courier, Times-Roman."},

      {"active content",
       [] {
         PdfWriter w = hybrid_writer();
         // None of these actions is referenced from anywhere, yet they are found. Launch occurs
         // twice and is named once, while GoTo is permitted and stays out of the list.
         w.add("<</S/Launch /F (a.exe)>>");
         w.add("<</S/JavaScript /JS (x)>>");
         w.add("<</S/Launch /F (b.exe)>>");
         w.add("<</S/GoTo /D [3 0 R /Fit]>>");
         w.add(PdfWriter::stream("/Type/XObject /Subtype/Form /Subtype2/PS", ""));
         // Empty dictionaries suffice: the presence of /AA and of /JavaScript under /Names is what
         // counts.
         w.set(kCatalog, "<</Type/Catalog /Pages 2 0 R /Metadata 4 0 R /AF [6 0 R] /OutputIntents [8 0 R] /AA <<>>"
                         " /Names <</JavaScript <<>> /EmbeddedFiles <</Names [(factur-x.xml) 6 0 R]>> >> >>");
         return w.finish();
       },
       "active",
       "Die PDF enthält JavaScript. Der Dokumentkatalog enthält automatische Aktionen (/AA). "
       "Unzulässige Aktionen: Launch, JavaScript. PostScript-Objekte sind enthalten."},

      {"actions behind a comment and inside an array, beside many plain numbers",
       [] {
         PdfWriter w = hybrid_writer();
         // A hundred bare numbers surround the few relevant objects and must not disturb the
         // search or add to its result.
         for (int i = 0; i < 100; ++i) w.add(std::to_string(i));
         // The dictionary must be found although its object starts with a comment, and so must the
         // one nested in the array below. The Sound action is only the text of a string, so it
         // must not be reported.
         w.add("% a comment first\n<</S/Launch /F (a.exe)>>");
         w.add("[1 <</S/Movie>>]");
         w.add("(<</S/Sound>>)");
         return w.finish();
       },
       "active", "Unzulässige Aktionen: Launch, Movie."},

      {"annotations",
       [] {
         PdfWriter w = hybrid_writer();
         // /F 6 sets the print bit (4) but also the hidden bit (2), so it fails. Two such Text
         // annotations give one sentence, because equal texts are not repeated.
         int a = w.add("<</Type/Annot /Subtype/Text /F 6 /AP <<>>>>");
         int b = w.add("<</Type/Annot /Subtype/Text /F 6 /AP <<>>>>");
         int c = w.add("<</Type/Annot /Subtype/Widget /F 4 /Rect [0.0 0 0 0]>>");
         // Widgets without an appearance are accepted when their rectangle has no extent. The
         // corners must be compared as numbers, since 50 and 50.0 are written differently.
         int d = w.add("<</Type/Annot /Subtype/Widget /F 4 /Rect [50 110 50.0 110]>>");
         // Its rectangle measures 10 by 10 and it has no /AP, so it is reported; the Link also
         // lacks one but is exempt, and the Popup needs neither /AP nor flags.
         int g = w.add("<</Type/Annot /Subtype/Square /F 4 /Rect [0 0 10 10]>>");
         int e = w.add("<</Type/Annot /Subtype/Link /F 4>>");
         int f = w.add("<</Type/Annot /Subtype/Popup>>");
         auto r = [](int n) { return std::to_string(n) + " 0 R "; };
         w.set(kPage, kPageStart + " /AA <<>> /Annots [" + r(a) + r(b) + r(c) + r(d) + r(e) + r(f) + r(g) + "]>>");
         return w.finish();
       },
       "annots",
       "Seiten enthalten automatische Aktionen (/AA). Anmerkung „Text“ ist nicht als druckbar und sichtbar "
       "gekennzeichnet. Anmerkung „Square“ ohne Erscheinungsbild (/AP)."},
      {"pages sharing one /Annots array count its annotations once",
       [] {
         PdfWriter w = hybrid_writer();
         int a = w.add("<</Type/Annot /Subtype/Link /F 4>>");
         int b = w.add("<</Type/Annot /Subtype/Link /F 4>>");
         // The array is an object of its own so that three pages can refer to it. Counting per
         // page would give 6 instead of the expected 2.
         int annots = w.add("[" + std::to_string(a) + " 0 R " + std::to_string(b) + " 0 R]");
         std::string kids;
         for (int i = 0; i < 3; ++i) {
           kids += std::to_string(w.add(kPageStart + " /Annots " + std::to_string(annots) + " 0 R>>")) + " 0 R ";
         }
         w.set(kPages, "<</Type/Pages /Kids [" + kids + "] /Count 3>>");
         return w.finish();
       },
       "annots", "2 Anmerkung(en) in Ordnung", false},
      {"annotations all right",
       [] {
         PdfWriter w = hybrid_writer();
         int a = w.add("<</Type/Annot /Subtype/Link /F 4>>");
         int b = w.add("<</Type/Annot /Subtype/Popup>>");
         w.set(kPage, kPageStart + " /Annots [" + std::to_string(a) + " 0 R " + std::to_string(b) + " 0 R]>>");
         return w.finish();
       },
       "annots", "2 Anmerkung(en) in Ordnung", false},

      {"embedded file without its entries",
       [] {
         PdfWriter w = hybrid_writer();
         // #2F is the escaped slash in a PDF name, so the MIME type is present as text/plain and
         // does not appear among the missing entries.
         int s = w.add(PdfWriter::stream("/Type/EmbeddedFile /Subtype/text#2Fplain", "x"));
         w.add("<</Type/Filespec /F (notiz.txt) /EF <</F " + std::to_string(s) + " 0 R>> >>");
         // /UF is there but is a number, so it is not listed as missing, yet it gives no usable
         // name; with /F absent too, the text falls back to "?".
         w.add("<</Type/Filespec /EF <</F " + std::to_string(s) + " 0 R>> /UF 5>>");
         return w.finish();
       },
       "files",
       "„notiz.txt“: es fehlt /UF, /AFRelationship, Änderungsdatum (/Params /ModDate). "
       "„notiz.txt“ ist nicht als Associated File verknüpft (in keinem /AF-Array). "
       "„?“: es fehlt /F, /AFRelationship, Änderungsdatum (/Params /ModDate). "
       "„?“ ist nicht als Associated File verknüpft (in keinem /AF-Array)."},
      {"a complete embedded file in no /AF array",
       [] {
         PdfWriter w = hybrid_writer();
         // Reuses the fixture's embedded stream 7 0 R, so the missing /AF link is the only fault
         // left.
         w.add("<</Type/Filespec /F (anhang.txt) /UF (anhang.txt) /AFRelationship/Supplement /EF <</F 7 0 R>> >>");
         return w.finish();
       },
       "files", "„anhang.txt“ ist nicht als Associated File verknüpft (in keinem /AF-Array)."},
      {"an embedded file associated with a page",
       [] {
         PdfWriter w = hybrid_writer();
         int spec = w.add("<</Type/Filespec /F (a.txt) /UF (a.txt) /AFRelationship/Supplement /EF <</F 7 0 R>> >>");
         // An /AF array on a page counts as much as the catalog's; the 2 in the text is the
         // invoice plus this file.
         w.set(kPage, kPageStart + " /AF [" + std::to_string(spec) + " 0 R]>>");
         return w.finish();
       },
       "files", "2 Datei(en) korrekt als Associated File eingebettet", false},

      {"forbidden image properties",
       [] {
         PdfWriter w = hybrid_writer();
         // Each fault occurs twice but is named once. The objects are not used by a page and are
         // found all the same.
         for (int i = 0; i < 2; ++i) {
           w.add(PdfWriter::stream("/Type/XObject /Subtype/Image /Width 1 /Height 1 /Interpolate true", "x"));
           w.add(PdfWriter::stream("/Type/XObject /Subtype/Form /Ref <<>>", ""));
         }
         return w.finish();
       },
       "images", "Unzulässig: Bildinterpolation (/Interpolate true), Referenz-XObjects (/Ref)."},
  };
}

TEST(PdfaGroups, EachFailingConditionGivesItsText) {
  for (const Case& c : cases()) {
    pdf::PdfInfo info = read(c.make());
    // Fatal on purpose: after a failed read the list is empty. It ends the whole test, so later
    // cases do not run.
    ASSERT_EQ(info.pdfaChecks.size(), 9u) << c.name;
    const PdfaCheck& g = group(info, c.group);
    if (!c.fails) {
      EXPECT_EQ(g.status, "ok") << c.name << ": " << g.detail;
      if (!c.detail.empty()) {
        EXPECT_EQ(g.detail, c.detail) << c.name;
      }
      continue;
    }
    EXPECT_EQ(g.status, "fail") << c.name;
    EXPECT_EQ(g.detail, c.detail) << c.name;
  }
}

// The page scan decodes within a budget of its own: pages of blank content that together
// inflate to more than a gigabyte leave the embedded invoice readable.
TEST(PdfaGroups, LargePagesDoNotStarveTheInvoice) {
  PdfWriter w = hybrid_writer();
  w.set(kIntent, "<</S/GTS_PDFX>>");
  // Exactly 16 MiB, which does not exceed the limit for page content tested above. Seventy of them
  // inflate to 1120 MiB.
  const std::string blank = PdfWriter::stream("/Filter/FlateDecode", deflate(std::string(16u << 20, ' ')));
  std::string kids;
  for (int i = 0; i < 70; ++i) {
    // Every page gets a stream object of its own, so that decoding one cannot serve the others and
    // the total really adds up.
    int content = w.add(blank);
    kids += std::to_string(w.add("<</Type/Page /Parent 2 0 R /Contents " + std::to_string(content) + " 0 R>>")) + " 0 R ";
  }
  w.set(kPages, "<</Type/Pages /Kids [" + kids + "] /Count 70>>");
  pdf::PdfInfo info = read(w.finish());
  ASSERT_EQ(info.attachments.size(), 1u);
  // The message dereferences the optional only when the check fails, which is exactly when it
  // holds a value.
  EXPECT_FALSE(info.attachments[0].notExtracted) << *info.attachments[0].notExtracted;
  EXPECT_EQ(info.invoiceAttachment, std::optional<std::size_t>(0));
}

}  // namespace
}  // namespace quorvel::pdfa
