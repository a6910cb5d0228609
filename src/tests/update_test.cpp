/*
 * Tests the updater from its parts up to the whole path: version order, keys and signatures, the
 * manifest, allowed addresses, the download and the replacement of the program file. Signed
 * supplies a new key pair to each test. Updater builds on it with a local server and a temporary
 * program file: publish() signs and serves a release, and service() makes an updater that runs as
 * 0.1.0. A test then calls check() first and download_and_install() second, since an install needs
 * a version that was offered. The last test drives the same steps through ServiceCommands.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>

#include "main/service_commands.hpp"
#include "platform/program_file.hpp"
#include "tests/local_http_server.hpp"
#include "tests/test_support.hpp"
#include "tools/minisign_signer.hpp"
#include "update/http_fetch.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"
#include "update/update_service.hpp"
#include "update/version.hpp"

namespace tarvo::update {
namespace {
using testing::LocalHttpServer;
using testing::TempDir;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a missing program shows up as a failed
// comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next step reads it. Earlier content is replaced.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(VersionOrder, FollowsSemanticVersionPrecedence) {
  // Each version precedes the next; the last rows are pairs that are equal.
  const std::vector<std::string> ascending{"0.1.0",
                                           "0.1.1",
                                           "0.9.0",
                                           "0.10.0",
                                           "1.0.0-alpha",
                                           "1.0.0-alpha.1",
                                           "1.0.0-alpha.beta",
                                           "1.0.0-beta",
                                           "1.0.0-beta.2",
                                           "1.0.0-beta.11",
                                           "1.0.0-rc.1",
                                           "1.0.0",
                                           "1.0.1",
                                           "1.10.0",
                                           "2.0.0",
                                           "18446744073709551615.0.0"};
  // Sixteen versions give fifteen neighbouring pairs, each compared in both directions. The order
  // rests on numbers being compared as numbers: 0.9.0 comes before 0.10.0, and beta.2 before
  // beta.11. A pre-release comes before its release, and a numeric part before a word. The last
  // entry uses the largest 64-bit value, 2^64 - 1.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto a = parse_version(ascending[i]), b = parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " / " << ascending[i + 1];
    EXPECT_LT(compare_versions(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_versions(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata after the plus sign has no part in the order, so such versions compare as
  // equal.
  for (auto [a, b] :
       {std::pair{"0.1.0", "0.1.0"}, {"0.1.0+build.7", "0.1.0"}, {"1.0.0-rc.1+x", "1.0.0-rc.1"}}) {
    EXPECT_EQ(compare_versions(*parse_version(a), *parse_version(b)), 0) << a << " = " << b;
  }
}

TEST(VersionOrder, RefusesWhatIsNoSemanticVersion) {
  // Among these are leading zeros, also in a numeric pre-release part, empty parts after a hyphen,
  // dot or plus sign, and a number too large for 64 bits.
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
        "1.0.0-a_b", "-1.0.0", "1.0.x", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

// A throwaway release key, made fresh for each test run.
class Signed : public ::testing::Test {
 protected:
  // The public key is computed from the secret one, so this member must stay declared first.
  signing::SecretKey key_ = signing::generate_key();
  PublicKey public_key_ = parse_public_key(signing::public_key_file(key_)).value();

  // The setting encodes the text of the whole key file, comment line included, and not just the
  // key line.
  std::string pubkey_setting() const { return signing::encode_base64(signing::public_key_file(key_)); }
};

TEST_F(Signed, PublicKeySettingIsBase64OfTheKeyFile) {
  // 152 base64 characters stand for 38 groups of three bytes, at most 114 bytes of key file text.
  EXPECT_EQ(pubkey_setting().size(), 152u);
  const auto key = parse_public_key(decode_base64(pubkey_setting()).value());
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key.value().key_id, key_.key_id);
  // Writing the secret key file and reading it back must give the same key.
  const auto reread = signing::parse_secret_key_file(signing::secret_key_file(key_));
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(reread.value().key, key_.key);
  // These are an empty text, a comment without a key line, and key data that is too short with and
  // without the comment.
  for (const char* bad :
       {"", "untrusted comment: x\n", "untrusted comment: x\nRWQ=\n", "RWQf6LRCGA9i53ml\n"}) {
    EXPECT_FALSE(parse_public_key(bad).ok()) << bad;
  }
}

TEST_F(Signed, VerifiesOnlyTheSignedFileUnderTheConfiguredKey) {
  const std::string package(100'000, 'p');
  const auto other = signing::generate_key();
  // With the configured id the forged key gets past the id comparison, so its refusal has to come
  // from the signature check itself. That is why it expects another error than the key with its
  // own id.
  auto forged = other;  // another key that claims the configured key's id
  forged.key_id = key_.key_id;
  // The untrusted comment is not signed; the trusted one is.
  const auto tamper = [](std::string text, std::string_view line_start) {
    // Four characters are overwritten with four, so "file:tarvo" becomes "evil:tarvo" and the line
    // keeps its length. The trusted case passes a leading newline because "untrusted comment: "
    // also contains "trusted comment: " and would be found first. The marker must occur in the
    // text.
    return text.replace(text.find(line_start) + line_start.size(), 4, "evil");
  };
  struct Case {
    const char* name;
    std::string signature;
    std::string file;
    const char* error;  // empty when the check passes
  };
  // Each error is a part of the message, chosen to tell the stages apart: key id, file signature,
  // trusted comment. Passing false as the last argument of sign_file gives the legacy form, which
  // must verify as well.
  const std::vector<Case> cases{
      {"good, prehashed", signing::sign_file(key_, package, "file:tarvo"), package, ""},
      {"good, legacy", signing::sign_file(key_, package, "file:tarvo", false), package, ""},
      {"wrong key id", signing::sign_file(other, package, "file:tarvo"), package, "signed with another key"},
      {"bad signature", signing::sign_file(forged, package, "file:tarvo"), package, "does not match"},
      {"tampered trusted comment",
       tamper(signing::sign_file(key_, package, "file:tarvo"), "\ntrusted comment: "), package,
       "trusted comment does not verify"},
      {"changed untrusted comment",
       tamper(signing::sign_file(key_, package, "file:tarvo"), "untrusted comment: "), package, ""},
      {"truncated download", signing::sign_file(key_, package, "file:tarvo"), package.substr(0, 60'000),
       "does not match"},
      {"other file, legacy", signing::sign_file(key_, package, "file:tarvo", false), package + "x",
       "does not match"},
  };
  for (const auto& c : cases) {
    // Parsing has to succeed in each case, even a tampered one; a refusal here would hide whether
    // verification does its work.
    const auto signature = parse_signature(c.signature);
    ASSERT_TRUE(signature.ok()) << c.name << ": " << signature.error();
    const auto verified = verify_signature(public_key_, signature.value(), c.file);
    if (*c.error == '\0') {
      EXPECT_TRUE(verified.ok()) << c.name << ": " << verified.error();
    } else {
      ASSERT_FALSE(verified.ok()) << c.name;
      EXPECT_NE(verified.error().find(c.error), std::string::npos) << c.name << ": " << verified.error();
    }
  }
}

TEST_F(Signed, RefusesSignatureFilesOfAnotherShape) {
  const auto good = signing::sign_file(key_, "x", "c");
  // Lines count from zero. Each round moves the start past one newline, so line_of(1) begins just
  // after the first; the newline itself is left out of the result.
  const auto line_of = [&](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = good.find('\n', start) + 1;
    return good.substr(start, good.find('\n', start) - start);
  };
  // The second decoded byte belongs to the algorithm mark at the start of a minisign signature.
  // Changing it alone leaves valid base64 of the right length, so the refusal must come from the
  // mark.
  const auto unknown_algorithm = [&] {
    auto bytes = decode_base64(line_of(1)).value();
    bytes[1] = 'X';
    return signing::encode_base64(bytes);
  }();
  // One thing is wrong in each text: nothing there, cut in half, a damaged first line, a signature
  // line where the trusted comment belongs, an unknown algorithm, or a line too many.
  for (const std::string& text :
       {std::string(), good.substr(0, good.size() / 2), "x" + good,
        line_of(0) + "\n" + line_of(1) + "\n" + line_of(3) + "\n" + line_of(3) + "\n",
        line_of(0) + "\n" + unknown_algorithm + "\n" + line_of(2) + "\n" + line_of(3) + "\n",
        good + "extra line\n"}) {
    EXPECT_FALSE(parse_signature(text).ok()) << text;
  }
}

TEST_F(Signed, ReadsTheManifestForThisPlatformOnly) {
  // The manifest carries the whole signature file as base64, so its line breaks need no place in
  // the JSON.
  const auto signature = signing::encode_base64(signing::sign_file(key_, "pkg", "c"));
  const nlohmann::json manifest{{"version", "0.2.0"},
                                {"notes", "n"},
                                {"pub_date", "2025-01-01T00:00:00.000Z"},
                                {"platforms",
                                 {{"linux-x86_64", {{"url", "https://u/p"}, {"signature", signature}}},
                                  {"windows-x86_64", {{"url", 5}}}}}};
  // The Windows entry has a number for its url and no signature, yet reading for Linux succeeds:
  // an entry for another platform must not spoil the manifest.
  const auto read = parse_manifest(manifest.dump(), "linux-x86_64");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value().version_text, "0.2.0");
  EXPECT_EQ(read.value().notes, "n");
  ASSERT_TRUE(read.value().package);
  EXPECT_EQ(read.value().package->url, "https://u/p");
  // A platform without an entry is not a parse error. The manifest reads well and its package is
  // empty; turning that into a failure is left to the update check.
  EXPECT_FALSE(parse_manifest(manifest.dump(), "linux-aarch64").value().package);

  // Works on a copy, so each case differs from the good manifest in one place. A pointer such as
  // /platforms/linux-x86_64 replaces the whole entry, which is how the url goes missing.
  const auto with = [&](const char* pointer, nlohmann::json value) {
    auto changed = manifest;
    changed[nlohmann::json::json_pointer(pointer)] = std::move(value);
    return changed.dump();
  };
  // The last two cases separate the layers: "!!" fails as base64, while the other decodes but
  // holds no signature file.
  for (const auto& [name, text] : std::vector<std::pair<const char*, std::string>>{
           {"not JSON", "{"},
           {"not an object", "[]"},
           {"version not text", with("/version", 2)},
           {"version not semantic", with("/version", "2.0")},
           {"notes not text", with("/notes", nullptr)},
           {"no platforms", with("/platforms", "none")},
           {"url missing", with("/platforms/linux-x86_64", {{"signature", signature}})},
           {"signature not base64", with("/platforms/linux-x86_64/signature", "!!")},
           {"signature not minisign", with("/platforms/linux-x86_64/signature", "aGVsbG8=")}}) {
    EXPECT_FALSE(parse_manifest(text, "linux-x86_64").ok()) << name;
  }
}

TEST(UpdateUrl, HttpsOrPlainHttpOnThisMachine) {
  for (const char* url : {"https://updates.example.com/updates/latest.json", "http://127.0.0.1:8080/x",
                          "http://localhost/x", "http://[::1]:9/x"}) {
    EXPECT_TRUE(allowed_update_url(url)) << url;
  }
  for (const char* url :
       {"", "updates/latest.json", "http://updates.example.com/x", "ftp://127.0.0.1/x", "file:///etc/passwd",
        "http://127.0.0.1@example.com/x", "https://user:pw@example.com/x"}) {
    EXPECT_FALSE(allowed_update_url(url)) << url;
  }
}

TEST(HttpGet, TakesTheWholeBodyWithinItsLimitsAndFailsOtherwise) {
  LocalHttpServer server;
  server.set("/ok", {"hello"});
  server.set("/big", {std::string(2000, 'b')});
  server.set("/cut", {std::string(2000, 'c'), LocalHttpServer::Delivery::truncated});
  server.set("/stall", {std::string(2000, 's'), LocalHttpServer::Delivery::stalled});
  server.set("/gone", {"gone", LocalHttpServer::Delivery::whole, 500});
  // The third limit is the largest body in bytes: 1000 lets "hello" through and stops the
  // 2000-byte answer.
  const FetchLimits limits{2s, 1500ms, 1000};
  const std::atomic<bool> go = false;

  const auto ok = http_get(server.url("/ok"), limits, go);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok.value(), "hello");
  // The texts are parts of messages; "imed out" leaves off its first letter so that either
  // capitalisation matches.
  for (auto [path, error] : {std::pair{"/cut", "could not download"},
                             {"/stall", "imed out"},
                             {"/gone", "answered 500"},
                             {"/none", "answered 404"}}) {
    // The cap is raised to 4000 here so that the 2000-byte bodies fail for their own reason and
    // not for their size.
    const auto got = http_get(server.url(path), {2s, 1500ms, 4000}, go);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_NE(got.error().find(error), std::string::npos) << path << ": " << got.error();
  }
  const auto big = http_get(server.url("/big"), limits, go);
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error().find("larger than 1000 bytes"), std::string::npos) << big.error();

  // The flag is set before the call, and the 60-second limit keeps a timeout from ending the
  // stalled answer first, so the error has to come from the cancellation.
  const std::atomic<bool> cancelled = true;
  const auto stopped = http_get(server.url("/stall"), {2s, 60s, 4000}, cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_NE(stopped.error().find("cancelled"), std::string::npos) << stopped.error();
  EXPECT_FALSE(http_get("http://example.com/x", limits, go).ok());
}

TEST(ProgramFile, ReplacesTheProgramWholeKeepingItsPermissions) {
  TempDir dir;
  const auto program = dir.path() / "tarvo";
  write_file(program, "old program");
  // 0751 is unlikely to arise from default permissions, so finding it on the new file shows that
  // the mode was carried over.
  ASSERT_EQ(::chmod(program.c_str(), 0751), 0);
  ASSERT_TRUE(check_replaceable(program).ok());

  const auto replaced = replace_program(program, "new program");
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_EQ(read_file(program), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds and keeps the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  // The program must be the one entry in the directory, so a working file left beside it would
  // make the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "a temporary file is left";

  // The parent directory does not exist, so both the check beforehand and the replacement itself
  // must fail.
  const auto nowhere = dir.path() / "missing" / "tarvo";
  EXPECT_FALSE(check_replaceable(nowhere).ok());
  EXPECT_FALSE(replace_program(nowhere, "x").ok());
  // A folder in the program's place cannot be replaced by a file: the folder stays, nothing is left over.
  std::filesystem::create_directories(dir.path() / "busy" / "inside");
  EXPECT_FALSE(replace_program(dir.path() / "busy", "x").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "busy" / "inside"));
  // The two entries are the program and "busy"; neither a temporary file nor the "missing"
  // directory may have appeared.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The updater against a local update server, installing into a temporary folder.
class Updater : public Signed {
 protected:
  // The members are ready before this body runs, so the directory exists. The text written here is
  // what a refused update must leave in place.
  Updater() { write_file(program_, "version 0.1.0"); }

  // Publishes `version` with `package`, signed by `signer`, served as `delivery`.
  void publish(const std::string& version, const std::string& package, const signing::SecretKey& signer,
               LocalHttpServer::Delivery delivery = LocalHttpServer::Delivery::whole,
               const std::string& platform = "linux-x86_64") {
    // The signature covers the whole package whatever the delivery, so a truncated or stalled
    // answer fails as a download and not for a bad signature.
    const auto signature = signing::sign_file(signer, package, "timestamp:1\tfile:tarvo");
    server_.set("/tarvo", {package, delivery});
    // The package address includes the port the server was given, so the manifest is built at run
    // time. Publishing again replaces both answers.
    server_.set("/updates/latest.json",
                {nlohmann::json{
                    {"version", version},
                    {"platforms",
                     {{platform,
                       {{"url", server_.url("/tarvo")}, {"signature", signing::encode_base64(signature)}}}}}}
                     .dump()});
  }

  // Each call gives a new updater that knows of no earlier offer, so a test has to keep the object
  // between check() and the install.
  UpdateService service(std::string pubkey) {
    UpdateSettings settings{server_.url("/updates/latest.json"), std::move(pubkey), "linux-x86_64", "0.1.0",
                            program_};
    // The cap of 1 << 20 is 1,048,576 bytes, well above the packages used here, and the short
    // times let the stalled download end quickly.
    settings.package_limits = {2s, 2s, 1 << 20};
    return UpdateService(settings, {check_replaceable, replace_program});
  }

  LocalHttpServer server_;
  TempDir dir_;
  // Built from dir_, so it must be declared after it.
  std::filesystem::path program_ = dir_.path() / "tarvo";
};

TEST_F(Updater, InstallsANewerSignedRelease) {
  publish("0.2.0", "version 0.2.0", key_);
  auto updater = service(pubkey_setting());
  const auto offer = updater.check();
  ASSERT_TRUE(offer.ok()) << offer.error();
  ASSERT_TRUE(offer.value());
  EXPECT_EQ(offer.value()->version, "0.2.0");
  // The refusal must leave the offer in place, because the install of 0.2.0 just below relies on
  // the same check().
  EXPECT_FALSE(updater.download_and_install("0.3.0").ok()) << "only the offered version installs";
  const auto installed = updater.download_and_install("0.2.0");
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_file(program_), "version 0.2.0");
}

TEST_F(Updater, OffersNothingForTheSameOrAnOlderVersion) {
  // 0.1.0-rc.1 counts as older than the running 0.1.0 because a pre-release comes before its
  // release.
  for (const char* version : {"0.1.0", "0.1.0-rc.1", "0.0.9"}) {
    publish(version, "other", key_);
    auto updater = service(pubkey_setting());
    const auto offer = updater.check();
    ASSERT_TRUE(offer.ok()) << offer.error();
    // Nothing newer is a successful check with an empty offer, not an error. Installing that
    // version anyway is refused, since it was not offered.
    EXPECT_FALSE(offer.value()) << version;
    EXPECT_FALSE(updater.download_and_install(version).ok());
  }
}

TEST_F(Updater, KeepsTheRunningProgramWhenThePackageIsRefused) {
  const auto other = signing::generate_key();
  auto forged = other;
  forged.key_id = key_.key_id;
  struct Case {
    const char* name;
    // Held by reference, so the keys must outlive the cases; they are locals and a fixture member
    // that last beyond the loop.
    const signing::SecretKey& signer;
    LocalHttpServer::Delivery delivery;
    const char* error;
  };
  for (const auto& c :
       {Case{"wrong key", other, LocalHttpServer::Delivery::whole, "another key"},
        Case{"bad signature", forged, LocalHttpServer::Delivery::whole, "does not match"},
        Case{"broken download", key_, LocalHttpServer::Delivery::truncated, "could not download"},
        Case{"stalled download", key_, LocalHttpServer::Delivery::stalled, "imed out"}}) {
    publish("0.2.0", std::string(50'000, 'n'), c.signer, c.delivery);
    auto updater = service(pubkey_setting());
    // The check passes in all four cases because it does not fetch the package; the wrong key or
    // broken transfer comes to light in download_and_install().
    ASSERT_TRUE(updater.check().ok()) << c.name;
    const auto installed = updater.download_and_install("0.2.0");
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.name << ": " << installed.error();
    // The old content must be whole after each refusal, which requires that nothing is written to
    // the program until the package has been verified.
    EXPECT_EQ(read_file(program_), "version 0.1.0") << c.name;
  }
}

TEST_F(Updater, CheckFailsWithoutAKeyOrABuildForThisPlatform) {
  publish("0.2.0", "p", key_);
  // A setting that yields no public key must already fail the check, before a version is offered.
  for (const char* pubkey : {"", "bm90IGEga2V5"}) {
    EXPECT_FALSE(service(pubkey).check().ok()) << pubkey;
  }
  // Publishing again leaves a manifest that has just a Windows entry. A newer version without a
  // package for this platform is an error, unlike the empty offer for a version that is not newer.
  publish("0.2.0", "p", key_, LocalHttpServer::Delivery::whole, "windows-x86_64");
  const auto offer = service(pubkey_setting()).check();
  ASSERT_FALSE(offer.ok());
  EXPECT_NE(offer.error().find("no package for linux-x86_64"), std::string::npos) << offer.error();
}

// The page's update calls answer on a worker thread; the window's thread never waits on the network.
TEST_F(Updater, PageCallsAnswerWhenTheWorkEnds) {
  publish("0.2.0", "version 0.2.0", key_);
  auto updater = service(pubkey_setting());
  int restarts = 0;
  // Declared after the updater and the counter it refers to, so it is destroyed before them.
  ServiceCommands services(updater, [&] { ++restarts; });
  const auto call = [&](const char* command, nlohmann::json args) {
    // A promise cannot be copied, so the callback shares ownership of it; that also keeps it alive
    // for the worker thread that sets the answer.
    auto answered = std::make_shared<std::promise<std::string>>();
    auto answer = answered->get_future();
    EXPECT_TRUE(services.start(command, args, [answered](std::string text) { answered->set_value(text); }));
    EXPECT_EQ(answer.wait_for(30s), std::future_status::ready) << command;
    return nlohmann::json::parse(answer.get());
  };
  // The order matters: the check makes the offer that the install two calls later needs. In
  // between, a version given as the number 2 must come back as an error and leave that offer
  // usable. Success without a result is {"ok": null}.
  EXPECT_EQ(call("update_check", nlohmann::json::object())["ok"]["version"], "0.2.0");
  EXPECT_TRUE(call("update_download_and_install", {{"version", 2}}).contains("error"));
  EXPECT_EQ(call("update_download_and_install", {{"version", "0.2.0"}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(read_file(program_), "version 0.2.0");
  EXPECT_EQ(call("process_restart", nlohmann::json::object()), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(restarts, 1);
  // For a command it does not know, start() returns false, so the caller can tell that no work was
  // begun.
  EXPECT_FALSE(services.start("update_install", nlohmann::json::object(), [](std::string) {}));
}

}  // namespace
}  // namespace tarvo::update
