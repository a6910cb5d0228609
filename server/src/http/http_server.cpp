#include "http/http_server.hpp"

#include <restinio/all.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>

namespace tarvo::http {
namespace {

struct Traits : restinio::default_traits_t {
  using logger_t = restinio::null_logger_t;
};

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Request toRequest(const restinio::request_t& req) {
  Request out;
  out.method = req.header().method().c_str();
  out.path = std::string{req.header().path()};
  out.query = std::string{req.header().query()};
  req.header().for_each_field([&](const restinio::http_header_field_t& field) {
    out.headers.emplace_back(lower(field.name()), field.value());
  });
  out.body = req.body();
  out.peer = req.remote_endpoint().address().to_string();
  return out;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 503:
      return "Service Unavailable";
    default:
      return status < 500 ? "Error" : "Internal Server Error";
  }
}

}  // namespace

struct HttpServer::Impl {
  restinio::running_server_handle_t<Traits> server;
  std::atomic<std::uint16_t> port{0};
};

HttpServer::HttpServer(const ServerOptions& options, Handler handler) : impl_{std::make_unique<Impl>()} {
  auto settings = restinio::server_settings_t<Traits>{}
                      .address(options.host)
                      .port(options.port)
                      .incoming_http_msg_limits(
                          restinio::incoming_http_msg_limits_t{}.max_body_size(options.hardBodyLimit))
                      .handle_request_timeout(std::chrono::seconds(60))
                      .acceptor_post_bind_hook([impl = impl_.get()](asio::ip::tcp::acceptor& acceptor) {
                        impl->port = acceptor.local_endpoint().port();
                      })
                      .request_handler([handler = std::move(handler)](const restinio::request_handle_t& req) {
                        Response response = handler(toRequest(*req));
                        auto builder = req->create_response(restinio::http_status_line_t{
                            restinio::http_status_code_t{static_cast<std::uint16_t>(response.status)},
                            reasonPhrase(response.status)});
                        for (auto& [name, value] : response.headers)
                          builder.append_header(name, std::move(value));
                        builder.set_body(std::move(response.body));
                        return builder.done();
                      });
  try {
    impl_->server =
        restinio::run_async<Traits>(restinio::own_io_context(), std::move(settings), options.threads);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string{"cannot listen on "} + options.host + ":" +
                             std::to_string(options.port) + ": " + e.what());
  }
}

HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::stop() {
  if (!impl_->server) return;
  impl_->server->stop();
  impl_->server->wait();
  impl_->server.reset();
}

}  // namespace tarvo::http
