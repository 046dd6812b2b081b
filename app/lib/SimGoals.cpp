/*
 * Judges a finished simulation by pass/fail goals, each with a short figure in words, and carries
 * those goals to and from Markdown and CSV. Every judgement reads the same SimResult without
 * changing it. Purchases and sessions are calendar seconds and must ascend, since the walks over
 * them move only forward; PlayedAt and PlayedWithin turn them into time with the game open, so
 * that closed hours do not count as waiting. The resulting GoalFigure lists are grouped by seed,
 * and the table and CSV functions work on those groups. The CSV writer and reader share one header
 * and quoting rule and must change together.
 */
#include "app/lib/SimGoals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/lib/Csv.h"

namespace paddock::app {

namespace {

constexpr double kDay = 86400;
constexpr double kGoalDays = 30;      // the goals look at the first thirty days
constexpr double kPayDays = 90;       // the payment must keep growing for ninety
constexpr double kQuickReturn = 120;  // a returning player buys within this much play
constexpr double kQuickShare = 0.95;
constexpr double kMedianGap = 180, kLongestGap = 600;
constexpr double kMostPerMinute = 1;
constexpr int kFirstHotDay = 2;
constexpr double kNewEvery = 36 * 3600.0;
constexpr const char* kNewKinds[] = {"track_bought", "mega_claimed", "target_horse", "rating_star"};

// Each argument arrives as a double, so `fmt` may hold only floating-point conversions; counts are
// printed with %.0f. Arguments beyond those the format uses are ignored, and text past 199
// characters is cut.
std::string Format(const char* fmt, double a, double b = 0, double c = 0, double d = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

// The days the goals look at: 1 up to the last day the run reached, at most `lastDay`.
int DaysCovered(const SimResult& r, int lastDay) {
  // The tiny subtraction keeps a rounding error from opening one more day: a run of 30 days stays
  // at 30, while 8 hours (0.33 days) rounds up to day 1.
  const int reached = static_cast<int>(std::ceil(r.simulatedSeconds / kDay - 1e-9));
  return std::clamp(reached, 1, lastDay);
}

// Days count from 1 and own their first second: 86399 s is day 1, 86400 s is day 2.
int DayOf(double t) { return static_cast<int>(std::floor(t / kDay)) + 1; }

// Takes a copy because it sorts. An even count averages the middle two, so 60, 120, 180 and 600
// give 150; an empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The played seconds within the calendar span [from, to).
double PlayedWithin(const SimResult& r, double from, double to) {
  double played = 0;
  // A session across midnight is split between both days. The max with 0 drops sessions outside
  // the span, whose overlap would come out negative.
  for (size_t k = 0; k < r.sessionStarts.size() && k < r.sessionEnds.size(); ++k)
    played += std::max(0.0, std::min(to, r.sessionEnds[k]) - std::max(from, r.sessionStarts[k]));
  return played;
}

GoalFigure NoSoftLock(const SimResult& r) {
  int buying = 0, counted = 0, returns = 0, quick = 0;
  // One cursor serves all sessions: it skips purchases made before the current start and never
  // goes back.
  size_t p = 0;
  for (size_t k = 0; k < r.sessionStarts.size() && k < r.sessionEnds.size(); ++k) {
    const double start = r.sessionStarts[k], end = r.sessionEnds[k];
    while (p < r.purchases.size() && r.purchases[p] < start) ++p;
    const bool bought = p < r.purchases.size() && r.purchases[p] <= end;
    // A last session that the run's end cut short is not held against the game.
    if (!bought && end - start < kQuickReturn) continue;
    // Reached by a session that bought something or lasted at least 120 s. Shorter ones without a
    // purchase enter neither count.
    ++counted;
    buying += bought;
    // The first session is no return, so the two-minute rule starts with the second.
    if (k == 0) continue;
    ++returns;
    quick += bought && r.purchases[p] - start <= kQuickReturn;
  }
  GoalFigure g{"No soft-lock", false, ""};
  // Without returns the share is 1, leaving the verdict to the buying count alone. With 20
  // returns, 19 quick ones just pass and 18 fail.
  const double share = returns ? static_cast<double>(quick) / returns : 1;
  g.passed = buying == counted && share >= kQuickShare;
  g.figure = Format("%.0f of %.0f sessions buy; %.0f %% of returns within 2 min", buying, counted, 100 * share);
  return g;
}

// Measures waits in played seconds, each filed under the day of the purchase that ends it, over at
// most 29 days. The wait after the last purchase goes to the day the run ends; stepping back a
// microsecond there puts a run of exactly two days on day 2, not day 3.
GoalFigure SteadyCadence(const SimResult& r) {
  const int days = DaysCovered(r, static_cast<int>(kGoalDays) - 1);
  std::map<int, std::vector<double>> gaps;
  // Starting from 0 makes the play before the first purchase a gap as well: purchases at 100 s and
  // 250 s played give gaps of 100 and 150.
  double last = 0;
  for (double t : r.purchases) {
    const double played = PlayedAt(r, t);
    if (DayOf(t) <= days) gaps[DayOf(t)].push_back(played - last);
    last = played;
  }
  // The play after the last purchase is a wait too.
  if (const int endDay = DayOf(std::max(0.0, r.simulatedSeconds - 1e-6)); endDay <= days)
    gaps[endDay].push_back(r.playedSeconds - last);
  double worstMedian = 0, worstLongest = 0;
  int medianDay = 0, longestDay = 0;
  bool every = true;
  for (int d = 1; d <= days; ++d) {
    auto it = gaps.find(d);
    // No gap ended on this day, which fails the goal even if the other days are quick, because the
    // missing wait shows up only in a later day's figures.
    if (it == gaps.end()) {
      every = false;
      continue;
    }
    const double median = Median(it->second);
    const double longest = *std::max_element(it->second.begin(), it->second.end());
    // The comma keeps both assignments under the if. The strict comparison names the earliest day
    // when several tie.
    if (median > worstMedian) worstMedian = median, medianDay = d;
    if (longest > worstLongest) worstLongest = longest, longestDay = d;
  }
  GoalFigure g{"Steady cadence", false, ""};
  g.passed = every && worstMedian <= kMedianGap && worstLongest <= kLongestGap;
  g.figure = Format("worst daily median %.1f min (day %.0f), longest %.1f min (day %.0f)", worstMedian / 60, medianDay,
                    worstLongest / 60, longestDay);
  if (!every) g.figure += "; a day without a purchase";
  return g;
}

GoalFigure NoOverheating(const SimResult& r) {
  const int days = DaysCovered(r, static_cast<int>(kGoalDays));
  // Slot 0 stays empty so that day numbers index directly.
  std::vector<int> bought(static_cast<size_t>(days) + 1, 0);
  for (double t : r.purchases)
    if (DayOf(t) <= days) ++bought[static_cast<size_t>(DayOf(t))];
  double worst = 0;
  int worstDay = 0;
  // The first day is the early game, with its own targets: a new player buys a level-up
  // every few seconds there by design.
  for (int d = kFirstHotDay; d <= days; ++d) {
    const double minutes = PlayedWithin(r, (d - 1) * kDay, d * kDay) / 60;
    // A day without play has no rate, and dividing by its zero minutes must be avoided. Otherwise
    // 45 purchases in 30 minutes give 1.5, over the limit of 1.
    if (minutes <= 0) continue;
    const double rate = bought[static_cast<size_t>(d)] / minutes;
    if (rate > worst) worst = rate, worstDay = d;
  }
  GoalFigure g{"No overheating", false, ""};
  g.passed = worst <= kMostPerMinute;
  g.figure = Format("at most %.2f purchases a minute played (day %.0f; days 2 to %.0f)", worst, worstDay, days);
  return g;
}

GoalFigure SomethingNew(const SimResult& r) {
  const double until = std::min(r.simulatedSeconds, kGoalDays * kDay);
  std::vector<double> times;
  for (const Milestone& m : r.milestones)
    for (const char* kind : kNewKinds)
      if (m.kind == kind && m.seconds <= until) times.push_back(m.seconds);
  std::sort(times.begin(), times.end());
  // The start of the run and `until` bound the gaps too. In a 72 h run with new things at 10 h and
  // 50 h the gaps are 10, 40 and 22 h, so the 40 h one fails the 36 h limit, reported from day
  // 1.4.
  double longest = 0, from = 0, last = 0;
  for (double t : times) {
    if (t - last > longest) longest = t - last, from = last;
    last = t;
  }
  if (until - last > longest) longest = until - last, from = last;
  GoalFigure g{"Something new", false, ""};
  g.passed = longest <= kNewEvery;
  g.figure = Format("%.0f new things; longest gap %.1f h (from day %.1f)", static_cast<double>(times.size()),
                    longest / 3600, from / kDay + 1);
  return g;
}

GoalFigure GiftBoxes(const SimResult& r) {
  GoalFigure g{"Gift boxes", false, ""};
  const double until = kGoalDays * kDay;
  // An entry at or after the end of day 30 does not count against the goal.
  auto first = std::find_if(r.emptyBoxes.begin(), r.emptyBoxes.end(), [&](double t) { return t < until; });
  g.passed = first == r.emptyBoxes.end();
  g.figure = g.passed ? "every box filled a part" : Format("a box found nothing on day %.1f", *first / kDay + 1);
  return g;
}

GoalFigure NoDeadState(const SimResult& r) {
  GoalFigure g{"No dead state", false, ""};
  // An empty ceiling means the run did not reach it. Payment has the longer limit: a ceiling after
  // 40 full days passes for cost but fails for payment, and the figure names the day either way.
  const bool cost = r.costCeiling && *r.costCeiling < kGoalDays * kDay;
  const bool pay = r.payCeiling && *r.payCeiling < kPayDays * kDay;
  g.passed = !cost && !pay;
  g.figure = r.costCeiling ? Format("level-up cost at the ceiling on day %.1f", *r.costCeiling / kDay + 1)
                           : Format("level-up cost below the ceiling to day %.1f", r.simulatedSeconds / kDay);
  g.figure += r.payCeiling ? Format("; payment at the ceiling on day %.1f", *r.payCeiling / kDay + 1)
                           : Format("; payment below it to day %.1f", r.simulatedSeconds / kDay);
  return g;
}

// One CSV line into its fields (quotes as Csv writes them).
std::vector<std::string> SplitCsv(const std::string& line) {
  // Starting with one empty field means a line always yields one field more than its unquoted
  // commas, so a trailing comma gives an empty last field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one literal quote. It must be tested before the
      // closing quote, or the field would end early.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

// Built once from the list SomethingNew counts by, so callers see the same kinds; the reference
// stays valid while the program runs.
const std::vector<std::string>& NewThingKinds() {
  static const std::vector<std::string> kinds(std::begin(kNewKinds), std::end(kNewKinds));
  return kinds;
}

// Covers the whole run with no thirty-day cap, and unlike SteadyCadence leaves out the wait after
// the last purchase.
std::vector<DayFigures> DailyFigures(const SimResult& r) {
  const int days = std::max(1, static_cast<int>(std::ceil(r.simulatedSeconds / kDay - 1e-9)));
  std::vector<std::vector<double>> gaps(static_cast<size_t>(days) + 1);
  std::vector<int> bought(static_cast<size_t>(days) + 1, 0);
  double last = 0;
  for (double t : r.purchases) {
    const double played = PlayedAt(r, t);
    // A purchase at the very end of a one-day run (86400 s) would fall on day 2; the min keeps it
    // on day 1 and inside the vectors.
    const int d = std::min(DayOf(t), days);
    gaps[static_cast<size_t>(d)].push_back(played - last);
    ++bought[static_cast<size_t>(d)];
    last = played;
  }
  std::vector<DayFigures> out;
  for (int d = 1; d <= days; ++d) {
    DayFigures f;
    f.day = d;
    const double minutes = PlayedWithin(r, (d - 1) * kDay, d * kDay) / 60;
    f.played = minutes > 0;
    f.purchasesPerMinute = f.played ? bought[static_cast<size_t>(d)] / minutes : 0;
    const std::vector<double>& g = gaps[static_cast<size_t>(d)];
    if (!g.empty()) {
      f.medianGapMinutes = Median(g) / 60;
      f.longestGapMinutes = *std::max_element(g.begin(), g.end()) / 60;
    }
    out.push_back(f);
  }
  return out;
}

double PlayedAt(const SimResult& r, double t) {
  double played = 0;
  for (size_t k = 0; k < r.sessionStarts.size() && k < r.sessionEnds.size(); ++k) {
    // Relies on ascending starts. With sessions 0-300 and 1000-1600, a time of 600 gives 300 and
    // 1200 gives 300 + 200 = 500.
    if (t < r.sessionStarts[k]) break;
    played += std::min(t, r.sessionEnds[k]) - r.sessionStarts[k];
  }
  return played;
}

// This order is also the row order of GoalsTable, which matches seeds by position.
std::vector<GoalFigure> CasualGoals(const SimResult& r) {
  return {NoSoftLock(r), SteadyCadence(r), NoOverheating(r), SomethingNew(r), GiftBoxes(r), NoDeadState(r)};
}

std::vector<GoalFigure> GreedyTargets(const SimResult& greedy) {
  std::vector<GoalFigure> out;
  for (const BalanceCheck& c : CheckBalance(greedy)) {
    GoalFigure g{c.name, false, ""};
    // A target the run was too short to decide does not fail; its figure says so instead.
    g.passed = c.met || c.undecided;
    const double target = c.targetSeconds;
    if (c.actualSeconds)
      g.figure = Format("%.0f s (target %.0f s)", *c.actualSeconds, target);
    else
      g.figure = c.undecided ? "run too short" : Format("not reached (target %.0f s)", target);
    out.push_back(std::move(g));
  }
  return out;
}

GoalFigure EarlyGame(const SimResult& greedy) {
  int met = 0, decided = 0;
  std::string missed;
  for (const BalanceCheck& c : CheckBalance(greedy)) {
    // Undecided targets enter neither count, so a run that decides none passes with 0 of 0.
    if (c.undecided) continue;
    ++decided;
    if (c.met)
      ++met;
    else
      missed += (missed.empty() ? "; missed: " : ", ") + c.name;
  }
  GoalFigure g{"Early game", false, ""};
  g.passed = met == decided;
  // The missed names are appended after Format, outside its length limit.
  g.figure = Format("%.0f of %.0f greedy targets of the first 8 h", met, decided) + missed;
  return g;
}

std::string GoalsTable(const std::vector<SeedGoals>& seeds) {
  std::ostringstream out;
  out << "| Goal |";
  for (const SeedGoals& s : seeds) out << " seed " << s.seed << " |";
  out << "\n|---|";
  for (size_t i = 0; i < seeds.size(); ++i) out << "---|";
  out << '\n';
  if (seeds.empty()) return out.str();
  // The first seed sets the number and names of the rows; other seeds are matched by index, and a
  // shorter list leaves blank cells.
  for (size_t row = 0; row < seeds.front().goals.size(); ++row) {
    out << "| " << seeds.front().goals[row].goal << " |";
    for (const SeedGoals& s : seeds) {
      if (row >= s.goals.size()) {
        out << " |";
        continue;
      }
      const GoalFigure& g = s.goals[row];
      out << ' ' << (g.passed ? "pass" : "**FAIL**") << ": " << g.figure << " |";
    }
    out << '\n';
  }
  return out.str();
}

bool WriteGoalsCsv(const std::vector<SeedGoals>& seeds, const std::string& path) {
  std::ofstream out(path, std::ios::trunc);
  out << "goal,seed,passed,figure\n";
  // Keeps a seed's rows together, which ReadGoalsCsv needs to group them again. A seed without
  // goals leaves no row.
  for (const SeedGoals& s : seeds)
    for (const GoalFigure& g : s.goals)
      out << Csv(g.goal) << ',' << s.seed << ',' << (g.passed ? 1 : 0) << ',' << Csv(g.figure) << '\n';
  return static_cast<bool>(out);
}

// Appends to `seeds`, and rows read before a malformed line remain there when it returns false. A
// file with only the header succeeds and adds nothing.
bool ReadGoalsCsv(const std::string& path, std::vector<SeedGoals>& seeds) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "goal,seed,passed,figure") return false;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitCsv(line);
    if (f.size() != 4 || (f[2] != "0" && f[2] != "1")) return false;
    unsigned long long seed = 0;
    if (std::sscanf(f[1].c_str(), "%llu", &seed) != 1) return false;
    // A new group opens whenever the seed differs from the row before.
    if (seeds.empty() || seeds.back().seed != seed) seeds.push_back({seed, {}});
    seeds.back().goals.push_back({f[0], f[2] == "1", f[3]});
  }
  return true;
}

// An empty list passes, as nothing in it failed.
bool AllPassed(const std::vector<SeedGoals>& seeds) {
  for (const SeedGoals& s : seeds)
    for (const GoalFigure& g : s.goals)
      if (!g.passed) return false;
  return true;
}

}  // namespace paddock::app
