#pragma once
// The map tools without a window: a view window over the recording view of
// the drawing library, a handler manager bound to both, a module whose
// manager knows them, recording tool services (beeps, cursors, text ids),
// and a small script language of mouse and key events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw/fake/recording_glview.h"
#include "kernel/xml/handler_view.h"
#include "ui/controls/map_tool_services.h"
#include "ui/framework/handler_mgr.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"
#include "ui/map/view_controller.h"

namespace kelo_map_test {

struct message {
  std::uint32_t number;
  std::uint64_t wparam;
  std::int64_t lparam;
};

// The view window as the framework sees it.
class test_window : public Kelo::view_window {
 public:
  Kelo::handler_manager* manager = nullptr;
  std::deque<message> posted;
  std::map<std::uint64_t, std::uint32_t> timers;
  std::set<std::uint32_t> keys_down;
  Kelo::point2i cursor{0, 0};
  int focus_calls = 0;

  std::int64_t send_message(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
    bool handled = false;
    return manager ? manager->wndproc(m, w, l, handled) : 0;
  }
  bool post_message(std::uint32_t m, std::uint64_t w, std::int64_t l) override {
    posted.push_back({m, w, l});
    return true;
  }
  bool set_timer(std::uint64_t id, std::uint32_t ms) override {
    timers[id] = ms;
    return true;
  }
  bool kill_timer(std::uint64_t id) override { return timers.erase(id) > 0; }
  void set_focus() override { ++focus_calls; }
  Kelo::point2i cursor_client_pos() const override { return cursor; }
  bool is_under_cursor() const override { return true; }
  bool is_key_down(std::uint32_t key) const override { return keys_down.count(key) > 0; }

  void pump() {
    while (!posted.empty()) {
      const message m = posted.front();
      posted.pop_front();
      deliver(m.number, m.wparam, m.lparam);
    }
  }
  bool deliver(std::uint32_t m, std::uint64_t w = 0, std::int64_t l = 0) {
    bool handled = false;
    if (manager) manager->wndproc(m, w, l, handled);
    pump();
    return handled;
  }
};

// Beeps counted, cursors by resource id, texts as "#id".
class recording_services : public Kelo::map_tool_services {
 public:
  int beeps = 0;
  std::vector<unsigned> cursors;
  void beep() override { ++beeps; }
  void set_cursor(kwin::HCURSOR cursor) override { cursors.push_back(kwin::CursorResourceId(cursor)); }
  CKeloString text(unsigned id, const char16_t*) override {
    CKeloString s;
    s.Format(u"#%u", id);
    return s;
  }
};

// A handler whose body is a function.
class lambda_handler : public Kelo::CKeloHandler {
 public:
  lambda_handler(Kelo::CKeloModule& module, std::function<void(lambda_handler&)> body)
      : CKeloHandler(module), m_body(std::move(body)) {}
  using Kelo::handler::start;
  std::vector<unsigned> commands;
  bool OnCmdMsg(unsigned id, int) override {
    commands.push_back(id);
    return id == 1;
  }

 protected:
  void handler_main() override { m_body(*this); }

 private:
  std::function<void(lambda_handler&)> m_body;
};

// Window position of a location given in degrees (the recording view's
// linear mapping: 10 pixels a degree around (500, 400)).
inline Kelo::point2i px(double lat_deg, double lon_deg) {
  return {int(std::lround(500 + lon_deg * 10)), int(std::lround(400 - lat_deg * 10))};
}
inline Kelo::latlon deg(double lat_deg, double lon_deg) {
  return Kelo::latlon{lat_deg * std::numbers::pi / 180, lon_deg * std::numbers::pi / 180};
}
inline double to_deg(double radians) { return std::round(radians * 180 / std::numbers::pi * 1000) / 1000; }

class map_env {
 public:
  map_env() : view(new Kelo::draw::recording_glview), module(modules) {
    previous = Kelo::set_tool_services(&services);
    modules.initialize(nullptr, &handlers);
    handlers.initialize(window, view.get());
    window.manager = &handlers;
  }
  ~map_env() {
    handlers.terminate();
    modules.cleanup();
    Kelo::set_tool_services(previous);
  }

  // Starts the handler and delivers the post-start message.
  bool start(std::function<void(lambda_handler&)> body) {
    const bool ok = handlers.start(new lambda_handler(module, std::move(body)));
    window.pump();
    return ok;
  }

  // Runs a script of events separated by ';':
  //   down X,Y | up X,Y | move X,Y | dbl X,Y | rdown X,Y  (window points)
  //   key N | keyup N | hold shift|ctrl | release shift|ctrl | cancel | timer N
  // A held Ctrl adds MK_CONTROL to the mouse flags.
  void run(const std::string& script) {
    std::stringstream all(script);
    std::string step;
    while (std::getline(all, step, ';')) {
      std::stringstream in(step);
      std::string what, arg;
      in >> what >> arg;
      if (what.empty()) continue;
      int x = 0, y = 0;
      std::sscanf(arg.c_str(), "%d,%d", &x, &y);
      const std::int64_t lp = std::int64_t((std::uint32_t(y & 0xFFFF) << 16) | std::uint32_t(x & 0xFFFF));
      const std::uint64_t flags = (window.keys_down.count(Kelo::vk::CONTROL) ? 0x8 : 0) |
                                  (window.keys_down.count(Kelo::vk::SHIFT) ? 0x4 : 0);
      const std::uint32_t key = what == "hold" || what == "release"
                                    ? (arg == "ctrl" ? Kelo::vk::CONTROL : Kelo::vk::SHIFT)
                                    : 0;
      if (what == "down") {
        window.cursor = {x, y};
        window.deliver(Kelo::wm::LBUTTONDOWN, flags | 1, lp);
      } else if (what == "up") {
        window.cursor = {x, y};
        window.deliver(Kelo::wm::LBUTTONUP, flags, lp);
      } else if (what == "move") {
        window.cursor = {x, y};
        window.deliver(Kelo::wm::MOUSEMOVE, flags, lp);
      } else if (what == "dbl") {
        window.deliver(Kelo::wm::LBUTTONDBLCLK, flags, lp);
      } else if (what == "rdown") {
        window.deliver(Kelo::wm::RBUTTONDOWN, flags, lp);
      } else if (what == "key") {
        window.deliver(Kelo::wm::KEYDOWN, std::stoul(arg), 1);
      } else if (what == "keyup") {
        window.deliver(Kelo::wm::KEYUP, std::stoul(arg), 1);
      } else if (what == "hold") {
        window.keys_down.insert(key);
      } else if (what == "release") {
        window.keys_down.erase(key);
      } else if (what == "cancel") {
        window.deliver(Kelo::wm::CANCELMODE);
      } else if (what == "timer") {
        window.deliver(Kelo::wm::TIMER, std::stoul(arg));
      } else if (what == "setcursor") {
        window.deliver(Kelo::wm::SETCURSOR, 0, 1 | (Kelo::wm::MOUSEMOVE << 16));
      } else {
        ADD_FAILURE() << "unknown step " << step;
      }
    }
  }

  std::string panel(int i) const { return to_utf8(view->panel_text(i)); }
  static std::string to_utf8(const CKeloString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += char(s[i] < 0x80 ? s[i] : '?');
    return out;
  }

  recording_services services;
  Kelo::map_tool_services* previous = nullptr;
  test_window window;
  Kelo::CKeloHandlerMgr handlers;
  Kelo::intrusive_ptr<Kelo::draw::recording_glview> view;
  Kelo::CKeloModuleMgr modules;
  Kelo::CKeloModule module;
};

// A controller of type C run by a handler of the environment: how it ended
// ("running" until then) and the live controller while it runs.
template <class C>
struct tool_session {
  std::string outcome = "running";
  C* controller = nullptr;

  // Builds the controller from the arguments (kept by reference) and starts it.
  template <class... Args>
  void start(map_env& env, Args&... args) {
    env.start([this, &args...](lambda_handler& h) {
      C c(args...);
      controller = &c;
      try {
        outcome = h.start(c) ? "ended" : "canceled";
      } catch (const Kelo::handler_exception&) {
        outcome = "interrupted";
      }
      controller = nullptr;
    });
  }
};

}  // namespace kelo_map_test
