/*
 * Downloads one URL into memory with libcurl, under limits on time and size. http_get checks the
 * address, sets up a handle for this one request and blocks in curl_easy_perform, during which
 * libcurl passes body chunks to on_body and polls on_progress. Both callbacks work on the Transfer
 * on http_get's stack. They can stop the transfer only through their return value, so http_get
 * works out the reason afterwards from the too_large flag and the result code.
 */
#include "update/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "main/identity.hpp"

namespace tarvo::update {
namespace {

// The pointer type picks the matching release function, so one deleter serves handles, parsed URLs
// and strings that libcurl allocated.
struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

struct Transfer {
  std::string body;
  std::size_t max_bytes;
  bool too_large = false;
  const std::atomic<bool>* cancel;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // A body of exactly max_bytes passes. With a limit of 65536 and 65000 bytes held, a chunk of
  // 1000 would make 66000, so none of it is kept.
  if (transfer.body.size() + length > transfer.max_bytes) {
    transfer.too_large = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, length);
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

std::string url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
  // The string is copied before the temporary owner frees the text at the end of the statement.
  return CurlPtr<char>(text).get();
}

bool curl_ready() {
  // A local static is initialised once even when threads race here, and a failure is remembered,
  // not retried.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

}  // namespace

bool allowed_update_url(std::string_view url) {
  CurlPtr<CURLU> parsed(curl_url());
  // Without flags, libcurl refuses an address that has no scheme instead of guessing one.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return false;
  }
  const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  const auto host = url_part(parsed.get(), CURLUPART_HOST);
  if (host.empty() || !url_part(parsed.get(), CURLUPART_USER).empty()) return false;
  if (scheme == "https") return true;
  // The host is compared whole, so "localhost.test" is refused, while any port is accepted because
  // it is not part of the host. libcurl returns an IPv6 host in its brackets.
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "[::1]");
}

Result<std::string> http_get(const std::string& url, const FetchLimits& limits,
                             const std::atomic<bool>& cancel) {
  if (!allowed_update_url(url)) return fail("refusing to fetch " + url + ": not an HTTPS address");
  if (!curl_ready()) return fail("the HTTP library could not start");
  CurlPtr<CURL> curl(curl_easy_init());
  if (!curl) return fail("the HTTP library could not start");
  Transfer transfer{{}, limits.max_bytes, false, &cancel};
  char error[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // Redirects may lead to HTTPS alone, even when the first address was plain HTTP on this machine.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Refuses early when the server announces too large a size; on_body counts what arrives when no
  // size is announced.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  // Progress is off by default, and on_progress would then not be called.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  const std::string agent = std::string(kProductName) + "/" + kVersion;
  curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());

  const CURLcode code = curl_easy_perform(handle);
  const std::string prefix = "could not download " + url + ": ";
  // Tested first, because a stop by on_body reaches us as a plain write error.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return fail(prefix + "larger than " + std::to_string(limits.max_bytes) + " bytes");
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) return fail(prefix + "cancelled");
  if (code != CURLE_OK) return fail(prefix + (*error ? error : curl_easy_strerror(code)));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // libcurl reports a 404 as a successful transfer, so the status needs its own check.
  if (status < 200 || status > 299) return fail(prefix + "the server answered " + std::to_string(status));
  return std::move(transfer.body);
}

}  // namespace tarvo::update
