// The whole demo through velmora-capture: rendering alone on one core, and into H.264 video with
// the encoder's threads, against the 144 s of real time.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kDemoSeconds = 144.0;

struct ToolRun {
  bool ok = false;
  double wallSeconds = 0.0;
  double renderFps = 0.0;  // the tool's own figure: frames over the time from the first frame on
};

ToolRun runTool(std::vector<std::string> args, bool oneCore) {
  ToolRun run;
  char errors[] = "/tmp/velmora-capture-bench-stderr-XXXXXX";
  int fd = mkstemp(errors);
  if (fd < 0) return run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, STDERR_FILENO);
    if (oneCore) {
      cpu_set_t allowed;
      sched_getaffinity(0, sizeof allowed, &allowed);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        break;
      }
    }
    std::vector<char*> argv{const_cast<char*>(VELMORA_CAPTURE_EXE)};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VELMORA_CAPTURE_EXE, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  unlink(errors);
  std::string summary = text.str();
  size_t at = summary.find(": ", summary.find("of set-up"));
  if (at != std::string::npos) run.renderFps = std::atof(summary.c_str() + at + 2);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.renderFps > 0.0;
  if (!run.ok) std::fputs(summary.c_str(), stderr);
  return run;
}

void report(benchmark::State& state, const ToolRun& run) {
  state.SetIterationTime(run.wallSeconds);
  state.counters["render_fps"] = run.renderFps;
  state.counters["x_real_time"] = kDemoSeconds / run.wallSeconds;
}

// 8,640 frames at 60 fps written nowhere, on one core: the tool's rendering speed (set-up
// excluded) and the wall time of the whole run against real time.
void BM_WholeDemoRenderOnly(benchmark::State& state) {
  for (auto _ : state) {
    ToolRun run = runTool({"--fps", "60"}, true);
    if (!run.ok) {
      state.SkipWithError("velmora-capture failed");
      break;
    }
    report(state, run);
  }
}
BENCHMARK(BM_WholeDemoRenderOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_WholeDemoToH264(benchmark::State& state) {
  char dir[] = "/tmp/velmora-capture-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no scratch directory");
    return;
  }
  std::string path = std::string(dir) + "/demo.mp4";
  for (auto _ : state) {
    ToolRun run = runTool({"--fps", "60", "--video", path}, false);
    if (!run.ok) {
      state.SkipWithError("velmora-capture failed");
      break;
    }
    report(state, run);
  }
  unlink(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_WholeDemoToH264)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
