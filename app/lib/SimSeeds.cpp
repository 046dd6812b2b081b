// Several seeds of the simulator side by side. The game keeps its state in class-level
// values, so each run gets a process of its own: the same run as alone, whatever runs
// beside it. A child reports its progress through a pipe and its goals through a file.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/lib/Sim.h"
#include "app/lib/SimGoals.h"
#include "platform/Log.h"

namespace paddock::app {

namespace {

// A greedy first day decides the early-game goal of a casual check.
constexpr double kEarlyHours = 8;

// One child process and what the parent knows of it. A pid of -1 marks a job that was not started,
// `progressFd` is open only while the child is being watched, `done` is in simulated seconds, and
// `goals` is filled only when `ok` is set.
struct Job {
  SimConfig config;
  uint64_t seed = 0;
  bool early = false;  // the greedy companion of a casual run
  pid_t pid = -1;
  int progressFd = -1;
  double done = 0;
  bool finished = false;
  bool ok = false;
  std::vector<GoalFigure> goals;
};

std::string GoalsFile(const Job& job) { return job.config.outDir + "/goals.csv"; }

// In the child: run, write the files and the goals, and leave.
[[noreturn]] void RunChild(const Job& job, int progressFd) {
  // Failure is the default, so an exception on the way to the files still ends in a non-zero exit.
  int status = 1;
  try {
    platform::Debug::Quiet(true);
    SimConfig config = job.config;
    double lastSent = -1;
    config.onProgress = [&](double done) {
      // Sends at most one value per simulated minute, however often the simulation calls back.
      if (done - lastSent < 60) return;
      lastSent = done;
      [[maybe_unused]] ssize_t n = write(progressFd, &done, sizeof done);
    };
    SimResult r = RunSimulation(config);
    std::vector<GoalFigure> goals;
    if (job.early)
      goals.push_back(EarlyGame(r));
    else if (config.policy == Policy::Casual)
      goals = CasualGoals(r);
    else
      goals = GreedyTargets(r);
    const bool written = WriteRunFiles(r, config) && WriteGoalsCsv({{job.seed, goals}}, GoalsFile(job));
    status = written ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "paddock: seed %llu: %s\n", static_cast<unsigned long long>(job.seed), e.what());
  }
  // _exit skips the stdio flush along with the exit handlers and static destructors inherited from
  // the parent, so buffered messages must be pushed out here.
  std::fflush(nullptr);
  _exit(status);
}

bool Start(Job& job) {
  std::error_code ec;
  std::filesystem::create_directories(job.config.outDir, ec);
  if (ec) return false;
  // Goals left by an earlier run must go first, or Finish could take them for this run's result.
  std::filesystem::remove(GoalsFile(job), ec);
  int fds[2];
  if (pipe(fds) != 0) return false;
  // fork copies unflushed output buffers, and the child's own flush would then print the parent's
  // text a second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    RunChild(job, fds[1]);
  }
  // Leaves the child as the pipe's only writer.
  close(fds[1]);
  job.pid = pid;
  job.progressFd = fds[0];
  return true;
}

// Called once the child has been reaped. Death by a signal, a non-zero exit, an unreadable goals
// file or one without exactly one seed group all leave `ok` false.
void Finish(Job& job, int status) {
  job.finished = true;
  close(job.progressFd);
  job.progressFd = -1;
  std::vector<SeedGoals> read;
  job.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadGoalsCsv(GoalsFile(job), read) && read.size() == 1;
  if (job.ok) job.goals = read.front().goals;
}

void ShowBar(const std::vector<Job>& jobs, bool tty) {
  if (!tty) return;
  // Jobs weigh by simulated time, not by number. With runs of 720 h and 8 h, the short one
  // finished and the long one half done, the bar shows 368 of 728 h, about 51 %. A failed job
  // counts as its full length.
  double done = 0, total = 0;
  int finished = 0;
  for (const Job& j : jobs) {
    total += j.config.hours * 3600;
    done += j.finished ? j.config.hours * 3600 : j.done;
    finished += j.finished;
  }
  const int width = 40;
  const double f = total > 0 ? std::clamp(done / total, 0.0, 1.0) : 1;
  std::fprintf(stderr, "\r[%-*s] %3.0f%%  %d of %zu runs done ", width,
               std::string(static_cast<size_t>(f * width), '#').c_str(), f * 100, finished, jobs.size());
  std::fflush(stderr);
}

}  // namespace

int RunSeeds(const SimConfig& base, const std::vector<uint64_t>& seeds) {
  std::vector<Job> jobs;
  for (uint64_t seed : seeds) {
    Job j;
    j.config = base;
    j.config.seed = seed;
    j.config.outDir = base.outDir + "/seed-" + std::to_string(seed);
    j.seed = seed;
    jobs.push_back(j);
  }
  // Casual runs also get a greedy companion per seed, in a folder below the seed's own. They are
  // queued behind the main runs.
  if (base.policy == Policy::Casual)
    for (uint64_t seed : seeds) {
      Job j;
      j.config = base;
      j.config.policy = Policy::Greedy;
      j.config.hours = kEarlyHours;
      j.config.seed = seed;
      j.config.outDir = base.outDir + "/seed-" + std::to_string(seed) + "/greedy-8h";
      j.seed = seed;
      j.early = true;
      jobs.push_back(j);
    }

  // sysconf returns -1 when it cannot tell, hence the floor of one process.
  const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  const size_t parallel = std::min(jobs.size(), static_cast<size_t>(cores));
  const bool tty = isatty(STDERR_FILENO);
  size_t next = 0, running = 0;
  bool startFailed = false;
  while (next < jobs.size() || running > 0) {
    while (running < parallel && next < jobs.size()) {
      Job& j = jobs[next++];
      if (Start(j)) {
        ++running;
      } else {
        // Marked finished but not `ok`, so the polling below skips it and the table reports it as
        // failed.
        j.finished = true;
        startFailed = true;
        std::fprintf(stderr, "paddock: cannot start the run of seed %llu in %s: %s\n",
                     static_cast<unsigned long long>(j.seed), j.config.outDir.c_str(), std::strerror(errno));
      }
    }
    // Rebuilt on each pass because finished jobs have closed their descriptors. The pointers hold
    // since `jobs` no longer grows.
    std::vector<pollfd> fds;
    std::vector<Job*> owners;
    for (Job& j : jobs)
      if (j.pid > 0 && !j.finished) {
        fds.push_back({j.progressFd, POLLIN, 0});
        owners.push_back(&j);
      }
    // Nothing is running, which happens when the starts just tried have all failed; the outer
    // condition then decides.
    if (fds.empty()) continue;
    // The 200 ms limit makes the loop look for ended children and redraw the bar even when no
    // progress arrives.
    poll(fds.data(), fds.size(), 200);
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) {
        double done = 0;
        if (read(fds[i].fd, &done, sizeof done) == static_cast<ssize_t>(sizeof done)) owners[i]->done = done;
      }
      int status = 0;
      // WNOHANG returns 0 while the child still runs. After Finish the job is left out of later
      // passes, so no pid is waited for twice.
      if (waitpid(owners[i]->pid, &status, WNOHANG) == owners[i]->pid) {
        Finish(*owners[i], status);
        --running;
      }
    }
    ShowBar(jobs, tty);
  }
  if (tty) std::fprintf(stderr, "\n");

  std::vector<SeedGoals> table;
  for (const Job& j : jobs) {
    // A companion gets no column of its own; its single goal is added to the column of the same
    // seed below.
    if (j.early) continue;
    SeedGoals s{j.seed, j.ok ? j.goals : std::vector<GoalFigure>{}};
    if (!j.ok) s.goals.push_back({"The run itself", false, "failed; see its messages"});
    if (base.policy == Policy::Casual)
      for (const Job& e : jobs)
        if (e.early && e.seed == j.seed)
          s.goals.push_back(e.ok ? e.goals.front() : GoalFigure{"Early game", false, "the greedy run failed"});
    table.push_back(std::move(s));
  }
  std::printf("sim: %s, %.1f h, seeds", std::string(PolicyName(base.policy)).c_str(), base.hours);
  for (uint64_t s : seeds) std::printf(" %llu", static_cast<unsigned long long>(s));
  std::printf("\n%s", GoalsTable(table).c_str());
  const std::string csv = base.outDir + "/goals.csv";
  if (!WriteGoalsCsv(table, csv)) {
    std::fprintf(stderr, "paddock: cannot write %s\n", csv.c_str());
    return 1;
  }
  // Any failed goal, failed run or failed start makes the exit code 1, so a calling script can
  // rely on it.
  const bool passed = AllPassed(table) && !startFailed;
  std::printf("wrote %s and each seed's files in %s/seed-N\n%s\n", csv.c_str(), base.outDir.c_str(),
              passed ? "every goal holds" : "a goal failed");
  return passed ? 0 : 1;
}

}  // namespace paddock::app
