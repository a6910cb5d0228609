/*
 * Feeds raw bytes to http_parser and collects its callbacks into one Request at a time. feed()
 * drives the parser, ParserEvents forwards each event to the reader kept in the parser's data
 * pointer, and onHead() and onBody() decide whether to go on. Those two set the status before they
 * stop the parser, which is how feed() tells a refusal from a syntax error. Body memory is booked
 * in the BodyBudget that connections share, and held_ is what this reader still owes it. reset()
 * must run before the next request is fed.
 */
#include "http/request_reader.hpp"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>

namespace tarvo::http {

bool BodyBudget::take(std::size_t bytes) {
  // A failed exchange reloads `free`, so the test runs again on the current value: with 10 free
  // and two takes of 6, one wins and the other sees 4 and fails.
  std::size_t free = free_.load();
  do {
    if (free < bytes) return false;
  } while (!free_.compare_exchange_weak(free, free - bytes));
  return true;
}

namespace {

void splitTarget(const std::string& target, Request& request) {
  http_parser_url url{};
  http_parser_url_init(&url);
  if (http_parser_parse_url(target.data(), target.size(), 0, &url) != 0) {
    // A target the parser cannot split becomes the path whole, with an empty query.
    request.path = target;
    return;
  }
  auto part = [&](int field, std::string_view absent) {
    if (!(url.field_set & (1u << field))) return std::string{absent};
    return target.substr(url.field_data[field].off, url.field_data[field].len);
  };
  request.path = part(UF_PATH, "/");  // "http://host" has none
  request.query = part(UF_QUERY, "");
}

}  // namespace

// The parser's callbacks; each returns non-zero to stop it.
struct ParserEvents {
  static RequestReader& reader(http_parser* parser) { return *static_cast<RequestReader*>(parser->data); }

  static int messageBegin(http_parser* parser) {
    reader(parser).started_ = true;
    return 0;
  }
  static int url(http_parser* parser, const char* at, std::size_t size) {
    // The parser hands over text in pieces when it spans two reads, so pieces are appended, here
    // and in the header callbacks.
    reader(parser).url_.append(at, size);
    return 0;
  }
  static int headerField(http_parser* parser, const char* at, std::size_t size) {
    RequestReader& r = reader(parser);
    if (r.headDone_) return 0;  // trailers of a chunked body are not kept
    // Coming from a value means a new name starts; otherwise this is the rest of the same name.
    if (r.inValue_) r.field_.clear();
    r.inValue_ = false;
    std::transform(at, at + size, std::back_inserter(r.field_),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return 0;
  }
  static int headerValue(http_parser* parser, const char* at, std::size_t size) {
    RequestReader& r = reader(parser);
    if (r.headDone_) return 0;
    if (!r.inValue_) r.request_.headers.emplace_back(r.field_, std::string{});
    r.inValue_ = true;
    r.request_.headers.back().second.append(at, size);
    return 0;
  }
  static int headersComplete(http_parser* parser) { return reader(parser).onHead() ? 0 : -1; }
  static int body(http_parser* parser, const char* at, std::size_t size) {
    return reader(parser).onBody(at, size) ? 0 : -1;
  }
  static int messageComplete(http_parser* parser) {
    RequestReader& r = reader(parser);
    r.keepAlive_ = http_should_keep_alive(parser) != 0;
    r.status_ = RequestReader::Status::complete;
    http_parser_pause(parser, 1);  // the next pipelined request waits for this one's answer
    return 0;
  }

  static const http_parser_settings& settings() {
    static const http_parser_settings s = [] {
      http_parser_settings s{};
      http_parser_settings_init(&s);
      s.on_message_begin = messageBegin;
      s.on_url = url;
      s.on_header_field = headerField;
      s.on_header_value = headerValue;
      s.on_headers_complete = headersComplete;
      s.on_body = body;
      s.on_message_complete = messageComplete;
      return s;
    }();
    return s;
  }
};

RequestReader::RequestReader(const BodyLimit& limit, const BodySinks& sinks, BodyBudget& budget)
    : limit_{limit}, sinks_{sinks}, budget_{budget} {
  reset();
}

RequestReader::~RequestReader() { budget_.give(held_); }

std::size_t RequestReader::feed(const char* data, std::size_t size) {
  if (status_ != Status::reading) return 0;
  const std::size_t used = http_parser_execute(&parser_, &ParserEvents::settings(), data, size);
  // Refusing in a callback and pausing after a complete request also leave a parser error, but by
  // then status_ has moved on from reading.
  if (status_ == Status::reading && HTTP_PARSER_ERRNO(&parser_) != HPE_OK) status_ = Status::malformed;
  return used;
}

bool RequestReader::awaitsContinue() const {
  return continueWanted_ && status_ == Status::reading && received_ == 0;
}

bool RequestReader::keepAlive() const { return status_ == Status::complete && keepAlive_; }

int RequestReader::errorStatus() const {
  return HTTP_PARSER_ERRNO(&parser_) == HPE_HEADER_OVERFLOW ? 431 : 400;
}

void RequestReader::reset() {
  budget_.give(held_);
  held_ = 0;
  request_ = Request{};
  url_.clear();
  field_.clear();
  inValue_ = headDone_ = started_ = continueWanted_ = keepAlive_ = false;
  bodyLimit_ = received_ = 0;
  status_ = Status::reading;
  http_parser_init(&parser_, HTTP_REQUEST);
  parser_.data = this;
}

bool RequestReader::onHead() {
  headDone_ = true;
  request_.method = http_method_str(static_cast<http_method>(parser_.method));
  splitTarget(url_, request_);
  bodyLimit_ = limit_ ? limit_(request_) : kDefaultBodyLimit;
  const bool chunked = (parser_.flags & F_CHUNKED) != 0;
  const bool sized = !chunked && parser_.content_length != ULLONG_MAX && parser_.content_length > 0;
  // A declared length over the limit is refused before a sink is made or memory is booked.
  if (sized && parser_.content_length > bodyLimit_) return refuse(413);
  if (sinks_) {
    // Nothing may escape into the parser, which is C.
    try {
      request_.sink = sinks_(request_);
    } catch (const std::exception&) {
      return refuse(500);
    }
    if (request_.refusal) return refuse(request_.refusal);
  }
  // The whole declared length is booked at once, so onBody() finds it covered and only chunked
  // bodies grow there.
  if (sized && !request_.sink && !reserve(static_cast<std::size_t>(parser_.content_length)))
    return refuse(503);
  const std::string* expect = request_.header("expect");
  continueWanted_ = (sized || chunked) && expect && ::strcasecmp(expect->c_str(), "100-continue") == 0 &&
                    parser_.http_major == 1 && parser_.http_minor >= 1;
  return true;
}

bool RequestReader::onBody(const char* data, std::size_t size) {
  // For a chunked body with 10 KiB held and full, a 1 KiB piece raises the booking to 20 KiB, or
  // to the limit if that is lower.
  const std::size_t needed = received_ + size;
  if (needed > bodyLimit_) return refuse(413);
  received_ = needed;
  if (request_.sink) {
    try {
      request_.sink->write({data, size});
      return true;
    } catch (const std::exception&) {
      return refuse(500);
    }
  }
  // A chunked body grows by doubling, within the limit.
  if (needed > held_ && !reserve(std::min(bodyLimit_, std::max(needed, 2 * held_)))) return refuse(503);
  request_.body.append(data, size);
  return true;
}

bool RequestReader::reserve(std::size_t bytes) {
  // `bytes` must not be below held_, since the unsigned difference would wrap; only the growth is
  // taken.
  if (!budget_.take(bytes - held_)) return false;
  held_ = bytes;
  request_.body.reserve(bytes);
  return true;
}

bool RequestReader::refuse(int status) {
  request_.refusal = status;
  // A fresh string frees the buffer, where clear() could keep it after its bytes are given back.
  request_.body = std::string{};
  request_.sink.reset();  // whatever it kept of the body goes with it
  budget_.give(held_);
  // Zeroed so that reset() and the destructor do not give the same bytes back twice.
  held_ = 0;
  status_ = Status::refused;
  return false;
}

}  // namespace tarvo::http
