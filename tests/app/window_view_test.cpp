// The desktop window's web view as the window builds it, in this process on an Xvfb screen of the
// test's own: what it may show, whom its bridge listens to, and what its pages are served with.
// Skipped where the program was built without the window or Xvfb is not installed.
#include <gtest/gtest.h>

#if QUORVANE_WINDOW_VIEW_TEST
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window_gtk.hpp"
#include "support/asset_table.hpp"
#include "support/http_server.hpp"
#include "support/stand_in_opener.hpp"
#include "support/temp_dir.hpp"
#include "support/xvfb.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

class WindowViewTest : public ::testing::Test {
 protected:
  // One X server for every test of the process: the toolkit ends the process when its display goes.
  static testing::Xvfb& xvfb() {
    static testing::Xvfb server(1280, 800);
    return server;
  }

  void SetUp() override {
    if (!xvfb().installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb().available()) << "Xvfb did not start";
    ::setenv("DISPLAY", xvfb().display().c_str(), 1);
    ::setenv("QUORVANE_DATA_DIR", data_.path().c_str(), 1);
    ::setenv("PATH", opener_.path_variable().c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void TearDown() override {
    if (window_) gtk_widget_destroy(window_);
    // Lets the engine finish with the view before the display goes away.
    spin_until([] { return false; }, 200ms);
  }

  // The window's view on screen, its messages counted.
  void show(bool navigation_policy = true) {
    setup_ = {assets_.table(), [this](std::string message) { messages_.push_back(std::move(message)); },
              navigation_policy};
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    view_ = create_app_web_view(setup_);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) ++static_cast<WindowViewTest*>(self)->loads_finished_;
                     }),
                     this);
    gtk_widget_show_all(window_);
  }

  // Runs the main loop until condition holds or limit passes; whether it held.
  static bool spin_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!condition() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return condition();
  }

  void load(const std::string& uri) {
    const int before = loads_finished_;
    webkit_web_view_load_uri(view_, uri.c_str());
    ASSERT_TRUE(spin_until([&] { return loads_finished_ > before; })) << uri;
  }
  void load_html(const std::string& html, const std::string& base) {
    const int before = loads_finished_;
    webkit_web_view_load_html(view_, html.c_str(), base.c_str());
    ASSERT_TRUE(spin_until([&] { return loads_finished_ > before; })) << base;
  }

  // The value of a script in the page. Messages the page posted before it was asked have all been
  // delivered by the time the answer comes back.
  std::string evaluate(const std::string& script) {
    struct Answer {
      bool done = false;
      std::string text;
    } answer;
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer pointer) {
          auto* given = static_cast<Answer*>(pointer);
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
            char* text = jsc_value_to_string(value);
            given->text = text;
            g_free(text);
            g_object_unref(value);
          }
          given->done = true;
        },
        &answer);
    spin_until([&] { return answer.done; });
    return answer.text;
  }

  // A click of the first button at a point of the view, through the X server as the user makes it.
  void click(int x, int y) {
    int left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_)), &left, &top);
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    XTestFakeMotionEvent(display, -1, left + x, top + y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
  }

  testing::TempDir data_;
  testing::StandInOpener opener_;
  testing::HttpServer web_;
  testing::AssetTableBuilder assets_;
  WebViewSetup setup_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int loads_finished_ = 0;
  std::vector<std::string> messages_;
};

TEST_F(WindowViewTest, TheWindowStaysOnTheAppAndAClickedWebLinkOpensInTheUsersBrowser) {
  web_.route("/scripted", testing::HttpReply{200, "<p>scripted</p>", "text/html"});
  web_.route("/framed", testing::HttpReply{200, "<p>framed</p>", "text/html"});
  web_.route("/clicked", testing::HttpReply{200, "<p>clicked</p>", "text/html"});
  // A link that covers the page; a frame and a script that try to bring in pages of a local server.
  assets_.add("/index.html", "<!doctype html><link rel=stylesheet href=\"/page.css\">"
                             "<a id=out href=\"" + web_.url("/clicked") + "\">release notes</a>"
                             "<iframe src=\"" + web_.url("/framed") + "\"></iframe>"
                             "<script src=\"/leave.js\"></script>")
      .add("/page.css", "a{display:block;position:fixed;left:0;top:0;width:100vw;height:100vh}")
      .add("/leave.js", "location.href = \"" + web_.url("/scripted") + "\";");
  show();
  load("quorvane://localhost/index.html");

  // Clicked until the page has laid the link out under the pointer. The opener is a process of its
  // own, slow to start on a busy machine: a click is given seconds to reach it before the next one.
  ASSERT_TRUE(spin_until([&] {
    if (!opener_.calls().empty()) return true;
    click(100, 100);
    return spin_until([&] { return !opener_.calls().empty(); }, 3s);
  })) << "the clicked link was not handed on";
  const auto calls = opener_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, std::vector<std::string>{web_.url("/clicked")});

  EXPECT_EQ(evaluate("location.href"), "quorvane://localhost/index.html");
  EXPECT_STREQ(webkit_web_view_get_uri(view_), "quorvane://localhost/index.html");
  EXPECT_TRUE(web_.requests().empty()) << "the window asked the local server for " << web_.requests()[0].target;
}

TEST_F(WindowViewTest, AMessageFromAnyOtherPageNeverReachesTheBridge) {
  // Without the navigation policy in front, to try the handler's own check: the same page posts a
  // message under a foreign address and under the app's own.
  show(false);
  const std::string page = "<!doctype html><script>webkit.messageHandlers.quorvane.postMessage(document.title)</script>";
  load_html("<title>foreign</title>" + page, web_.url("/"));
  evaluate("1");
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  load_html("<title>own</title>" + page, "quorvane://localhost/own.html");
  evaluate("1");
  EXPECT_EQ(messages_, std::vector<std::string>{"own"});
}

// The response headers of the app's scheme are not shown to the embedder, so the test looks at
// what they do: the policy lets the page's own script run and no inline one, and no file runs as a
// script unless it is served as one.
TEST_F(WindowViewTest, PagesOfTheAppsSchemeCarryTheLoopbackPagesPolicy) {
  assets_.add("/index.html", "<!doctype html><script>webkit.messageHandlers.quorvane.postMessage('inline')</script>"
                             "<script src=\"/notes.txt\"></script><script src=\"/own.js\"></script>")
      .add("/notes.txt", "webkit.messageHandlers.quorvane.postMessage('sniffed')")
      .add("/own.js", "webkit.messageHandlers.quorvane.postMessage('own script')");
  show();
  load("quorvane://localhost/index.html");
  ASSERT_TRUE(spin_until([&] { return !messages_.empty(); })) << "the page's own script did not run";
  evaluate("1");
  EXPECT_EQ(messages_, std::vector<std::string>{"own script"});
}

}  // namespace
}  // namespace quorvane::app
#else
TEST(WindowViewTest, NeedsTheDesktopWindow) { GTEST_SKIP() << "built without GTK/WebKit"; }
#endif
