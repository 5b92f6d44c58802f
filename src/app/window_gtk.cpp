// The desktop window on Linux: GTK 3 with a WebKitGTK 4.1 web view. The front end is served from
// the quorvane: scheme out of the embedded table; invokes arrive through the "quorvane" script
// message handler and answers and events go back by evaluating script, always on the main thread.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/navigation_policy.hpp"
#include "app/window.hpp"
#include "app/window_gtk.hpp"
#include "app/window_icons.hpp"
#include "assets/page_protection.hpp"
#include "base/log.hpp"
#include "bridge/app_commands.hpp"
#include "platform/desktop.hpp"
#include "platform/relaunch.hpp"
#include "platform/thread.hpp"
#include "protocol/columnar.hpp"
#include "protocol/messages.hpp"

namespace quorvane::app {

namespace {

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

  // The page asked for read-batch in the compact form. Any thread.
  void take_columnar() { columnar_ = true; }
  bool columnar() const { return columnar_; }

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
  std::atomic<bool> columnar_{false};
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

  // Script takes text only, so the compact batch crosses as base64 in a message of its own:
  // {"type":"event","event":"read-batch","columnar":BASE64}.
  void emit_batch(std::span<const reader::PlayerRecord> players) noexcept override {
    try {
      std::string bytes;
      if (!channel_.columnar() || !protocol::append_columnar_batch(bytes, players)) {
        return protocol::EventEmitter::emit_batch(players);
      }
      channel_.send(R"({"type":"event","event":"read-batch","columnar":")" + protocol::to_base64(bytes) + "\"}");
    } catch (...) {
      // As any event: dropped, and the read goes on.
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

// What the view's signal handlers share; lives as long as the view.
struct ViewState {
  explicit ViewState(const WebViewSetup& setup_) : setup(setup_) {}
  const WebViewSetup& setup;
  WebKitWebView* view = nullptr;
  OnceLog refused{"the window refused to show"};
  OnceLog dropped{"the window ignored a bridge message from"};
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer state_pointer) {
  const auto* state = static_cast<const ViewState*>(state_pointer);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = assets::serve_asset(state->setup.assets, assets::normalise_request_path(path ? path : "/"));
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
  // The loopback page's rules, so a page of the window can no more load a foreign script or be
  // framed than the same page in a browser.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With headers of its own the response takes its type from them: without it, nosniff would
  // refuse every script.
  soup_message_headers_replace(headers, "Content-Type", served->mime.c_str());
  for (const auto& [name, value] : assets::protection_headers(assets::content_security_policy({}))) {
    soup_message_headers_append(headers, std::string{name}.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Anything but the app's own pages stays out of the window: web links go to the user's browser,
// everything else is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer state_pointer) {
  auto* state = static_cast<ViewState*>(state_pointer);
  if (!state->setup.navigation_policy || type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri_text = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = uri_text ? uri_text : "";
  const Navigation navigation{uri, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                              webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                                  webkit_navigation_action_is_user_gesture(action)};
  switch (decide_navigation(navigation)) {
    case NavigationVerdict::load:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_in_browser:
      webkit_policy_decision_ignore(decision);
      if (auto opened = platform::open_url(uri); !opened) {
        base::log_warn("could not open " + uri + " in the browser: " + opened.error());
      }
      break;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      state->refused.note(uri);
      break;
  }
  return TRUE;
}

// The handler is there for every page the view shows, so it asks which page that is: a message
// reaches the bridge only while the view shows one of the app's own pages. (Sub-frames can only be
// the app's own, by the navigation policy.)
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer state_pointer) {
  auto* state = static_cast<ViewState*>(state_pointer);
  const char* uri = webkit_web_view_get_uri(state->view);
  if (!uri || !is_app_page(uri)) {
    state->dropped.note(uri ? uri : "a page without an address");
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message = text;
  g_free(text);
  state->setup.on_message(std::move(message));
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

// The page's own dark ground, painted by the window and the view before the page has drawn
// anything, so the window never shows a white frame.
constexpr GdkRGBA kPageGround{0x0B / 255.0, 0x0F / 255.0, 0x16 / 255.0, 1.0};
constexpr const char* kWindowStyle = "window { background-color: #0B0F16; }";

void paint_dark_until_drawn(GtkWidget* window) {
  GtkCssProvider* style = gtk_css_provider_new();
  gtk_css_provider_load_from_data(style, kWindowStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
}

// Quorvane's icon in every size it ships, for the title bar, the task bar and the switcher.
void set_window_icons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const auto icon : embedded::kWindowIcons) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) break;
    const bool read = gdk_pixbuf_loader_write(loader, icon.data(), icon.size(), nullptr) != FALSE;
    if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) icons = g_list_append(icons, g_object_ref(pixbuf));
    }
    g_object_unref(loader);
  }
  if (icons) gtk_window_set_icon_list(window, icons);
  else base::log_warn("the window's icon could not be read");
  g_list_free_full(icons, g_object_unref);
}

// The window's title follows the page's ("Quorvane — 30,000 players" once a read is shown), and
// falls back on the product's name while the page has none.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer shell_pointer) {
  auto* shell = static_cast<Shell*>(shell_pointer);
  if (!shell->window) return;
  const char* title = webkit_web_view_get_title(view);
  const std::string fallback{shell->context.config.window.title};
  gtk_window_set_title(GTK_WINDOW(shell->window), title && *title ? title : fallback.c_str());
}

}  // namespace

WebKitWebView* create_app_web_view(const WebViewSetup& setup) {
  auto* state = new ViewState(setup);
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
  webkit_web_context_register_uri_scheme(web_context, std::string{kAppScheme}.c_str(), on_scheme_request, state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string{kAppScheme}.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string{kAppScheme}.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::quorvane", G_CALLBACK(on_script_message), state);
  webkit_user_content_manager_register_script_message_handler(content, "quorvane");

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content, nullptr));
  webkit_web_view_set_background_color(view, &kPageGround);
  state->view = view;
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
  // The content manager may outlive the view inside the engine; the state goes with the view.
  g_object_set_data_full(G_OBJECT(view), "quorvane-view-state", state, [](gpointer pointer) {
    auto* dying = static_cast<ViewState*>(pointer);
    dying->view = nullptr;
    delete dying;
  });
  g_object_unref(content);
  g_object_unref(web_context);
  return view;
}

namespace {

void create_main_window(Shell& shell, PageChannel& channel, const WebViewSetup& setup) {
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
  set_window_icons(GTK_WINDOW(window));
  paint_dark_until_drawn(window);
  // Closing the window ends the event loop, and with it the process.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer shell_pointer) {
                     static_cast<Shell*>(shell_pointer)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &shell);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &shell);

  WebKitWebView* view = create_app_web_view(setup);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), &shell);
  channel.attach(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  const std::string start = std::string{kAppOrigin} + "/" + std::string{config.content};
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
  // The window's class, by which desktops find its entry and icon, is the program's own name.
  g_set_prgname("quorvane");
  if (!gtk_init_check(nullptr, nullptr)) fatal("running the application failed: cannot open the display");
  Shell shell{*context, &channel, &commands, nullptr};
  const WebViewSetup setup{shell.context.assets, [&shell](std::string message) {
                             if (protocol::asks_columnar_batches(message)) return shell.channel->take_columnar();
                             bridge::handle_page_message(
                                 message, shell.commands->handlers(),
                                 [&shell](std::string id_json) {
                                   return std::make_shared<WindowResponder>(std::move(id_json), *shell.channel);
                                 },
                                 [&shell](std::string reply) { shell.channel->send(std::move(reply)); });
                           }};
  create_main_window(shell, channel, setup);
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
