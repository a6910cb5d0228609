/*
 * Loads or creates the installation's two secrets, signs and checks access tokens with a secret
 * key, and hashes passwords with libsodium on a WorkPool. AccessTokens keeps no state but its key,
 * so a token accepted by verify() proves only what issue() signed; whether the session still
 * stands is for sessionGuard to ask the database. Password work goes in two steps: reserve() takes
 * a place on the pool or throws the 429, then the returned Slot runs the hash on a pool thread
 * while the caller waits.
 */
#include "app/security.hpp"

#include <fcntl.h>
#include <jwt.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/api_error.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

struct JwtFree {
  void operator()(jwt_t* j) const { jwt_free(j); }
};
using Jwt = std::unique_ptr<jwt_t, JwtFree>;

// libjwt allocates the strings it returns with malloc, so unique_ptr's default delete would not
// match them.
struct CharFree {
  void operator()(char* p) const { std::free(p); }
};

ApiError busy() { return {429, "SERVER_BUSY", "الخادم مشغول الآن. حاول بعد لحظات"}; }

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(util::Clock::now().time_since_epoch()).count();
}

}  // namespace

Secrets generateSecrets() { return {util::randomToken(48), util::randomToken(48)}; }

Secrets loadOrCreateSecrets(const std::string& path) {
  std::ifstream in{path};
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    // Broken JSON parses to a discarded value, which fails is_object() like any other wrong shape.
    // A bad file throws instead of being replaced, because fresh keys would void what the old ones
    // signed.
    if (!json.is_object() || !json.value("jwtKey", nlohmann::json{}).is_string() ||
        !json.value("fileUrlKey", nlohmann::json{}).is_string())
      throw std::runtime_error("config file " + path + " is not valid (expected jwtKey and fileUrlKey)");
    Secrets s{json["jwtKey"], json["fileUrlKey"]};
    if (s.jwtKey.size() < 32 || s.fileUrlKey.size() < 32)
      throw std::runtime_error("config file " + path + ": keys must be at least 32 characters");
    return s;
  }
  Secrets s = generateSecrets();
  const std::string text = nlohmann::json{{"jwtKey", s.jwtKey}, {"fileUrlKey", s.fileUrlKey}}.dump(2) + "\n";
  // O_EXCL makes this fail when the path already exists, for instance as a file that could not be
  // opened for reading above, so existing keys are never overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw std::runtime_error("cannot create config file " + path);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write config file " + path);
  return s;
}

std::string AccessTokens::issue(const AccessClaims& claims, std::chrono::seconds lifetime) const {
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) throw std::runtime_error("jwt_new failed");
  Jwt jwt{raw};
  const auto now = unixNow();
  nlohmann::json grants{{"sub", claims.userId},         {"tid", claims.tenantId},
                        {"did", claims.deviceId},       {"sid", claims.sessionId},
                        {"perms", claims.permissions},  {"iat", now},
                        {"exp", now + lifetime.count()}};
  if (jwt_add_grants_json(jwt.get(), grants.dump().c_str()) != 0 ||
      jwt_set_alg(jwt.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(key_.data()),
                  static_cast<int>(key_.size())) != 0)
    throw std::runtime_error("cannot sign the access token");
  std::unique_ptr<char, CharFree> token{jwt_encode_str(jwt.get())};
  if (!token) throw std::runtime_error("cannot encode the access token");
  return token.get();
}

std::optional<AccessClaims> AccessTokens::verify(const std::string& token) const {
  // Bounds the decoding work spent on input whose signature has not been checked yet.
  if (token.empty() || token.size() > 8192) return std::nullopt;
  jwt_t* raw = nullptr;
  // libjwt checks the signature but neither the expiry nor which algorithm the header claims: both below.
  if (jwt_decode(&raw, token.c_str(), reinterpret_cast<const unsigned char*>(key_.data()),
                 static_cast<int>(key_.size())) != 0)
    return std::nullopt;
  Jwt jwt{raw};
  if (jwt_get_alg(jwt.get()) != JWT_ALG_HS256) return std::nullopt;
  std::unique_ptr<char, CharFree> text{jwt_get_grants_json(jwt.get(), nullptr)};
  if (!text) return std::nullopt;
  auto grants = nlohmann::json::parse(text.get(), nullptr, false);
  if (!grants.is_object()) return std::nullopt;
  auto exp = grants.find("exp");
  // The token dies in the second exp names: issued at 1000 with the default 900 seconds it carries
  // 1900, passes at 1899 and is refused at 1900. A token without an integer exp is refused too.
  if (exp == grants.end() || !exp->is_number_integer() || exp->get<std::int64_t>() <= unixNow())
    return std::nullopt;
  AccessClaims claims;
  try {
    claims.userId = grants.at("sub").get<std::string>();
    claims.tenantId = grants.at("tid").get<std::string>();
    // did and sid may be absent and then read as empty, while sub, tid and perms are required. A
    // member of the wrong type throws, and the catch below turns that into nullopt.
    claims.deviceId = grants.value("did", "");
    claims.sessionId = grants.value("sid", "");
    claims.permissions = grants.at("perms").get<std::vector<std::string>>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return claims;
}

// pool_ is the last member, so it is destroyed first and joins its threads while the limits and
// the decoy their jobs use still exist.
PasswordHasher::PasswordHasher(Strength strength, HashPoolSize pool)
    : ops_{strength == Strength::interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE
                                             : crypto_pwhash_OPSLIMIT_MIN},
      mem_{strength == Strength::interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE
                                             : crypto_pwhash_MEMLIMIT_MIN},
      pool_{pool.threads, pool.capacity} {}

PasswordHasher::Slot PasswordHasher::reserve() {
  auto ticket = pool_.tryEnter();
  if (!ticket) throw busy();
  return Slot{*this, std::move(*ticket)};
}

// Only a snapshot: another caller may take the last place right after it, so reserve() can still
// throw.
void PasswordHasher::refuseWhenFull() const {
  if (pool_.full()) throw busy();
}

std::string PasswordHasher::hashNow(const std::string& password) const {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), ops_, mem_) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

const std::string& PasswordHasher::decoy() {
  // Made at most once, by the first check that has no hash; if hashNow() throws, the flag stays
  // unset and the next call tries again. This already runs inside a pool job, so it must call
  // hashNow() and not hash(): with one thread, the job would wait for itself.
  std::call_once(decoyOnce_, [this] { decoy_ = hashNow(util::randomToken(16)); });
  return decoy_;
}

std::string PasswordHasher::Slot::hash(const std::string& password) {
  std::string out;
  ticket_.run([&] { out = owner_.hashNow(password); });
  return out;
}

bool PasswordHasher::Slot::verify(const std::optional<std::string>& hash, const std::string& password) {
  bool match = false;
  ticket_.run([&] {
    const std::string& against = hash ? *hash : owner_.decoy();
    // The final test of `hash` keeps the result false even if the password happened to match the
    // decoy.
    match = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0 && hash;
  });
  return match;
}

}  // namespace tarvo::app
