// paddock in a web page: the same game, scenes and content as the desktop program, in the
// page's canvas, one frame per animation frame of the browser.
//
// The page passes its address's switches as the command line (index.html): --now, --seed,
// --autoplay as on the desktop, and --headless --seconds N --report json to play N seconds at
// the fixed frame time without drawing and print the same report as `paddock --headless`.
//
// The page calls in through a few exported functions (platform/web/CMakeLists.txt exports
// them): the page hidden for good (pagehide) is quitting the game, and tests read the game's
// state and the frame figures as JSON.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/lib/Headless.h"
#include "app/lib/Options.h"
#include "app/lib/Report.h"
#include "app/lib/Session.h"
#include "app/lib/Window.h"
#include "boosts/Wecomeback_pnl.h"
#include "core/GameManager.h"
#include "platform/DateTime.h"
#include "platform/Log.h"
#include "platform/UI.h"
#include "platform/web/BrowserPrefStore.h"
#include "platform/web/GlRenderer.h"
#include "platform/web/WebDevice.h"
#include "platform/web/WebPage.h"
#include "race/HoresController.h"
#include "scenes/Content.h"
#include "tracks/MapManagment.h"
#include "ui/LoadingScene.h"
#include "ui/UiManager.h"

using namespace paddock;
using namespace paddock::app;

namespace {

// The figures of the frames played so far: each frame's work (game step, drawing and
// handing the picture over), without the wait for the next animation frame.
// The pixels of the desktop's 540 x 960 window.
constexpr double kGroundPixels = 540.0 * 960.0;

struct FrameFigures {
  std::vector<double> work;
  double stepTotal = 0, drawTotal = 0, presentTotal = 0;
  double groundTotal = 0, solidsTotal = 0, interfaceTotal = 0;  // parts of the drawing
  int over = 0;                                                 // frames whose work took longer than a 60 Hz frame
};

struct Page {
  std::unique_ptr<GameWindow> window;
  Options options;
  double last = 0;
  double started = 0;
  bool stopped = false;
  FrameFigures figures;
  std::string reply;           // what the last exported call returned
  float groundResolution = 0;  // 0: chosen from the canvas's size
};
Page gPage;

void Frame() {
  if (gPage.stopped || !gPage.window) return;
  const double now = platform::web::NowMs();
  const float dt = std::min(0.1f, static_cast<float>((now - gPage.last) / 1000.0));
  gPage.last = now;
  // The ground is painted pixel by pixel on the processor: at a phone's full pixel ratio that
  // is several times the desktop window's pixels, so it is painted at about the desktop's
  // count and stretched (everything else is drawn at the full ratio).
  platform::sdl::Video& video = gPage.window->video();
  float& ground = gPage.window->view().groundCaster().resolution;
  ground = gPage.groundResolution > 0
               ? gPage.groundResolution
               : static_cast<float>(
                     std::min(1.0, std::sqrt(kGroundPixels / (static_cast<double>(video.width()) * video.height()))));
  if (!gPage.window->Frame(dt)) {
    gPage.stopped = true;
    platform::web::StopFrames();
    return;
  }
  const GameWindow::FrameTimes& t = gPage.window->times;
  if (!t.drew) return;
  const double work = t.stepMs + t.drawMs + t.presentMs;
  gPage.figures.work.push_back(work);
  gPage.figures.stepTotal += t.stepMs;
  gPage.figures.drawTotal += t.drawMs;
  gPage.figures.presentTotal += t.presentMs;
  const FrameStats& parts = gPage.window->view().stats();
  gPage.figures.groundTotal += parts.groundMs;
  gPage.figures.solidsTotal += parts.solidsMs;
  gPage.figures.interfaceTotal += parts.interfaceMs;
  if (work > 1000.0 / 60) ++gPage.figures.over;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A widget's place on the page in CSS pixels (left, top, width, height), or null.
std::string PlaceOf(const platform::Component* widget) {
  if (!widget || !gPage.window || !widget->gameObject()->activeInHierarchy()) return "null";
  const auto* rt = widget->GetComponent<platform::RectTransform>();
  if (!rt) return "null";
  const platform::Rect r = rt->ScreenRect();
  platform::sdl::Video& v = gPage.window->video();
  const double sx = v.pointScaleX(), sy = v.pointScaleY();
  char buf[160];
  std::snprintf(buf, sizeof buf, "[%.1f,%.1f,%.1f,%.1f]", (v.offsetX() + r.x) / sx,
                (v.offsetY() + v.height() - r.yMax()) / sy, r.width / sx, r.height / sy);
  return buf;
}

// The first object named `name` anywhere below `root`, depth first.
platform::GameObject* Below(platform::GameObject* root, const std::string& name) {
  for (platform::GameObject* child : root->children()) {
    if (child->name == name) return child;
    if (platform::GameObject* found = Below(child, name)) return found;
  }
  return nullptr;
}

// As `paddock --headless --report json`: on a fresh game in memory, as the desktop without
// --data-dir, or with `onSave` on the page's save, as the desktop on its data directory. The
// report is read after the quit.
int RunHeadlessInPage(const Options& options, bool onSave) {
  platform::Debug::Quiet(true);
  SessionConfig config = SessionConfigFrom(options);
  config.dataDir.clear();
  std::unique_ptr<platform::web::BrowserPrefStore> save;
  if (onSave) {
    save = std::make_unique<platform::web::BrowserPrefStore>();
    config.sharedPrefs = save.get();
  }
  Session session(config);
  session.RunFor(options.seconds, kFrameTime);
  RunReport report(options.seconds);
  session.Quit();
  const std::string json = report.Json();
  std::printf("%s\n", json.c_str());
  platform::web::TellPage("Report", json);
  return 0;
}

}  // namespace

extern "C" {

// The page is going away (closed, reloaded, navigated from): the quit notice, as when the
// desktop window closes, so the snapshot and the quit time stamp are written.
void paddock_page_hide() {
  if (!gPage.window || gPage.stopped) return;
  gPage.window->session().Quit();
  gPage.stopped = true;
  platform::web::StopFrames();
}

// What a test reads: the desktop report of the running game, where the main screen's
// widgets are, and whether the welcome-back panel shows with what amount.
const char* paddock_state() {
  gPage.reply = "null";
  if (!gPage.window || gPage.stopped) return gPage.reply.c_str();
  const double seconds = (platform::web::NowMs() - gPage.started) / 1000.0;
  std::string s = "{\"report\":";
  s += GameManager::inst ? RunReport(seconds).Json() : "null";
  UiManager* ui = UiManager::inst;
  platform::World& world = gPage.window->session().world();
  platform::GameObject* loading = world.Find("LoadingScene");
  s += ",\"scene\":" + std::string(loading ? "\"loading\"" : GameManager::inst ? "\"game\"" : "null");
  // The loading screen's bar, as a share of its length.
  if (auto* screen = loading ? loading->GetComponent<LoadingScene>() : nullptr; screen && screen->ProgressBar) {
    const platform::Slider& bar = *screen->ProgressBar;
    const float span = bar.maxValue() - bar.minValue();
    s += ",\"loadingBar\":" + std::to_string(span > 0 ? (bar.value() - bar.minValue()) / span : 0);
  }
  // The speed of every horse on the tracks shown (a tap on a track makes them run fast).
  s += ",\"speeds\":[";
  bool first = true;
  if (GameManager::inst)
    for (const MapManagment* m : GameManager::inst->AllMapList) {
      if (!m || !m->gameObject()->activeInHierarchy()) continue;
      for (const HoresController* h : m->mapData.AllHoresList) {
        if (!h || !h->gameObject()->activeInHierarchy()) continue;
        s += (first ? "" : ",") + std::to_string(h->Speed());
        first = false;
      }
    }
  s += "]";
  if (ui) {
    s += ",\"coinText\":" + Quote(ui->Main_Coin_txt ? ui->Main_Coin_txt->text : "");
    s += ",\"coinLabel\":" + PlaceOf(ui->Main_Coin_txt);
    s += ",\"levelUpButton\":" + PlaceOf(ui->UpdateLevel_btn);
    const auto* wb = ui->WelComeBack_pnl ? ui->WelComeBack_pnl->GetComponent<Wecomeback_pnl>() : nullptr;
    const bool shown = ui->WelComeBack_pnl && ui->WelComeBack_pnl->activeInHierarchy();
    s += ",\"welcomeBack\":{\"shown\":" + std::string(shown ? "true" : "false");
    if (wb)
      s += ",\"Hours\":" + std::to_string(wb->Hours) + ",\"Coins\":" + std::to_string(wb->Coins) +
           ",\"text\":" + Quote(wb->Coins_txt ? wb->Coins_txt->text : "");
    s += "}";
  }
  platform::sdl::Video& v = gPage.window->video();
  s += ",\"canvas\":[" + std::to_string(v.outputWidth()) + "," + std::to_string(v.outputHeight()) + "]";
  // The game's picture within the canvas, in CSS pixels: left, top, width, height.
  char picture[128];
  std::snprintf(picture, sizeof picture, ",\"picture\":[%.1f,%.1f,%.1f,%.1f]", v.offsetX() / v.pointScaleX(),
                v.offsetY() / v.pointScaleY(), v.width() / v.pointScaleX(), v.height() / v.pointScaleY());
  s += picture;
  s += "}";
  gPage.reply = s;
  return gPage.reply.c_str();
}

// The frame figures so far: frames, frames over 16.7 ms, mean and 99th percentile of the
// frame's work, its parts, and what the last frame drew.
const char* paddock_frames() {
  const FrameFigures& f = gPage.figures;
  std::vector<double> w = f.work;
  std::sort(w.begin(), w.end());
  double sum = 0;
  for (double x : w) sum += x;
  const double n = std::max<double>(1, static_cast<double>(w.size()));
  const double p99 = w.empty() ? 0 : w[std::min(w.size() - 1, w.size() * 99 / 100)];
  platform::web::GlStats gl;
  size_t triangles = 0;
  if (gPage.window) {
    gl = platform::web::GlRendererStats(gPage.window->video().renderer());
    triangles = gPage.window->view().stats().worldTriangles;
  }
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "{\"frames\":%zu,\"over16\":%d,\"meanMs\":%.3f,\"p99Ms\":%.3f,\"stepMs\":%.3f,\"drawMs\":%.3f,"
                "\"presentMs\":%.3f,\"groundMs\":%.3f,\"solidsMs\":%.3f,\"interfaceMs\":%.3f,\"batches\":%d,"
                "\"vertices\":%d,\"worldTriangles\":%zu,\"atlasPages\":%d}",
                w.size(), f.over, sum / n, p99, f.stepTotal / n, f.drawTotal / n, f.presentTotal / n, f.groundTotal / n,
                f.solidsTotal / n, f.interfaceTotal / n, gl.batches, gl.vertices, triangles, gl.atlasPages);
  gPage.reply = buf;
  return gPage.reply.c_str();
}

// Where the object at `path` ("Privacy_pnl/Accept": a name, then names of objects anywhere
// below it) is on the page, in CSS pixels; null while it is not shown.
const char* paddock_place(const char* path) {
  gPage.reply = "null";
  if (!gPage.window || gPage.stopped) return gPage.reply.c_str();
  std::string rest = path;
  const size_t slash = rest.find('/');
  platform::GameObject* obj = gPage.window->session().world().Find(rest.substr(0, slash));
  rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  while (obj && !rest.empty()) {
    const size_t next = rest.find('/');
    obj = Below(obj, rest.substr(0, next));
    rest = next == std::string::npos ? "" : rest.substr(next + 1);
  }
  if (obj) gPage.reply = PlaceOf(obj->GetComponent<platform::RectTransform>());
  return gPage.reply.c_str();
}

// The names of the panels shown on the interface's canvas, topmost last.
const char* paddock_panels() {
  gPage.reply = "[";
  platform::GameObject* canvas =
      gPage.window && !gPage.stopped ? gPage.window->session().world().Find("Canvas") : nullptr;
  if (canvas)
    for (platform::GameObject* child : canvas->children()) {
      const std::string& n = child->name;
      if (!child->activeInHierarchy() || n.size() < 5) continue;
      if (!(n.ends_with("_pnl") || n.ends_with("_Pnl") || n.ends_with("_panel"))) continue;
      if (gPage.reply.size() > 1) gPage.reply += ",";
      gPage.reply += Quote(n);
    }
  gPage.reply += "]";
  return gPage.reply.c_str();
}

// Starts the figures afresh (after the loading screen, say).
void paddock_frames_reset() { gPage.figures = {}; }
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> gameArgs;
  // The page's own switches come first; the rest is the desktop command line.
  bool onSave = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--on-page-save") {
      onSave = true;
    } else if (args[i] == "--preserve-drawing") {
      platform::web::PageOptions().preserveDrawingBuffer = true;
    } else if (args[i] == "--ground-resolution" && i + 1 < args.size()) {
      gPage.groundResolution = static_cast<float>(std::atof(args[++i].c_str()));
    } else if (args[i] == "--max-pixel-ratio" && i + 1 < args.size()) {
      platform::web::PageOptions().maxPixelRatio = std::atof(args[++i].c_str());
    } else {
      gameArgs.push_back(args[i]);
    }
  }
  std::string error;
  auto options = ParseOptions(gameArgs, error);
  if (!options) {
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    return 2;
  }
  gPage.options = *options;
  // A clock the game cannot read is refused here, with the desktop's message, rather than
  // by the session (the page's build does not catch what the session throws).
  if (!options->now.empty() && !platform::DateTime::Parse(options->now, platform::Culture::EnUS()) &&
      !platform::DateTime::Parse(options->now)) {
    error = "--now needs a local date and time such as \"12/18/2023 8:27:00 AM\", not \"" + options->now + "\"";
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    platform::web::TellPage("Error", error);
    return 2;
  }
  try {
    if (options->mode == Mode::Headless) return RunHeadlessInPage(*options, onSave);
    static platform::web::BrowserPrefStore save;
    gPage.window = GameWindow::Open(*options, error, &save);
  } catch (const scenes::ContentError& e) {
    std::fprintf(stderr, "paddock: %s\n", e.what());
    return 2;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "paddock: %s\n", e.what());
    return 2;
  }
  if (!gPage.window) {
    std::fprintf(stderr, "paddock: %s\n", error.c_str());
    platform::web::TellPage("Error", error);
    return 1;
  }
  // Links open in the browser rather than through xdg-open.
  static platform::web::WebDeviceBackend device;
  platform::SetDeviceBackend(&device);
  gPage.last = gPage.started = platform::web::NowMs();
  platform::web::TellPage("Started");
  platform::web::RunFrames(Frame);
  return 0;
}
