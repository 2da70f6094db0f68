// A PDF/A-3 hybrid invoice built at test time, object by object, so that each test can
// replace the one object its case is about before the file is written.
#pragma once

#include <string>

#include "pdf/pdf_writer.hpp"

namespace quorvel::testing {

// Builds, in memory, a PDF whose catalog reaches one deflated XML invoice by two paths: the /AF
// array and the EmbeddedFiles name tree, both ending at file specification 6 and its stream 7.
// hybrid_writer() returns the writer unfinished, so a test can overwrite a body with set(), append
// objects with add() or change the trailer before it calls finish(). Offsets are computed only
// there, so a replaced body may have any length.
inline const std::string kCiiInvoice =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\">"
    "<rsm:ExchangedDocument/></rsm:CrossIndustryInvoice>\n";

// The wrapper declares only the x and rdf prefixes, so the body must declare every other prefix it
// uses.
inline std::string xmp_packet(const std::string& description_body) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
         description_body + "\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Title, producer and creator tool repeat the texts of the Info dictionary in hybrid_writer(). The
// dash is UTF-8 here (E2 80 93) and the single byte 0x85 there.
inline const std::string kHybridXmpBody =
    "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
    "<pdfaid:part>3</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description>"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Rechnung \xE2\x80\x93 1</rdf:li></rdf:Alt></dc:title>"
    "</rdf:Description>"
    "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" pdf:Producer=\"Testwerk\"/>"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
    "<xmp:CreatorTool>Schreiber</xmp:CreatorTool></rdf:Description>"
    "<rdf:Description rdf:about=\"\" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">"
    "<fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"
    "<fx:Version>1.0</fx:Version><fx:ConformanceLevel>EN 16931</fx:ConformanceLevel></rdf:Description>";

// Object numbers of the hybrid.
enum HybridObject {
  // The values count up from 1, so kFileSpec is 6 and kFirstFree is 14. The object bodies refer to
  // each other by literal numbers such as "6 0 R", so a name inserted in the middle would leave
  // those references pointing at the wrong objects.
  kCatalog = 1, kPages, kPage, kMetadata, kInfo, kFileSpec, kEmbedded, kIntent, kIcc, kContent, kFont,
  kFontDescriptor, kFontFile, kFirstFree
};

inline PdfWriter hybrid_writer() {
  PdfWriter w;
  w.set(kCatalog,
        "<</Type/Catalog /Pages 2 0 R /Metadata 4 0 R /AF [6 0 R] /OutputIntents [8 0 R]"
        " /Names <</EmbeddedFiles <</Names [(factur-x.xml) 6 0 R]>> >> >>");
  w.set(kPages, "<</Type/Pages /Kids [3 0 R] /Count 1>>");
  w.set(kPage,
        "<</Type/Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 10 0 R /Resources <</Font <</F1 11 0 R>> >> >>");
  w.set(kMetadata, PdfWriter::stream("/Type/Metadata /Subtype/XML", xmp_packet(kHybridXmpBody)));
  // "Rechnung – 1" in PDFDocEncoding: 0x85 is the en dash.
  w.set(kInfo, "<</Title (Rechnung \x85 1) /Producer (Testwerk) /Creator (Schreiber)>>");
  w.set(kFileSpec,
        "<</Type/Filespec /F (factur-x.xml) /UF (factur-x.xml) /Desc (Factur-X) /AFRelationship/Alternative"
        " /EF <</F 7 0 R /UF 7 0 R>> >>");
  w.set(kEmbedded, PdfWriter::stream("/Type/EmbeddedFile /Subtype/text#2Fxml /Filter/FlateDecode"
                                     " /Params <</ModDate (D:20250101000000Z)>>",
                                     deflate(kCiiInvoice)));
  w.set(kIntent, "<</Type/OutputIntent /S/GTS_PDFA1 /OutputConditionIdentifier (sRGB) /DestOutputProfile 9 0 R>>");
  w.set(kIcc, PdfWriter::stream("/N 3", "icc profile bytes"));
  w.set(kContent, PdfWriter::stream("", "BT /F1 12 Tf 72 720 Td (Rechnung) Tj ET"));
  w.set(kFont, "<</Type/Font /Subtype/TrueType /BaseFont/Arial /FontDescriptor 12 0 R>>");
  w.set(kFontDescriptor, "<</Type/FontDescriptor /FontName/Arial /Flags 32 /FontFile2 13 0 R>>");
  w.set(kFontFile, PdfWriter::stream("", "font program"));
  w.trailer = "/Root 1 0 R /Info 5 0 R /ID [<0123456789abcdef><0123456789abcdef>]";
  // set() does not move the writer's own counter, which is still 1 here. The loop takes the
  // numbers 1 to 13, so the next add() returns 14, which is kFirstFree; without it the first add()
  // would overwrite the catalog.
  while (w.reserve() < kFirstFree - 1) {
  }
  return w;
}

}  // namespace quorvel::testing
