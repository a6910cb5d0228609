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
    return c.query("SELECT bytes, file_key FROM file_objects WHERE tenant_id = ?1", {office}).one();
  });
  EXPECT_EQ(row.text(1), key);
  EXPECT_EQ(std::move(row).bytes(0), binary(70'000, 5));
}

INSTANTIATE_TEST_SUITE_P(Stores, ObjectStoreTest, ::testing::Values("folder", "database"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tarvo::test
