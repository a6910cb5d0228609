#include "platform/web_shell.hpp"

#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hex.hpp"
#include "platform/system.hpp"

namespace tarvo {
namespace {

// Blocks from this size up are mapped on their own and handed back to the system when freed.
constexpr int kLargeBlock = 128 * 1024;

// The page side of the bridge, injected at document start into the top frame of our own pages only. The
// token, known only to this closure, keeps frames and pages that are not ours from using the handler.
constexpr const char* kBridgeScript = R"js((() => {
  const handler = window.webkit.messageHandlers.tarvo;
  const token = "@TOKEN@";
  const invoke = (command, args) =>
    new Promise((resolve) =>
      resolve(handler.postMessage(token + "\n" + JSON.stringify({ command, args: args === undefined ? {} : args }))),
    ).then((answer) => {
      const reply = JSON.parse(answer);
      if ("error" in reply) throw reply.error;
      return reply.ok;
    });
  Object.defineProperty(window, "__TARVO__", { value: Object.freeze({ invoke }) });
})();)js";

struct Shell {
  const WebShellConfig& config;
  const WebShellHandlers& handlers;
  std::string token;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool ready = false;  // set once setup has run
};

std::string bridge_script(const std::string& token) {
  std::string script = kBridgeScript;
  script.replace(script.find("@TOKEN@"), 7, token);
  return script;
}

std::string new_token() {
  auto bytes = secure_random_bytes(16);
  return hex_encode(bytes.ok() ? bytes.value() : std::vector<unsigned char>(16, 0));
}

std::string reject(std::string_view text) {
  std::string escaped;
  for (char c : text) escaped += c == '"' || c == '\\' ? std::string{'\\', c} : std::string{c};
  return "{\"error\":\"" + escaped + "\"}";
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A bridge answer on its way to the page; holds the reply and the page's script context until it is sent.
struct PendingAnswer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string answer;

  PendingAnswer(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(c) {
    g_object_ref(context);
  }
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

gboolean send_answer(gpointer data) {
  const std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  JSCValue* value = jsc_value_new_string(pending->context, pending->answer.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

// Sends at once on the main thread; from another thread, on the main loop's next turn.
BridgeReply reply_through(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto pending =
      std::make_shared<std::unique_ptr<PendingAnswer>>(std::make_unique<PendingAnswer>(reply, context));
  return [pending](std::string answer) {
    if (!*pending) return;  // answered already
    (*pending)->answer = std::move(answer);
    g_main_context_invoke(nullptr, send_answer, pending->release());
  };
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  BridgeReply answer = reply_through(reply, jsc_value_get_context(message));
  const char* page = webkit_web_view_get_uri(shell.view);
  gchar* text = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  const std::string_view request = text ? text : "";
  const std::string prefix = shell.token + "\n";
  if (!page || !starts_with(page, shell.config.start_uri) || !starts_with(request, prefix)) {
    answer(reject("the host bridge answers only the application's own pages"));
  } else if (!shell.ready) {
    answer(reject("the host is still starting"));
  } else {
    shell.handlers.answer(request.substr(prefix.size()), answer);
  }
  g_free(text);
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  SchemeReply served = shell.handlers.serve(path ? path : "");
  // The body moves into GLib's buffer without a copy; GLib deletes it when WebKit is done with it.
  auto* body = new std::string(std::move(served.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A page that opens a new window (a document preview, say) gets a plain window of its own, without the
// bridge.
GtkWidget* on_create_window(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  const auto& config = static_cast<Shell*>(data)->config;
  auto* popup = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  g_object_bind_property(popup, "title", window, "title", G_BINDING_DEFAULT);
  g_signal_connect_swapped(popup, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
  g_signal_connect_swapped(popup, "close", G_CALLBACK(gtk_widget_destroy), window);
  return GTK_WIDGET(popup);
}

// WebKitGTK takes the paper from the print dialog and ignores the page's @page size. The page names the paper
// its print wants on its root element (data-print-paper, "A5" for a receipt), but the page cannot be read
// while it waits on its print request, so the host takes the request over, asks the page, and opens the
// dialog on that paper. The page then learns that printing ended from an afterprint event of the host's own,
// as WebKit sends none for a print it did not run itself.
constexpr const char* kPrintPaperQuery = "document.documentElement.dataset.printPaper ?? ''";
constexpr const char* kPrintEnded = "window.dispatchEvent(new Event('afterprint'))";
constexpr const char* kPrintToFileKey = "tarvo-print-to-file";

const char* gtk_paper_name(std::string_view paper) {
  if (paper == "A5") return GTK_PAPER_NAME_A5;
  if (paper == "A4") return GTK_PAPER_NAME_A4;
  return nullptr;
}

void end_page_print(WebKitWebView* view) {
  if (view)
    webkit_web_view_evaluate_javascript(view, kPrintEnded, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Holds the operation until the job is done, as WebKit does for the prints it runs.
void on_print_finished(WebKitPrintOperation* operation, gpointer) {
  WebKitWebView* view = nullptr;
  g_object_get(operation, "web-view", &view, nullptr);
  end_page_print(view);
  if (view) g_object_unref(view);
  g_object_unref(operation);
}

void print_on_page_paper(GObject* source, GAsyncResult* result, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(source);
  auto* operation = static_cast<WebKitPrintOperation*>(data);
  std::string paper;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr)) {
    if (jsc_value_is_string(value)) {
      gchar* text = jsc_value_to_string(value);
      paper = text;
      g_free(text);
    }
    g_object_unref(value);
  }
  if (const char* name = gtk_paper_name(paper)) {
    GtkPaperSize* size = gtk_paper_size_new(name);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size_and_default_margins(setup, size);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
    gtk_paper_size_free(size);
  }
  if (g_object_get_data(G_OBJECT(operation), kPrintToFileKey)) {
    g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), nullptr);
    webkit_print_operation_print(operation);
    return;
  }
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  const auto response =
      webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr);
  if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), nullptr);
  } else {
    end_page_print(view);
    g_object_unref(operation);
  }
}

// The print settings of the file printer, which prints without a dialog.
void print_to_file(WebKitPrintOperation* operation, const std::filesystem::path& path) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_object_set_data(G_OBJECT(operation), kPrintToFileKey, GINT_TO_POINTER(1));
}

gboolean on_print_request(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  webkit_web_view_evaluate_javascript(view, kPrintPaperQuery, -1, nullptr, nullptr, nullptr,
                                      print_on_page_paper, g_object_ref(operation));
  return TRUE;
}

// WebKit ignores window.print() in a window under automation, so a driven window that names a print file has
// the page's print sent here as a message; it takes the path of a print request, on the file printer.
constexpr const char* kAutomationPrintScript =
    "window.print = () => window.webkit.messageHandlers.tarvoPrint.postMessage(null);";

void on_automation_print(WebKitUserContentManager*, gpointer, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  WebKitPrintOperation* operation = webkit_print_operation_new(shell->view);
  print_to_file(operation, shell->config.print_to);
  on_print_request(shell->view, operation, nullptr);
  g_object_unref(operation);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell.config.app_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(shell.config.app_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

WebKitWebContext* make_context(Shell& shell) {
  const std::string data_dir = (shell.config.data_dir / "webview").string();
  const std::string cache_dir = (shell.config.data_dir / "webview-cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // The interface comes from memory and its data from the server, which must always be asked afresh.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, shell.config.scheme.c_str(), on_scheme_request, &shell,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, shell.config.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, shell.config.scheme.c_str());
  if (shell.config.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
  return context;
}

WebKitUserContentManager* make_content_manager(Shell& shell) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "tarvo", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::tarvo", G_CALLBACK(on_bridge_message),
                   &shell);
  const std::string allowed = shell.config.start_uri + "*";
  const gchar* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(shell.token).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  if (shell.config.automation && !shell.config.print_to.empty()) {
    webkit_user_content_manager_register_script_message_handler(manager, "tarvoPrint");
    g_signal_connect(manager, "script-message-received::tarvoPrint", G_CALLBACK(on_automation_print), &shell);
    WebKitUserScript* print =
        webkit_user_script_new(kAutomationPrintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, print);
    webkit_user_script_unref(print);
  }
  return manager;
}

WebKitSettings* make_settings() {
  // The other shell's browser arguments (switching off its own OOUI and SmartScreen features, its browser
  // language) have no WebKit counterpart: WebKitGTK has none of those features, and the page sets its
  // language.
  WebKitSettings* settings = webkit_settings_new();
  // Forms and tables gain nothing from GPU compositing, which costs some 70 MB across the processes.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

// Tuning of this process and, through the environment they inherit, of WebKit's processes (read when each
// starts, so set before the window opens). A value the user set still wins.
void tune_window_processes() {
  // Rendering is never GPU-accelerated (see make_settings): GTK need not probe OpenGL before the window
  // opens, nor WebKit prepare its DMA-BUF renderer. Naming no real render device keeps WebKit from opening
  // an EGL display in this process just to look one up, which would load the GL driver (some 20 MB and
  // tenths of a second at start-up); the page's process keeps its own.
  setenv("GDK_GL", "disable", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
  // The script engine compiles a function to machine code after a few dozen calls, and starting the interface
  // crosses that for thousands of functions that never run again: some 8 MB of code and compiler state.
  // Compiling after about a thousand calls (or some ten thousand turns of a loop) still compiles everything
  // that carries real work within milliseconds. Its parse cache is off too: it keeps what was learnt of every
  // function of the interface's script (2 MB) only to spare re-reading a function's text on its first run.
  setenv("JSC_thresholdForJITAfterWarmUp", "20000", 0);
  setenv("JSC_thresholdForJITSoon", "5000", 0);
  setenv("JSC_useSourceProviderCache", "0", 0);
  // A repaint of the drifting background band takes a buffer of 1.5 MB. Once such a buffer is freed, glibc
  // would raise its threshold for mapping large blocks, and from then on the buffers would stay in the heap.
  // The threshold is fixed here and, through the environment, in WebKit's processes.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  setenv("GLIBC_TUNABLES", ("glibc.malloc.mmap_threshold=" + std::to_string(kLargeBlock)).c_str(), 0);
}

}  // namespace

Result<Done> run_web_shell(int argc, char** argv, const WebShellConfig& config,
                           const WebShellHandlers& handlers) {
  tune_window_processes();
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  Shell shell{config, handlers, new_token()};

  WebKitWebContext* context = make_context(shell);
  WebKitUserContentManager* manager = make_content_manager(shell);
  WebKitSettings* settings = make_settings();
  shell.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, "settings",
                   settings, "is-controlled-by-automation", config.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(shell.window, config.label.c_str());
  gtk_window_set_role(GTK_WINDOW(shell.window), config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(shell.window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(shell.window), config.width, config.height);
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(shell.window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
  g_signal_connect(shell.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect_swapped(shell.view, "close", G_CALLBACK(gtk_widget_destroy), shell.window);
  g_signal_connect(shell.view, "create", G_CALLBACK(on_create_window), &shell);
  g_signal_connect(shell.view, "print", G_CALLBACK(on_print_request), nullptr);

  gtk_widget_show_all(shell.window);
  webkit_web_view_load_uri(shell.view, config.start_uri.c_str());
  handlers.setup();
  shell.ready = true;
  gtk_main();

  g_object_unref(context);
  return Done{};
}

void quit_web_shell() {
  g_idle_add(
      [](gpointer) -> gboolean {
        // As if the user closed them: the main window's end ends the loop.
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next)
          gtk_widget_destroy(GTK_WIDGET(item->data));
        g_list_free(windows);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

}  // namespace tarvo
