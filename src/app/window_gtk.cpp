// The desktop window on Linux: GTK 3 with a WebKitGTK 4.1 web view. The front end is served from
// the quorvane: scheme out of the embedded table; invokes arrive through the "quorvane" script
// message handler and answers and events go back by evaluating script, always on the main thread.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/window.hpp"
#include "bridge/app_commands.hpp"
#include "platform/desktop.hpp"
#include "platform/relaunch.hpp"
#include "platform/thread.hpp"
#include "protocol/messages.hpp"

namespace quorvane::app {

namespace {

constexpr const char* kScheme = "quorvane";

// Every call into GTK and the web view from other threads comes through here, and runs on the main
// thread in the order it was posted.
class MainThreadQueue {
 public:
  ~MainThreadQueue() {
    std::lock_guard lock(mutex_);
    if (source_ != 0) g_source_remove(source_);
  }

  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (source_ == 0) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadQueue::drain, this, nullptr);
  }

 private:
  static gboolean drain(gpointer self_pointer) {
    auto* self = static_cast<MainThreadQueue*>(self_pointer);
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(self->mutex_);
      batch.swap(self->queue_);
      self->source_ = 0;
    }
    for (auto& work : batch) work();
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  guint source_ = 0;
};

// The page's side of the bridge: hands finished messages to the page.
class PageChannel {
 public:
  explicit PageChannel(MainThreadQueue& queue) : queue_(queue) {}

  void attach(WebKitWebView* view) { view_ = view; }
  void detach() { view_ = nullptr; }

  // Any thread.
  void send(std::string message) {
    queue_.post([this, message = std::move(message)] {
      if (!view_) return;
      const std::string script = "window.__QUORVANE_RECEIVE__&&window.__QUORVANE_RECEIVE__(" + message + ")";
      webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  }

 private:
  MainThreadQueue& queue_;
  WebKitWebView* view_ = nullptr;
};

class WindowEmitter final : public protocol::EventEmitter {
 public:
  explicit WindowEmitter(PageChannel& channel) : channel_(channel) {}
  void emit(std::string_view event, std::string_view payload_json) noexcept override {
    try {
      channel_.send(protocol::event_message(event, payload_json));
    } catch (...) {
      // An event that cannot be delivered is dropped; the read goes on.
    }
  }

 private:
  PageChannel& channel_;
};

class WindowResponder final : public bridge::MessageResponder {
 public:
  WindowResponder(std::string id_json, PageChannel& channel) : bridge::MessageResponder(std::move(id_json)), channel_(channel) {}

 private:
  void deliver(std::string message) override { channel_.send(std::move(message)); }
  PageChannel& channel_;
};

struct Shell {
  AppContext context;
  PageChannel* channel = nullptr;
  const bridge::AppCommands* commands = nullptr;
  GtkWidget* window = nullptr;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer shell_pointer) {
  auto* shell = static_cast<Shell*>(shell_pointer);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = assets::serve_asset(shell->context.assets, assets::normalise_request_path(path ? path : "/"));
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = served->body.size();
  GBytes* bytes = g_bytes_new(served->body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, served->mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer shell_pointer) {
  auto* shell = static_cast<Shell*>(shell_pointer);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  const std::string message = text;
  g_free(text);
  bridge::handle_page_message(
      message, shell->commands->handlers(),
      [shell](std::string id_json) { return std::make_shared<WindowResponder>(std::move(id_json), *shell->channel); },
      [shell](std::string reply) { shell->channel->send(std::move(reply)); });
}

// Window managers keep a window at its minimum size; without one (a bare X server) nothing does, so
// the window puts itself back.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer shell_pointer) {
  const auto& window = static_cast<Shell*>(shell_pointer)->context.config.window;
  if (event->width < window.min_width || event->height < window.min_height) {
    gtk_window_resize(GTK_WINDOW(widget), std::max(event->width, window.min_width),
                      std::max(event->height, window.min_height));
  }
  return FALSE;
}

WebKitWebView* create_web_view(Shell& shell) {
  // A context of its own data folders, never an ephemeral one: what the page saves must still be
  // there when the window opens again.
  WebKitWebContext* web_context = nullptr;
  if (const auto folder = web_storage_folder()) {
    const auto data = folder->string();
    const auto cache = (folder->parent_path() / "web-cache").string();
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    web_context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
  } else {
    web_context = webkit_web_context_new();
  }
  webkit_web_context_register_uri_scheme(web_context, kScheme, on_scheme_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::quorvane", G_CALLBACK(on_script_message), &shell);
  webkit_user_content_manager_register_script_message_handler(content, "quorvane");

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(web_context);
  return view;
}

void create_main_window(Shell& shell, PageChannel& channel) {
  const WindowConfig& config = shell.context.config.window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  shell.window = window;
  gtk_widget_set_name(window, std::string{config.label}.c_str());
  gtk_window_set_role(GTK_WINDOW(window), std::string{config.label}.c_str());
  gtk_window_set_title(GTK_WINDOW(window), std::string{config.title}.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  GdkGeometry geometry{};
  geometry.min_width = config.min_width;
  geometry.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (config.centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorated);
  // Closing the window ends the event loop, and with it the process.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer shell_pointer) {
                     static_cast<Shell*>(shell_pointer)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &shell);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &shell);

  WebKitWebView* view = create_web_view(shell);
  channel.attach(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  const std::string start = std::string{kScheme} + "://localhost/" + std::string{config.content};
  webkit_web_view_load_uri(view, start.c_str());
  if (config.visible) gtk_widget_show_all(window);
  if (config.focused) gtk_window_present(GTK_WINDOW(window));
}

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "quorvane: %s\n", message.c_str());
  std::exit(1);
}

// Start-up in its fixed order; tells how the loop ended (nothing: the window was closed).
std::optional<bridge::EndRequest> open_window(const std::optional<std::filesystem::path>& image) {
  // 1. The application with the built-in defaults.
  const AppConfig config;

  // 2. Services: the process service and the command dispatcher, with the page channel as the
  //    dispatcher's event emitter.
  MainThreadQueue queue;
  PageChannel channel(queue);
  std::optional<bridge::EndRequest> ended;
  bridge::AppCommands commands(std::make_shared<WindowEmitter>(channel), image, [&](bridge::EndRequest request) {
    queue.post([&, request] {
      ended = request;
      gtk_main_quit();
    });
  });

  // 3. The context, built on its own thread with a large stack.
  std::expected<AppContext, std::string> context = std::unexpected(std::string{"not built"});
  const auto built = platform::run_on_thread_with_stack(kContextStackSize, [&] { context = build_app_context(config, assets::embedded_asset_table()); });
  if (!built) fatal(std::string{kContextThreadFailure});
  if (!context) fatal("building the application context failed: " + context.error());

  // 4. The window and its event loop on this thread.
  if (!gtk_init_check(nullptr, nullptr)) fatal("running the application failed: cannot open the display");
  Shell shell{*context, &channel, &commands, nullptr};
  create_main_window(shell, channel);
  // An interrupt or a polite kill closes the window the way the close button does.
  const auto close_window = +[](gpointer shell_pointer) -> gboolean {
    if (GtkWidget* window = static_cast<Shell*>(shell_pointer)->window) gtk_widget_destroy(window);
    return G_SOURCE_CONTINUE;
  };
  const guint on_interrupt = g_unix_signal_add(SIGINT, close_window, &shell);
  const guint on_terminate = g_unix_signal_add(SIGTERM, close_window, &shell);
  gtk_main();
  g_source_remove(on_interrupt);
  g_source_remove(on_terminate);

  // 5. The loop has ended: nothing more reaches the page, and running reads finish unheard.
  channel.detach();
  if (shell.window) gtk_widget_destroy(shell.window);
  return ended;
}

}  // namespace

std::optional<int> open_desktop_window(const std::optional<std::filesystem::path>& image) {
  if (!platform::has_display()) {
    std::fputs(kNoDisplayMessage, stderr);
    return std::nullopt;
  }
  if (open_window(image) == bridge::EndRequest::restart) fatal(platform::relaunch_self());
  return 0;
}

}  // namespace quorvane::app
