// Both stores of document files behind one interface: whole objects of any bytes, replaced whole, and keys
// bound to their office. The database store runs on the back end of the suite (SQLite or PostgreSQL).
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "domain/documents/documents.hpp"
#include "files/database_store.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

constexpr std::size_t kMaxFileBytes = domain::documents::kMaxFileBytes;

// Every byte value, NUL included, which neither engine may read as text.
std::string binary(std::size_t size, unsigned seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
  return bytes;
}

std::string drain(files::ObjectStream& object) {
  std::string bytes;
  while (auto piece = object.next()) bytes += *piece;
  return bytes;
}

class ObjectStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = store::openDatabase(freshDatabaseUrl(), 2);
    folder = std::filesystem::temp_directory_path() / ("tarvo-objects-" + util::randomToken(6));
    objects = files::openObjectStore(
        GetParam() == "database" ? std::string{files::kFilesInDatabase} : folder.string(), *db);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static std::string keyOf(const std::string& tenantId) {
    return domain::documents::file_key_of(tenantId, util::newUuid(), util::newUuid());
  }

  // What the store holds for the office: files in the folder, temporary ones included, or chunk rows.
  std::size_t piecesKept() const {
    if (GetParam() == "database")
      return static_cast<std::size_t>(store::read(*db, [&](store::Connection& c) {
        return c.query("SELECT count(*) FROM file_chunks WHERE tenant_id = ?1", {office}).one().integer(0);
      }));
    std::size_t files = 0;
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::recursive_directory_iterator{folder})
        files += entry.is_regular_file() ? 1 : 0;
    return files;
  }

  std::unique_ptr<store::Database> db;
  std::filesystem::path folder;
  std::unique_ptr<files::ObjectStore> objects;
  const std::string office = util::newUuid(), otherOffice = util::newUuid();
};

TEST_P(ObjectStoreTest, KeepsAnyBytesAndReplacesThemWhole) {
  const std::string key = keyOf(office), second = keyOf(office);
  EXPECT_EQ(objects->get(office, key), std::nullopt);

  objects->put(office, key, binary(300'000));
  objects->put(office, second, "");
  EXPECT_EQ(objects->get(office, key), binary(300'000));
  EXPECT_EQ(objects->get(office, second), "");

  objects->put(office, key, binary(10, 7));
  EXPECT_EQ(objects->get(office, key), binary(10, 7));
  EXPECT_EQ(objects->get(office, keyOf(office)), std::nullopt);
}

TEST_P(ObjectStoreTest, TakesObjectsUpToTheFileLimitOnly) {
  const std::string key = keyOf(office), tooLarge = keyOf(office);
  objects->put(office, key, binary(kMaxFileBytes, 3));
  EXPECT_EQ(objects->get(office, key), binary(kMaxFileBytes, 3));
  EXPECT_THROW(objects->put(office, tooLarge, binary(kMaxFileBytes + 1)), std::invalid_argument);
  EXPECT_EQ(objects->get(office, tooLarge), std::nullopt);
}

TEST_P(ObjectStoreTest, TellsTheSizeAndTheFirstBytes) {
  const std::string large = keyOf(office), small = keyOf(office), empty = keyOf(office);
  objects->put(office, large, binary(kMaxFileBytes, 9));
  objects->put(office, small, binary(5, 1));
  objects->put(office, empty, "");

  const auto head = objects->head(office, large, 12);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->size, kMaxFileBytes);
  EXPECT_EQ(head->start, binary(12, 9));
  EXPECT_EQ(objects->head(office, small, 12)->start, binary(5, 1));
  EXPECT_EQ(objects->head(office, empty, 12)->size, 0u);
  EXPECT_EQ(objects->head(office, keyOf(office), 12), std::nullopt);
  EXPECT_THROW(objects->head(otherOffice, large, 12), std::invalid_argument);
}

// Pieces that do not line up with the database's chunks, read back piece by piece or whole; nothing shows
// before the commit, and a smaller object replacing a larger one keeps nothing of it.
TEST_P(ObjectStoreTest, WritesAndReadsPieceByPieceAcrossChunks) {
  constexpr std::size_t kPiece = 100'003;
  const std::size_t size = 2 * files::DatabaseStore::kChunkBytes + 12'345;
  const std::string bytes = binary(size, 4), key = keyOf(office);
  auto writer = objects->open(office, key);
  for (std::size_t at = 0; at < size; at += kPiece) writer->write(std::string_view{bytes}.substr(at, kPiece));
  EXPECT_EQ(objects->get(office, key), std::nullopt);
  writer->commit();

  std::string read;
  std::size_t pieces = 0;
  EXPECT_TRUE(objects->read(office, key, [&](std::string_view piece) {
    read.append(piece);
    ++pieces;
  }));
  EXPECT_TRUE(read == bytes) << read.size() << " bytes read";
  EXPECT_GT(pieces, 1u);
  EXPECT_EQ(objects->head(office, key, 12), (files::ObjectHead{size, bytes.substr(0, 12)}));
  const auto whole = objects->pieces(office, key);
  ASSERT_TRUE(whole.has_value());
  read.clear();
  for (const auto& piece : *whole) read += piece;
  EXPECT_TRUE(read == bytes) << read.size() << " bytes in pieces";
  EXPECT_EQ(objects->pieces(office, keyOf(office)), std::nullopt);
  auto stream = objects->stream(office, key);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->size(), size);
  EXPECT_TRUE(drain(*stream) == bytes);
  EXPECT_EQ(objects->stream(office, keyOf(office)), nullptr);

  objects->put(office, key, "short");
  EXPECT_EQ(objects->get(office, key), "short");
  EXPECT_EQ(piecesKept(), 1u);
}

// A read under way keeps the bytes it began with while the object is replaced, and each read afterwards
// gives the new ones.
TEST_P(ObjectStoreTest, AReadUnderWayKeepsItsBytesThroughAReplacement) {
  const std::string key = keyOf(office);
  const std::string before = binary(3 * files::DatabaseStore::kChunkBytes, 1), after = binary(70'000, 2);
  objects->put(office, key, before);
  auto reading = objects->stream(office, key);
  ASSERT_TRUE(reading);
  objects->put(office, key, after);
  EXPECT_EQ(reading->size(), before.size());
  EXPECT_TRUE(drain(*reading) == before);
  EXPECT_EQ(drain(*objects->stream(office, key)), after);
}

// A writer dropped before its commit, after a refusal or not, leaves nothing behind, and the object it was
// to replace stays whole.
TEST_P(ObjectStoreTest, AnUnfinishedWriteLeavesNothing) {
  const std::string kept = keyOf(office), fresh = keyOf(office);
  objects->put(office, kept, binary(1000, 2));
  {
    auto replacing = objects->open(office, kept);
    replacing->write(binary(files::DatabaseStore::kChunkBytes + 10));
    auto creating = objects->open(office, fresh);
    creating->write(binary(kMaxFileBytes - 10));
    EXPECT_THROW(creating->write(binary(11)), std::invalid_argument);
  }
  EXPECT_EQ(objects->get(office, kept), binary(1000, 2));
  EXPECT_EQ(objects->get(office, fresh), std::nullopt);
  EXPECT_EQ(piecesKept(), 1u);
}

TEST_P(ObjectStoreTest, RefusesKeysOutsideTheOffice) {
  const std::string key = keyOf(office);
  objects->put(office, key, "ours");

  const std::string refused[] = {
      key,                                   // another office's object, read or written as ours
      otherOffice + "x/travelers/a/b",       // a longer office id
      otherOffice,                           // the office alone
      otherOffice + "/../" + key,            // a way out
      "/" + otherOffice + "/travelers/a/b",  // absolute
      otherOffice + "//b",                   // an empty segment
      otherOffice + "/travelers/a/b.jpg",    // a dot
      "",
  };
  for (const auto& bad : refused) {
    EXPECT_THROW(objects->put(otherOffice, bad, "theirs"), std::invalid_argument) << bad;
    EXPECT_THROW(objects->get(otherOffice, bad), std::invalid_argument) << bad;
  }
  EXPECT_THROW(objects->get("../" + office, key), std::invalid_argument);
  EXPECT_EQ(objects->get(office, key), "ours");
  EXPECT_EQ(objects->get(otherOffice, otherOffice + key.substr(office.size())), std::nullopt);
}

// PostgreSQL sends a statement's bytes as they are when they are all it returns, and as text beside other
// columns; both must give the same bytes.
TEST(DatabaseBytes, ReadTheSameAloneOrBesideText) {
  auto db = store::openDatabase(freshDatabaseUrl(), 2);
  files::DatabaseStore objects{*db};
  const std::string office = util::newUuid();
  const std::string key = domain::documents::file_key_of(office, util::newUuid(), util::newUuid());
  objects.put(office, key, binary(70'000, 5));

  EXPECT_EQ(objects.get(office, key), binary(70'000, 5));
  auto row = store::read(*db, [&](store::Connection& c) {
    return c.query("SELECT bytes, file_key FROM file_chunks WHERE tenant_id = ?1", {office}).one();
  });
  EXPECT_EQ(row.text(1), key);
  EXPECT_EQ(std::move(row).bytes(0), binary(70'000, 5));
}

// Files kept whole, one row each, before the database kept them in chunks: the move to chunks keeps them.
TEST(DatabaseBytes, FilesKeptWholeReadTheSameAfterTheMoveToChunks) {
  const std::string url = freshDatabaseUrl(), office = util::newUuid();
  const std::string key = domain::documents::file_key_of(office, util::newUuid(), util::newUuid()),
                    empty = domain::documents::file_key_of(office, util::newUuid(), util::newUuid());
  {
    auto db = store::openDatabase(url, 1);
    const bool postgres = db->dialect() == store::Dialect::postgres;
    store::read(*db, [&](store::Connection& c) {
      c.script(
          std::string{"DROP TABLE file_chunks; DROP TABLE file_objects;"
                      "DELETE FROM schema_migrations WHERE id = 'files_010';"
                      "CREATE TABLE file_objects (tenant_id TEXT NOT NULL, file_key TEXT NOT NULL, bytes "} +
          (postgres ? "BYTEA" : "BLOB") +
          " NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY (tenant_id, file_key));");
      for (const auto& [which, bytes] : {std::pair{key, binary(70'000, 8)}, std::pair{empty, std::string{}}})
        c.query("INSERT INTO file_objects (tenant_id, file_key, bytes, updated_at) VALUES (?1, ?2, ?3, ?4)",
                {office, which, store::Bytes{bytes}, util::nowIso()});
    });
  }
  auto db = store::openDatabase(url, 1);
  files::DatabaseStore objects{*db};
  EXPECT_EQ(objects.get(office, key), binary(70'000, 8));
  EXPECT_EQ(objects.head(office, key, 12), (files::ObjectHead{70'000, binary(12, 8)}));
  EXPECT_EQ(objects.get(office, empty), "");
  EXPECT_EQ(objects.head(office, empty, 12), (files::ObjectHead{0, ""}));

  objects.put(office, key, binary(10, 1));
  EXPECT_EQ(objects.get(office, key), binary(10, 1));
}

INSTANTIATE_TEST_SUITE_P(Stores, ObjectStoreTest, ::testing::Values("folder", "database"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tarvo::test
