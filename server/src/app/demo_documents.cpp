// The demo office's documents: a few uploaded scans with small files made here, so previews and downloads
// work on a fresh demo without any sample file on disk.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "app/demo.hpp"
#include "domain/documents/documents.hpp"
#include "domain/reports/dates.hpp"
#include "domain/travelers/dates.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// Most significant byte first, as PNG fields and the zlib checksum need: 120 becomes 00 00 00 78.
void bigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The CRC that PNG prescribes, with one table lookup per byte. The table is built on the first
// call and kept. Starting from all ones and inverting at the end are both part of the definition;
// without either, decoders would reject the chunks.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// The empty IEND chunk thus comes out as 00 00 00 00, the four letters, then AE 42 60 82.
void pngChunk(std::string& png, std::string_view type, std::string_view data) {
  bigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string{type} + std::string{data};
  png += typed;
  bigEndian(png, crc32(typed));
}

// A small RGB picture of a card: a band of `band` colour on top of a light page. The image data is a zlib
// stream of stored (uncompressed) blocks, which every decoder reads.
std::string demoPng(std::uint32_t band) {
  constexpr std::uint32_t width = 120, height = 80;
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row starts with its filter byte, so the raw data is 80 * (1 + 120 * 3) = 28880 bytes.
    raw += '\0';  // no filter
    for (std::uint32_t x = 0; x < width; ++x) {
      // The band fills rows 0 to 19. A grey bar, rows 41 to 45 and columns 13 to 99, stands for a
      // line of text; the rest is page colour.
      const std::uint32_t rgb = y < 20 ? band : (y > 40 && y < 46 && x > 12 && x < 100) ? 0x9AA3AF : 0xF4F1EA;
      raw += static_cast<char>(rgb >> 16);
      raw += static_cast<char>((rgb >> 8) & 0xFF);
      raw += static_cast<char>(rgb & 0xFF);
    }
  }
  // The zlib header: deflate, with a second byte chosen so that 0x7801 is a multiple of 31, which
  // decoders check.
  std::string zlib = "\x78\x01";
  // A stored block has a 16-bit length, hence steps of at most 65535 bytes. The 28880 bytes of
  // this picture fit in one block.
  for (std::size_t at = 0; at < raw.size(); at += 65535) {
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(65535, raw.size() - at));
    // The lowest bit marks the last block and the two bits above it, left 0, mean stored. The rest
    // of the byte is padding.
    zlib += static_cast<char>(at + length >= raw.size() ? 1 : 0);
    // The length and its complement go low byte first, unlike the PNG fields: 28880 is 0x70D0 and
    // gives D0 70 2F 8F.
    for (std::uint16_t v : {length, static_cast<std::uint16_t>(~length)}) {
      zlib += static_cast<char>(v & 0xFF);
      zlib += static_cast<char>(v >> 8);
    }
    zlib.append(raw, at, length);
  }
  // Adler-32 over the uncompressed bytes, without the block headers. 65521 is the largest prime
  // below 65536, so both sums fit in 16 bits and pack into one 32-bit value.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  bigEndian(zlib, (b << 16) | a);

  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  bigEndian(header, width);
  bigEndian(header, height);
  // The explicit length is needed because the zero bytes would otherwise end the string after two
  // characters.
  header += std::string{"\x08\x02\x00\x00\x00", 5};  // 8 bits, RGB, deflate, no filter set, no interlace
  pngChunk(png, "IHDR", header);
  pngChunk(png, "IDAT", zlib);
  pngChunk(png, "IEND", "");
  return png;
}

// A one-page PDF with one line of text.
std::string demoPdf(const std::string& line) {
  // The line goes into a PDF string between parentheses as it stands, so pass plain ASCII without
  // parentheses or backslashes.
  const std::string content = "BT /F1 18 Tf 24 64 Td (" + line + ") Tj ET";
  // The position gives the object number: the first entry is object 1, the font is object 5.
  // References such as "4 0 R" rely on this order, and another object would also change the 6 in
  // the xref head and in /Size.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 144] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 6\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    char entry[24];
    // Measured before the object is appended, so it is the offset where the object starts; the
    // first follows the 9-byte header and gets 0000000009. A cross-reference entry must be exactly
    // 20 bytes, which is why a space precedes the newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
    xref += entry;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The xref table is appended right after the body, so the body's size is the offset that
  // startxref has to name.
  const std::size_t start = pdf.size();
  return pdf + xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

struct DemoDocument {
  std::size_t traveler;  // index among the office's travellers by name
  const char* typeKey;
  std::string bytes;
  const char* mime;
  // Below 0 the document takes the traveller's own passport expiry date.
  long long expiresInDays;  // 0: no expiry date
};

}  // namespace

std::vector<DemoFile> seedDemoDocuments(store::Connection& conn, const std::string& tenantId) {
  // The order decides who gets which scan: row 0 receives passport and photo, row 1 visa and
  // ticket. The later booking seeder counts on the first holding those two.
  const auto travelers = conn.query(
      "SELECT id, passport_expiry FROM travelers WHERE tenant_id = ?1 AND deleted_at IS NULL "
      "ORDER BY name_key, id LIMIT 2",
      {tenantId});
  // Both indexes used below need a row, so with fewer than two travellers nothing is seeded.
  if (travelers.rows.size() < 2) return {};
  const std::string today = domain::travelers::today_iso();
  const DemoDocument documents[] = {
      {0, "passport", demoPng(0x1F4E79), "image/png", -1},
      {0, "photo", demoPng(0xFFFFFF), "image/png", 0},
      {1, "visa", demoPng(0x7A1F3D), "image/png", 25},  // shows among the documents about to expire
      {1, "ticket", demoPdf("Tarvo demo ticket"), "application/pdf", 0},
  };
  json records = json::array();
  std::vector<DemoFile> files;
  for (const auto& d : documents) {
    const auto& traveler = travelers.rows[d.traveler];
    // The id is made here rather than left to the seeding, because the file key is built from it
    // and the record and the stored file must carry the same key.
    const std::string id = util::newUuid(), travelerId = traveler.text(0);
    const std::string key = domain::documents::file_key_of(tenantId, travelerId, id);
    files.push_back({tenantId, key, d.bytes});
    json expiry = nullptr;
    if (d.expiresInDays < 0) expiry = traveler.text(1);  // the passport scan carries the passport's date
    if (d.expiresInDays > 0) expiry = domain::reports::add_days(today, d.expiresInDays);
    records.push_back({{"id", id},
                       {"travelerId", travelerId},
                       {"typeKey", d.typeKey},
                       {"fileKey", key},
                       {"mime", d.mime},
                       {"size", d.bytes.size()},
                       {"expiryDate", expiry},
                       {"uploadStatus", "uploaded"}});
  }
  entities::seed(conn, entities::documents(), tenantId, records);
  return files;
}

}  // namespace tarvo::app
