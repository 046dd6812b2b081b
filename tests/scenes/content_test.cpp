/*
 * Checks how game.json and settings.json are parsed and refused, then whether the content in the
 * source tree is playable. The first half builds small valid documents as text with Game and
 * kSettings, changes one place with Apply, and lets ExpectRefusals compare the ContentError with
 * the expected start of its message. Further tests probe size limits, missing files, cut-off text
 * and deep nesting. The second half loads the real content folder and measures it with the
 * geometry helpers SegmentCrossesBox, DistanceToSegment and InView. The edits match the documents
 * character by character, so a change of spacing, line order or values there also means changing
 * the tables.
 */
#include "scenes/Content.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace paddock::scenes {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Built from a path fixed at compile time, so the shipped-content tests do not depend on the
// directory they are started from.
const std::filesystem::path kContentDir = std::filesystem::path(PADDOCK_SOURCE_DIR) / "content";

// ---------------------------------------------------------------------------------------
// A small valid game.json, written out so that each refusal below is one visible text edit.

std::string Track(int i, int unlock, int price) {
  // The index counts from 0 and the names from 1: Track(1, 2, 500) is "Track 2" with object name
  // "T2", while error messages call it tracks[1].
  std::string n = std::to_string(i + 1);
  // Tracks stand 60 apart on x and their ground is 24 wide, which leaves a gap of 36 between
  // neighbours. The loader refuses overlapping grounds, so a larger groundSize here needs a larger
  // step.
  std::string x = std::to_string(i * 60);
  // The first mega horse is "0Star" on the first track and "Star" on the others. The names are
  // picked for one refusal below: renaming T2 to T10 makes "T10" + "Star" equal to "T1" + "0Star".
  // The five camera views are also distinct on purpose, as edits find them by their numbers;
  // "fieldOfView": 50, for example, occurs once per track.
  return R"({
      "MapName": "Track )" +
         n + R"(",
      "UnlockAfterLevel": )" +
         std::to_string(unlock) + R"(,
      "UnlockPrice_": )" +
         std::to_string(price) + R"(,
      "StartingHoresEarning": 1,
      "HoresEarningUpdateValue": 1,
      "StartingLevelUpdateValue": 10,
      "LevelUpdateIncreseValue_updateValue": 5,
      "Starting_After_Level_Increse_LevelUpdateIncreseValue": 5,
      "Starting_LevelValueIncreseValue": 6,
      "objectName": "T)" +
         n + R"(",
      "origin": [)" +
         x + R"(, 0, 0],
      "waypoints": [[5, 0, 5], [-5, 0, 5], [-5, 0, -5], [5, 0, -5]],
      "spawn": {"position": [5, 0, -2], "rotation": [0, 0, 0]},
      "finish": {"center": [5, 1, 0], "size": [6, 2, 1]},
      "cameraViews": [
        {"position": [0, 20, -20], "lookAt": [0, 0, 0], "fieldOfView": 60},
        {"position": [8, 4, -12], "lookAt": [4, 0, 4], "fieldOfView": 60},
        {"position": [11, 3, -1], "lookAt": [5, 0.5, 0], "fieldOfView": 50},
        {"position": [0, 30, 0], "rotation": [90, 0, 0], "fieldOfView": 60},
        {"position": [5, 9, -15], "rotation": [35, 0, 0], "fieldOfView": 55,
         "follow": {"MoveWithObject": true, "OnliyRotation": false, "temp": 16, "Offset": [0, 0, 0]}}
      ],
      "megaHorses": [
        {"Name": ")" +
         std::string(i == 0 ? "0Star" : "Star") +
         R"(", "MegaHores_ic": "star", "Horse_pb": "Fast_horse", "UnloackValue": 5, "GiftCoins": 100},
        {"Name": "Comet", "MegaHores_ic": "comet", "Horse_pb": "Big_horse", "UnloackValue": 8, "GiftCoins": 200}
      ],
      "coinBags": [{"position": [0, 12, 0], "IsWhiteEgaleCoinsBag": false}],
      "groundSize": [24, 24],
      "groundColor": "#4f9e3a",
      "courseColor": "#c89a5e",
      "icon": "clover",
      "iconColor": "#7ed957ff"
    })";
}

// Accepts 0 to 4 tracks, since the two tables below have four entries. Zero gives an empty list,
// which the loader must refuse.
std::string Game(int trackCount = 3) {
  std::string tracks;
  // The first track has to unlock at 0 and later ones may not unlock earlier than the one before;
  // the loader checks both.
  const int unlocks[] = {0, 2, 4, 6};
  const int prices[] = {0, 500, 5000, 50000};
  // The comma goes before each track but the first, because JSON allows no trailing comma.
  for (int i = 0; i < trackCount; ++i) tracks += (i ? ",\n    " : "") + Track(i, unlocks[i], prices[i]);
  return R"({
  "MapTargetLevelList": [5, 10, 15],
  "RatingValues_": [0.1, 0.05, 0.04, 0.025, 0.02],
  "horseTemplates": [
    {"tag": "Hores", "TargetRadios": 2, "RandomTargetRadios": 1.5, "IsFastHores": false, "poscounter": 0, "colliderRadius": 0.5, "stoppingDistance": 0.1, "bodyColor": "#8b5a2b", "bodySize": [0.8, 1.4, 2]},
    {"tag": "Fast_horse", "TargetRadios": 2, "RandomTargetRadios": 1, "IsFastHores": true, "poscounter": 0, "colliderRadius": 0.5, "stoppingDistance": 0.1, "bodyColor": "#f2f2f2", "bodySize": [0.8, 1.4, 2]},
    {"tag": "Black_horse", "TargetRadios": 2, "RandomTargetRadios": 1.5, "IsFastHores": false, "poscounter": 0, "colliderRadius": 0.5, "stoppingDistance": 0.1, "bodyColor": "#1c1c1c", "bodySize": [0.8, 1.4, 2]},
    {"tag": "Big_horse", "TargetRadios": 2.5, "RandomTargetRadios": 1.5, "IsFastHores": false, "poscounter": 0, "colliderRadius": 0.8, "stoppingDistance": 0.1, "bodyColor": "#c08a3e", "bodySize": [1.2, 2, 3]}
  ],
  "bonusCoin": {"size": 96, "flightSeconds": 6, "color": "#ffd700"},
  "loading": {"progressBarMax": 100},
  "tracks": [
    )" + tracks +
         R"(
  ]
})";
}

const char* const kSettings = R"({
  "BannerID": "ca-app-pub-3940256099942544/6300978111",
  "IntertitialID": "ca-app-pub-3940256099942544/1033173712",
  "RewardVideoID": "ca-app-pub-3940256099942544/5224354917",
  "fillRate": 0.9,
  "latencySeconds": 1.5,
  "rewardedVideoSeconds": 5,
  "privacyUrl": "https://paddock.example.com/privacy",
  "termsUrl": "http://paddock.example.com/terms",
  "storeHost": "https://store.example.com",
  "appStoreHost": "itms-apps://apps.example.com",
  "appStoreNumber": "1234567890",
  "Android_UpdateLink": "https://store.example.com/store/apps/details?id=com.paddock.idle",
  "Ios_UpdateLink": "https://apps.example.com/app/id1234567890"
})";

// One refusal: replace the first occurrence of `find` (after the `nth` - 1 earlier ones).
struct Edit {
  // Has to match the document exactly, spaces and line breaks included. A text that occurs in
  // every track hits tracks[0] unless nth says otherwise.
  std::string find;
  // An empty text removes the match, which is how the missing-field cases are made.
  std::string replace;
  // Only a prefix, so a row may stop before details it does not care about, such as the value at
  // the end.
  std::string message;  // the start of the expected message
  // Counts from 1. The waypoint list is the same in each track, so 3 picks the one in tracks[2].
  int nth = 1;
  // Handed to Game when the base document is built; the settings tables ignore it.
  int tracks = 3;
};

// Takes the text by value and returns the changed copy, so calls can be chained to build up a
// document, as the test of the upper limits does.
std::string Apply(std::string text, const Edit& e) {
  size_t at = std::string::npos;
  // After a hit the next search starts one character further on, so the same occurrence is not
  // found twice.
  for (int k = 0; k < e.nth; ++k) at = text.find(e.find, at == std::string::npos ? 0 : at + 1);
  // Without this, a row whose text no longer matches would test the unchanged document.
  // ADD_FAILURE records the problem and lets the remaining rows run.
  if (at == std::string::npos)
    ADD_FAILURE() << "edit does not apply: " << e.find;
  else
    text.replace(at, e.find.size(), e.replace);
  return text;
}

// Base turns an Edit into the valid document to change and Parse runs the loader on the result, so
// one loop serves both file kinds. Only ContentError is caught: any other exception leaves the
// function and fails the test.
template <class Base, class Parse>
void ExpectRefusals(Base base, const std::vector<Edit>& edits, Parse parse) {
  for (const Edit& e : edits) {
    // Adds the edit to every failure message in this round; the table rows have no names of their
    // own.
    SCOPED_TRACE(e.find + "  ->  " + e.replace);
    // A fresh base for each row keeps edits from piling up, so each refusal has a single cause.
    std::string text = Apply(base(e), e);
    try {
      parse(text);
      // Reached when the parser returns normally. ADD_FAILURE does not stop the loop, so one run
      // shows every row that was wrongly accepted.
      ADD_FAILURE() << "accepted; expected: " << e.message;
    } catch (const ContentError& err) {
      EXPECT_THAT(err.what(), StartsWith(e.message));
    }
  }
}

// The refusal tables rest on this test: if the unedited documents did not parse, a refusal there
// would say nothing about the edit.
TEST(ContentLoader, AcceptsTheSmallDocumentsAsTheyStand) {
  GameContent c = ParseGameContent(Game());
  ASSERT_EQ(c.tracks.size(), 3u);
  EXPECT_EQ(c.tracks[1].MapName, "Track 2");
  EXPECT_EQ(c.tracks[1].UnlockPrice_, 500);
  // Index 1 times the spacing of 60.
  EXPECT_EQ(c.tracks[1].origin, Vector3(60, 0, 0));
  // Views 0 to 2 aim at a point and views 3 and 4 give angles. The optional lookAt must stay empty
  // for the latter, because InView and the loader's either-or rule tell the two kinds apart by it.
  ASSERT_TRUE(c.tracks[0].cameraViews[0].lookAt.has_value());
  EXPECT_FALSE(c.tracks[0].cameraViews[3].lookAt.has_value());
  EXPECT_EQ(c.tracks[0].cameraViews[3].rotation, Vector3(90, 0, 0));
  ASSERT_TRUE(c.tracks[0].cameraViews[4].follow.has_value());
  EXPECT_EQ(c.tracks[0].cameraViews[4].follow->temp, 16);
  EXPECT_EQ(c.tracks[0].megaHorses[0].Horse_pb, "Fast_horse");
  // The colour text is #7ed957ff, so green is the second pair, d9. That is 217 of 255, about
  // 0.851.
  EXPECT_FLOAT_EQ(c.tracks[0].iconColor.g, 0xd9 / 255.0f);
  EXPECT_EQ(c.Template("Big_horse").colliderRadius, 0.8f);
  EXPECT_EQ(c.Template("Pony").tag, "Hores");  // an unknown saved tag runs as a plain horse
  EXPECT_EQ(c.RatingValues_.size(), 5u);

  Settings s = ParseSettings(kSettings);
  EXPECT_EQ(s.RewardVideoID, "ca-app-pub-3940256099942544/5224354917");
  // Compared with a tolerance of a few rounding steps, unlike the texts around it.
  EXPECT_DOUBLE_EQ(s.fillRate, 0.9);
  EXPECT_EQ(s.storeHost, "https://store.example.com");
}

// A message names the file, then the path to the field with indexes from 0, then the rule and
// often the value found. The rows pin that wording, so a reworded loader message has to be changed
// here too.
TEST(ContentLoader, RefusesBadGameContent) {
  // Some rows need a second look. The one that replaces the opening of "tracks" with itself
  // changes nothing: its fault is the track count of 0 at the end. Moving the second origin from
  // 60 to 10 makes the grounds span -12 to 12 and -2 to 22, which overlap. A poscounter of 4 is
  // refused because four waypoints have indexes 0 to 3. Prices are held to the signed 64-bit
  // maximum, while StartingHoresEarning stops at 2147483647.
  const std::vector<Edit> edits = {
      // Text and structure.
      {R"("RatingValues_": [0.1,)", R"("RatingValues_": [0.1,,)", "game.json: line 3, column 25: malformed JSON"},
      {R"("RatingValues_": [0.1,)", R"("RatingValues_": [1e309,)",
       "game.json: malformed JSON: number overflow parsing '1e309'"},
      {R"("MapName": "Track 2",)", R"("MapName": "Track 2", "MapName": "Again",)",
       R"(game.json: tracks[1]: field "MapName" appears twice)"},
      {R"("loading": {"progressBarMax": 100})", R"("loading": [100])",
       "game.json: loading: expected an object, got an array"},
      {R"("icon": "clover",)", R"("icon": "clover", "colour": "#ffffff",)",
       R"(game.json: tracks[0]: unknown field "colour")"},
      // Missing and mistyped fields.
      {R"("UnlockPrice_": 0,)", "", "game.json: tracks[0].UnlockPrice_: missing field"},
      {R"("bonusCoin": {"size": 96, "flightSeconds": 6, "color": "#ffd700"},)", "",
       "game.json: bonusCoin: missing field"},
      {R"("UnlockPrice_": 500)", R"("UnlockPrice_": "500")",
       R"(game.json: tracks[1].UnlockPrice_: expected a whole number, got the text "500")"},
      {R"("UnlockAfterLevel": 2)", R"("UnlockAfterLevel": 2.5)",
       "game.json: tracks[1].UnlockAfterLevel: expected a whole number, got the number 2.5"},
      {R"("StartingHoresEarning": 1)", R"("StartingHoresEarning": 3000000000)",
       "game.json: tracks[0].StartingHoresEarning: must be at most 2147483647, is 3000000000"},
      {R"("IsFastHores": false)", R"("IsFastHores": 0)",
       "game.json: horseTemplates[0].IsFastHores: expected true or false, got the whole number 0"},
      {R"("MapName": "Track 1")", R"("MapName": "")", "game.json: tracks[0].MapName: must not be empty"},
      {R"("origin": [0, 0, 0])", R"("origin": [0, 0])",
       "game.json: tracks[0].origin: expected 3 numbers [x, y, z], has 2"},
      {R"("origin": [0, 0, 0])", R"("origin": [0, null, 0])",
       "game.json: tracks[0].origin[1]: expected a number, got a null"},
      {R"("origin": [0, 0, 0])", R"("origin": [0, 1e300, 0])", "game.json: tracks[0].origin[1]: is out of range"},
      {R"("groundColor": "#4f9e3a")", R"("groundColor": "#4f9e3")",
       R"(game.json: tracks[0].groundColor: expected "#rrggbb" or "#rrggbbaa")"},
      // Numbers out of range.
      {R"("UnlockPrice_": 500)", R"("UnlockPrice_": 18446744073709551615)",
       "game.json: tracks[1].UnlockPrice_: must be at most 9223372036854775807, is 18446744073709551615"},
      {R"("UnlockPrice_": 500)", R"("UnlockPrice_": -500)",
       "game.json: tracks[1].UnlockPrice_: must be at least 0, is -500"},
      {R"("StartingLevelUpdateValue": 10)", R"("StartingLevelUpdateValue": 0)",
       "game.json: tracks[0].StartingLevelUpdateValue: must be at least 1, is 0"},
      {R"("HoresEarningUpdateValue": 1)", R"("HoresEarningUpdateValue": -1)",
       "game.json: tracks[0].HoresEarningUpdateValue: must be at least 0, is -1"},
      {R"("Starting_LevelValueIncreseValue": 6)", R"("Starting_LevelValueIncreseValue": 0)",
       "game.json: tracks[0].Starting_LevelValueIncreseValue: must be at least 1, is 0"},
      {R"("finish": {"center": [5, 1, 0], "size": [6, 2, 1]})", R"("finish": {"center": [5, 1, 0], "size": [6, 0, 1]})",
       "game.json: tracks[0].finish.size[1]: must be above 0, is 0"},
      {R"("groundSize": [24, 24])", R"("groundSize": [24, -1])", "game.json: tracks[0].groundSize[1]: must be above 0"},
      {R"("TargetRadios": 2,)", R"("TargetRadios": 0,)",
       "game.json: horseTemplates[0].TargetRadios: must be above 0, is 0"},
      {R"("RandomTargetRadios": 1.5,)", R"("RandomTargetRadios": -1,)",
       "game.json: horseTemplates[0].RandomTargetRadios: must be at least 0, is -1"},
      {R"("stoppingDistance": 0.1)", R"("stoppingDistance": 0.5)",
       "game.json: horseTemplates[0].stoppingDistance: must be below 0.5 (the smallest arrival radius), is 0.5"},
      {R"("poscounter": 0)", R"("poscounter": 4)",
       R"(game.json: horseTemplates["Hores"].poscounter: 4 is past the last waypoint of tracks[0], which has 4)"},
      {R"("progressBarMax": 100)", R"("progressBarMax": 0)",
       "game.json: loading.progressBarMax: must be above 0, is 0"},
      {R"("flightSeconds": 6)", R"("flightSeconds": -6)", "game.json: bonusCoin.flightSeconds: must be above 0, is -6"},
      // Shared lists.
      {"[0.1, 0.05, 0.04, 0.025, 0.02]", "[0.1, 0.05, 0.04, 0.025]",
       "game.json: RatingValues_: needs exactly 5 values, has 4"},
      {"[0.1, 0.05, 0.04, 0.025, 0.02]", "[0.1, 0.05, 0.04, 0.025, 0.02, 0.01]",
       "game.json: RatingValues_: needs exactly 5 values, has 6"},
      {"[0.1, 0.05, 0.04, 0.025, 0.02]", "[0.1, 0, 0.04, 0.025, 0.02]",
       "game.json: RatingValues_[1]: must be above 0, is 0"},
      {R"("MapTargetLevelList": [5, 10, 15])", R"("MapTargetLevelList": [5, 10, 10])",
       "game.json: MapTargetLevelList[2]: must be above the level before it (10), is 10"},
      {R"("MapTargetLevelList": [5, 10, 15])", R"("MapTargetLevelList": [5, 15, 10])",
       "game.json: MapTargetLevelList[2]: must be above the level before it (15), is 10"},
      {R"("MapTargetLevelList": [5, 10, 15])", R"("MapTargetLevelList": [1, 10, 15])",
       "game.json: MapTargetLevelList[0]: must be at least 2, is 1"},
      {R"("MapTargetLevelList": [5, 10, 15])", R"("MapTargetLevelList": [])",
       "game.json: MapTargetLevelList: needs at least 1 level"},
      // Horse templates.
      {R"("tag": "Big_horse")", R"("tag": "Pony")",
       R"(game.json: horseTemplates[3].tag: unknown template tag "Pony" (one of "Hores", "Fast_horse", "Black_horse", "Big_horse"))"},
      {R"("tag": "Big_horse")", R"("tag": "Hores")", R"(game.json: horseTemplates[3].tag: "Hores" appears twice)"},
      {R"(,
    {"tag": "Big_horse", "TargetRadios": 2.5, "RandomTargetRadios": 1.5, "IsFastHores": false, "poscounter": 0, "colliderRadius": 0.8, "stoppingDistance": 0.1, "bodyColor": "#c08a3e", "bodySize": [1.2, 2, 3]})",
       "", R"(game.json: horseTemplates: has no template with tag "Big_horse")"},
      // Tracks.
      {R"("tracks": [)", R"("tracks": [)", "game.json: tracks: needs at least 1 track", 1, 0},
      {"[[5, 0, 5], [-5, 0, 5], [-5, 0, -5], [5, 0, -5]]", "[[5, 0, 5], [-5, 0, 5], [-5, 0, -5]]",
       "game.json: tracks[0].waypoints: needs at least 4 points, has 3"},
      {"[[5, 0, 5], [-5, 0, 5], [-5, 0, -5], [5, 0, -5]]", "[[5, 0, 5], [-5, 0, 5], [-5, 0, -5], [5, 0]]",
       "game.json: tracks[2].waypoints[3]: expected 3 numbers [x, y, z], has 2", 3},
      {R"("MapName": "Track 2")", R"("MapName": "Track 1")",
       R"(game.json: tracks[1].MapName: "Track 1" is already the name of tracks[0])"},
      {R"("objectName": "T3")", R"("objectName": "T1")",
       R"(game.json: tracks[2].objectName: "T1" is already the object name of tracks[0])"},
      {R"("objectName": "T2")", R"("objectName": "T10")",
       R"(game.json: tracks[1].megaHorses[0].Name: its stored key "T10Star" is already used by another mega horse)"},
      {R"("origin": [60, 0, 0])", R"("origin": [10, 0, 0])",
       "game.json: tracks[1].origin: its ground overlaps the ground of tracks[0]"},
      {R"("UnlockAfterLevel": 0)", R"("UnlockAfterLevel": 1)",
       "game.json: tracks[0].UnlockAfterLevel: the first track is owned from the start and must unlock at 0, is 1"},
      {R"("UnlockAfterLevel": 4)", R"("UnlockAfterLevel": 1)",
       "game.json: tracks[2].UnlockAfterLevel: must not be below the 2 of tracks[1], is 1"},
      {R"("UnlockAfterLevel": 2)", R"("UnlockAfterLevel": -2)",
       "game.json: tracks[1].UnlockAfterLevel: must be at least 0, is -2"},
      // Camera views.
      {R"(
        {"position": [0, 30, 0], "rotation": [90, 0, 0], "fieldOfView": 60},)",
       "", "game.json: tracks[0].cameraViews: needs exactly 5 views, has 4"},
      {R"(
        {"position": [0, 30, 0], "rotation": [90, 0, 0], "fieldOfView": 60},)",
       R"(
        {"position": [0, 30, 0], "rotation": [90, 0, 0], "fieldOfView": 60},
        {"position": [0, 30, 0], "rotation": [90, 0, 0], "fieldOfView": 60},)",
       "game.json: tracks[0].cameraViews: needs exactly 5 views, has 6"},
      {R"("rotation": [90, 0, 0],)", R"("rotation": [90, 0, 0], "lookAt": [0, 0, 0],)",
       R"(game.json: tracks[0].cameraViews[3]: give "lookAt" or "rotation", not both)"},
      {R"("rotation": [90, 0, 0],)", "", R"(game.json: tracks[0].cameraViews[3]: needs "lookAt" or "rotation")"},
      {R"("lookAt": [0, 0, 0])", R"("lookAt": [0, 20, -20])",
       "game.json: tracks[0].cameraViews[0].lookAt: is the camera's own position"},
      {R"("fieldOfView": 50)", R"("fieldOfView": 0)",
       "game.json: tracks[0].cameraViews[2].fieldOfView: must be above 0, is 0"},
      {R"("fieldOfView": 50)", R"("fieldOfView": 180)",
       "game.json: tracks[0].cameraViews[2].fieldOfView: must be below 180, is 180"},
      {R"("temp": 16, )", "", "game.json: tracks[0].cameraViews[4].follow.temp: missing field"},
      {R"("temp": 16)", R"("temp": -1)", "game.json: tracks[0].cameraViews[4].follow.temp: must be at least 0, is -1"},
      {R"("OnliyRotation": false)", R"("OnliyRotation": "no")",
       R"(game.json: tracks[0].cameraViews[4].follow.OnliyRotation: expected true or false, got the text "no")"},
      // Mega horses and coin bags.
      {R"(,
        {"Name": "Comet", "MegaHores_ic": "comet", "Horse_pb": "Big_horse", "UnloackValue": 8, "GiftCoins": 200})",
       "", "game.json: tracks[0].megaHorses: needs at least 2 mega horses, has 1"},
      {R"("Name": "Comet")", R"("Name": "0Star")",
       R"(game.json: tracks[0].megaHorses[1].Name: "0Star" is already the name of megaHorses[0])"},
      {R"("Horse_pb": "Big_horse")", R"("Horse_pb": "Pony")",
       R"(game.json: tracks[0].megaHorses[1].Horse_pb: unknown template tag "Pony")"},
      {R"("Horse_pb": "Big_horse")", R"("Horse_pb": "big_horse")",
       R"(game.json: tracks[0].megaHorses[1].Horse_pb: unknown template tag "big_horse")"},
      {R"("UnloackValue": 5)", R"("UnloackValue": 0)",
       "game.json: tracks[0].megaHorses[0].UnloackValue: must be at least 1, is 0"},
      {R"("GiftCoins": 100)", R"("GiftCoins": -100)",
       "game.json: tracks[0].megaHorses[0].GiftCoins: must be at least 0, is -100"},
      {R"("position": [0, 12, 0])", R"("position": [0, 0, 0])",
       "game.json: tracks[0].coinBags[0].position[1]: must be above 0 so the bag can fall, is 0"},
  };
  // The track count comes from the row, so a single table can hold both the usual three-track
  // cases and the empty one.
  ExpectRefusals([](const Edit& e) { return Game(e.tracks); }, edits,
                 [](const std::string& t) { ParseGameContent(t); });
}

// Links are checked by their parts: scheme, host, spaces, and for the two host fields that nothing
// follows the host.
TEST(ContentLoader, RefusesBadSettings) {
  const std::vector<Edit> edits = {
      {R"("fillRate": 0.9,)", R"("fillRate": 0.9)", "settings.json: line 6, column 18: malformed JSON"},
      {R"("fillRate": 0.9,)", R"("fillRate": -1e400,)",
       "settings.json: malformed JSON: number overflow parsing '-1e400'"},
      {R"("BannerID": "ca-app-pub-3940256099942544/6300978111",)", "", "settings.json: BannerID: missing field"},
      {R"("BannerID": "ca-app-pub-3940256099942544/6300978111")", R"("BannerID": 6300978111)",
       "settings.json: BannerID: expected a text, got the whole number 6300978111"},
      {R"("RewardVideoID": "ca-app-pub-3940256099942544/5224354917")", R"("RewardVideoID": "ca app")",
       "settings.json: RewardVideoID: must not hold spaces"},
      {R"("IntertitialID": "ca-app-pub-3940256099942544/1033173712")", R"("IntertitialID": "")",
       "settings.json: IntertitialID: must not be empty"},
      {R"("fillRate": 0.9)", R"("fillRate": 1.5)", "settings.json: fillRate: must be at most 1, is 1.5"},
      {R"("fillRate": 0.9)", R"("fillRate": -0.1)", "settings.json: fillRate: must be at least 0, is -0.1"},
      {R"("fillRate": 0.9)", R"("fillRate": "0.9")",
       R"(settings.json: fillRate: expected a number, got the text "0.9")"},
      {R"("latencySeconds": 1.5)", R"("latencySeconds": -1)",
       "settings.json: latencySeconds: must be at least 0, is -1"},
      {R"("latencySeconds": 1.5)", R"("latencySeconds": 600)",
       "settings.json: latencySeconds: must be at most 60, is 600"},
      {R"("rewardedVideoSeconds": 5)", R"("rewardedVideoSeconds": 0)",
       "settings.json: rewardedVideoSeconds: must be above 0, is 0"},
      {R"("privacyUrl": "https://paddock.example.com/privacy")", R"("privacyUrl": "ftp://paddock.example.com/privacy")",
       R"(settings.json: privacyUrl: must be an http or https link, is "ftp://paddock.example.com/privacy")"},
      {R"("termsUrl": "http://paddock.example.com/terms")", R"x("termsUrl": "javascript:alert(1)")x",
       R"(settings.json: termsUrl: must be an http or https link)"},
      {R"("termsUrl": "http://paddock.example.com/terms")", R"("termsUrl": "https:///terms")",
       R"(settings.json: termsUrl: has no valid host: "https:///terms")"},
      {R"("termsUrl": "http://paddock.example.com/terms")", R"("termsUrl": "https://paddock.example.com/a b")",
       "settings.json: termsUrl: must not hold spaces"},
      {R"("storeHost": "https://store.example.com")", R"("storeHost": "https://store.example.com/store")",
       R"(settings.json: storeHost: must be only a scheme and host, is "https://store.example.com/store")"},
      {R"("appStoreHost": "itms-apps://apps.example.com")", R"("appStoreHost": "https://apps.example.com")",
       R"(settings.json: appStoreHost: must be "itms-apps://" and a host only, is "https://apps.example.com")"},
      {R"("appStoreHost": "itms-apps://apps.example.com")", R"("appStoreHost": "itms-apps://apps.example.com/app")",
       R"(settings.json: appStoreHost: must be "itms-apps://" and a host only)"},
      {R"("appStoreNumber": "1234567890")", R"("appStoreNumber": "12ab")",
       R"(settings.json: appStoreNumber: must be digits only, is "12ab")"},
      {R"("Android_UpdateLink": "https://)", R"("Android_UpdateLink": "market://)",
       "settings.json: Android_UpdateLink: must be an http or https link"},
      {R"("Ios_UpdateLink": "https://)", R"("Ios_UpdateLink": "itms-apps://)",
       "settings.json: Ios_UpdateLink: must be an http or https link"},
      {R"("fillRate": 0.9,)", R"("fillRate": 0.9, "fillrate": 0.5,)", R"(settings.json: unknown field "fillrate")"},
      {R"("fillRate": 0.9,)", R"("fillRate": 0.9, "fillRate": 0.5,)",
       R"(settings.json: field "fillRate" appears twice)"},
  };
  // The settings have no tracks, so the row is not looked at and each one starts from the same
  // text.
  ExpectRefusals([](const Edit&) { return std::string(kSettings); }, edits,
                 [](const std::string& t) { ParseSettings(t); });
}

// Makes the filler for the oversized lists. Reserving the full length first avoids repeated
// regrowth.
std::string Repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Each refused list has one entry too many; the entries past the real ones are not even
// read, so the count is refused before the cost is paid.
TEST(ContentLoader, RefusesTextsAndListsPastTheirLimits) {
  // The filler goes in front of the entries already there, so the sums are 254 + 3 tracks, 9998 +
  // 3 levels, 9997 + 4 waypoints, 1023 + 2 mega horses and 256 + 1 coin bag. Each filler entry is
  // a 0, which would be refused on its own in these lists; getting the count message instead shows
  // that the count is checked first. The 8 << 20 row is a name of 8388608 bytes.
  const std::vector<Edit> edits = {
      {R"("MapName": "Track 1")", R"("MapName": ")" + std::string(257, 'x') + "\"",
       "game.json: tracks[0].MapName: is 257 bytes long, at most 256"},
      {R"("MapName": "Track 1")", R"("MapName": ")" + std::string(8 << 20, 'x') + "\"",
       "game.json: tracks[0].MapName: is 8388608 bytes long, at most 256"},
      {R"("icon": "clover")", R"("icon": ")" + std::string(1000, 'x') + "\"",
       "game.json: tracks[0].icon: is 1000 bytes long, at most 256"},
      {R"("tracks": [)", R"("tracks": [)" + Repeat("0, ", 254), "game.json: tracks: has 257 entries, at most 256"},
      {R"("MapTargetLevelList": [)", R"("MapTargetLevelList": [)" + Repeat("0, ", 9998),
       "game.json: MapTargetLevelList: has 10001 entries, at most 10000"},
      {R"("waypoints": [)", R"("waypoints": [)" + Repeat("0, ", 9997),
       "game.json: tracks[0].waypoints: has 10001 entries, at most 10000"},
      {R"("megaHorses": [)", R"("megaHorses": [)" + Repeat("0, ", 1023),
       "game.json: tracks[0].megaHorses: has 1025 entries, at most 1024"},
      {R"("coinBags": [)", R"("coinBags": [)" + Repeat("0, ", 256),
       "game.json: tracks[0].coinBags: has 257 entries, at most 256"},
  };
  ExpectRefusals([](const Edit& e) { return Game(e.tracks); }, edits,
                 [](const std::string& t) { ParseGameContent(t); });
  ExpectRefusals([](const Edit&) { return std::string(kSettings); },
                 {{R"("termsUrl": "http://paddock.example.com/terms")",
                   R"("termsUrl": "http://paddock.example.com/)" + std::string(2022, 't') + "\"",
                   "settings.json: termsUrl: is 2049 bytes long, at most 2048"}},
                 [](const std::string& t) { ParseSettings(t); });
}

// The counterpart of the test above: the limits are inclusive, so exactly 256 bytes and exactly
// 10000 entries must pass.
TEST(ContentLoader, AcceptsContentUpToItsLimits) {
  std::string points;
  // Lays the points out on a 100 by 100 grid, so no two are equal: entry 0 is [0, 0, 0], entry 101
  // is [1, 0, 1] and the last is [99, 0, 99].
  for (int i = 0; i < 10000; ++i) points += fmt::format("{}[{}, 0, {}]", i ? ", " : "", i % 100, i / 100);
  std::string levels;
  // Target levels must start at 2 or more and rise strictly, so entry i is i + 2 and the list runs
  // from 2 to 10001.
  for (int i = 0; i < 10000; ++i) levels += fmt::format("{}{}", i ? ", " : "", i + 2);
  std::string text = Game(3);
  text = Apply(text, {R"("MapName": "Track 1")", R"("MapName": ")" + std::string(256, 'x') + "\"", ""});
  // Changes the first track alone. These points reach 99 on a ground 24 wide, and the loader is
  // still expected to accept them; that waypoints lie on the ground is checked for the shipped
  // content further down.
  text = Apply(text, {R"("waypoints": [[5, 0, 5], [-5, 0, 5], [-5, 0, -5], [5, 0, -5]])",
                      "\"waypoints\": [" + points + "]", ""});
  text = Apply(text, {R"("MapTargetLevelList": [5, 10, 15])", "\"MapTargetLevelList\": [" + levels + "]", ""});
  GameContent c = ParseGameContent(text);
  EXPECT_EQ(c.tracks[0].MapName.size(), 256u);
  EXPECT_EQ(c.tracks[0].waypoints.size(), 10000u);
  EXPECT_EQ(c.MapTargetLevelList.size(), 10000u);
}

TEST(ContentLoader, RefusesAFileLargerThanAnyContentWithoutReadingItWhole) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("paddock-big-content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The stream lives in its own block so that it is closed, and its data written out, before the
    // loader opens the file.
    std::ofstream out(dir / "game.json", std::ios::binary);
    out << Game(1);
    // Spaces after a JSON document are legal, so size is the one thing wrong with this file. The
    // document plus kMaxFileBytes of padding is past the limit whatever the document's length.
    out << std::string(kMaxFileBytes, ' ');
  }
  try {
    LoadGameContent(dir);
    ADD_FAILURE() << "accepted a file past the limit";
  } catch (const ContentError& e) {
    // The whole message is compared here, not just its start, so a new limit means changing the 16
    // MB in the text.
    EXPECT_STREQ(e.what(), "game.json: is larger than 16 MB, more than any content needs");
  }
  std::filesystem::remove_all(dir);
}

// A missing file has to be reported like bad content, as a ContentError that includes the path
// tried, so the message tells where the loader looked.
TEST(ContentLoader, NamesTheFileItCannotOpen) {
  std::filesystem::path nowhere = std::filesystem::temp_directory_path() / "paddock-no-content-here";
  try {
    LoadGameContent(nowhere);
    ADD_FAILURE() << "accepted a missing file";
  } catch (const ContentError& e) {
    EXPECT_THAT(e.what(), StartsWith("game.json: cannot open "));
    EXPECT_THAT(e.what(), HasSubstr("paddock-no-content-here"));
  }
  // The settings loader is held to the same exception type; its wording is not checked here.
  EXPECT_THROW(LoadSettings(nowhere), ContentError);
}

// Garbage must be refused with a ContentError, never anything else.
TEST(ContentLoader, RefusesEveryTruncationOfAValidDocument) {
  const std::string text = Game(1);
  // Cuts the text at lengths 0, 7, 14 and so on, starting with the empty text. The full length is
  // left out, and as the closing brace is the last character, every shorter text is incomplete.
  for (size_t n = 0; n < text.size(); n += 7) {
    SCOPED_TRACE(n);
    // Fails both when nothing is thrown and when something other than ContentError is.
    EXPECT_THROW(ParseGameContent(text.substr(0, n)), ContentError);
  }
}

// The depth limit has to stop the parser on the way down. A reader that built or recursed into all
// 100000 levels first could run out of memory or stack.
TEST(ContentLoader, RefusesDeepNestingWithoutCostingMemory) {
  // The brackets are never closed, so the text is malformed too. The expected message is about
  // depth, which shows that the limit acts before the end of the text is reached.
  std::string deep = R"({"loading": )" + std::string(100000, '[');
  try {
    ParseGameContent(deep);
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    // The path in the message grows with the depth, so its start and the closing reason are
    // checked and the middle is left open.
    EXPECT_THAT(e.what(), StartsWith("game.json: loading[0][0]"));
    EXPECT_THAT(e.what(), HasSubstr(": nested deeper than 64 levels"));
  }
}

// ---------------------------------------------------------------------------------------
// The shipped content.

bool SegmentCrossesBox(Vector3 a, Vector3 b, const FinishDef& box) {
  // Liang-Barsky clipping on the ground plane.
  float t0 = 0, t1 = 1;
  // Index 0 is x and index 1 is z. Height is ignored, so a finish box centred above the ground
  // still counts as crossed by a course at height 0.
  const float d[2] = {b.x - a.x, b.z - a.z};
  const float p0[2] = {a.x, a.z};
  // The size is the full extent, so half goes to each side: centre 5 with size 6 covers 2 to 8.
  const float lo[2] = {box.center.x - box.size.x / 2, box.center.z - box.size.z / 2};
  const float hi[2] = {box.center.x + box.size.x / 2, box.center.z + box.size.z / 2};
  // t0 and t1 bound the part of the segment still inside the box, as fractions from a to b, and
  // each axis narrows it. For a = (5, 0, -5), b = (5, 0, 5) and a box centred on (5, 1, 0) with
  // size (6, 2, 1), x leaves 0 to 1 untouched and z narrows it to 0.45 to 0.55, so the segment
  // crosses.
  for (int k = 0; k < 2; ++k) {
    // A segment that does not move along this axis would divide by almost zero. It is either
    // between the two sides for its whole length, and the axis sets no bound, or outside and
    // cannot cross.
    if (std::fabs(d[k]) < 1e-9f) {
      if (p0[k] < lo[k] || p0[k] > hi[k]) return false;
      continue;
    }
    float ta = (lo[k] - p0[k]) / d[k], tb = (hi[k] - p0[k]) / d[k];
    // When the segment runs towards smaller values it meets the upper side first, so the two
    // fractions come out in reverse order.
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    // Nothing is left once the latest entry lies after the earliest exit. Equal values pass, so
    // touching an edge or corner counts as crossing.
    if (t0 > t1) return false;
  }
  return true;
}

// The ends must differ, because the squared length of the segment is a divisor.
float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
  Vector3 ab = b - a;
  // t is how far along the segment the nearest point lies, and clamping picks an end when the
  // point is beyond it. For a segment from (0, 0, 0) to (10, 0, 0), the point (2, 0, 3) gives 20 /
  // 100 = 0.2 and a distance of 3, while (-4, 0, 3) gives -0.4, is clamped to 0 and measures 5
  // from the start.
  float t = std::clamp(Vector3::Dot(p - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
  return Vector3::Distance(p, a + ab * t);
}

// Whether a track-local point shows on a portrait (9:16) screen through the view.
bool InView(const CameraViewDef& v, Vector3 p) {
  // The loader guarantees one of lookAt and rotation, and that lookAt differs from the position,
  // so the direction is not zero.
  platform::Quaternion rot =
      v.lookAt ? platform::Quaternion::LookRotation(*v.lookAt - v.position) : platform::Quaternion::Euler(v.rotation);
  // Undoing the camera's rotation puts the point in the camera's own axes, with z as the depth in
  // front of it.
  Vector3 local = rot.Inverse() * (p - v.position);
  // Points behind the camera or almost at it are out of view. Leaving here also keeps the
  // divisions below away from zero and from a negative depth, which would mirror the point.
  if (local.z <= 0.1f) return false;
  // fieldOfView is the full vertical angle in degrees, so half of it gives the slope of the upper
  // edge. For 60 that is tan 30, about 0.577.
  float tanV = std::tan(v.fieldOfView * platform::kDeg2Rad / 2);
  // A portrait screen is narrower than high, so the sideways limit is 9/16 of the vertical one:
  // about 0.325 for a field of view of 60. At a depth of 20 that shows 6.5 to each side and 11.5
  // up and down.
  float tanH = tanV * 9.0f / 16.0f;
  return std::fabs(local.x / local.z) <= tanH && std::fabs(local.y / local.z) <= tanV;
}

// The loader decides what is valid; these tests are stricter about what is worth playing. A track
// may load with 4 waypoints, for instance, but a shipped one needs 8 to 16.
TEST(ShippedContent, LoadsAndHoldsEnoughToPlay) {
  GameContent c = LoadGameContent(kContentDir);
  Settings s = LoadSettings(kContentDir);
  EXPECT_GE(c.tracks.size(), 6u);
  // The tolerances leave some room for tuning: 0.85 to 0.95 for the fill rate and 1 to 2 seconds
  // for the latency.
  EXPECT_NEAR(s.fillRate, 0.9, 0.05);
  EXPECT_NEAR(s.latencySeconds, 1.5, 0.5);
  // The loader also accepts plain http; shipped links must use https.
  EXPECT_THAT(s.privacyUrl, StartsWith("https://"));
  EXPECT_THAT(s.termsUrl, StartsWith("https://"));
  for (const TrackDef& t : c.tracks) {
    SCOPED_TRACE(t.MapName);
    EXPECT_GE(t.waypoints.size(), 8u);
    EXPECT_LE(t.waypoints.size(), 16u);
    EXPECT_GE(t.megaHorses.size(), 2u);
    EXPECT_FALSE(t.coinBags.empty());
  }
}

// Walks each course once, edge by edge, and gathers its extent, finish crossings and distance to
// the spawn before checking the totals.
TEST(ShippedContent, CoursesAreLoopsWithTheSpawnAndFinishOnTheHomeStraight) {
  GameContent c = LoadGameContent(kContentDir);
  for (const TrackDef& t : c.tracks) {
    SCOPED_TRACE(t.MapName);
    const auto& w = t.waypoints;
    // The starting extremes are far outside any course, so the first waypoint replaces them all.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    int finishCrossings = 0;
    float spawnToCourse = 1e9f;
    for (size_t i = 0; i < w.size(); ++i) {
      // The modulo joins the last waypoint to the first; without that closing edge, a finish line
      // or spawn placed on it would be missed.
      Vector3 a = w[i], b = w[(i + 1) % w.size()];
      EXPECT_EQ(a.y, 0);
      minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
      minZ = std::min(minZ, a.z), maxZ = std::max(maxZ, a.z);
      // Waypoints are measured from the track's centre, so twice the distance from it must fit in
      // the full width. The second part of groundSize is the extent along z.
      EXPECT_LE(std::fabs(a.x) * 2, t.groundSize.x);
      EXPECT_LE(std::fabs(a.z) * 2, t.groundSize.y);
      // Adds 1 for each edge that meets the finish box. A waypoint inside the box makes both of
      // its edges count, giving 2 and failing the test, so corners have to stay clear of the line.
      finishCrossings += SegmentCrossesBox(a, b, t.finish);
      spawnToCourse = std::min(spawnToCourse, DistanceToSegment(t.spawn.position, a, b));
    }
    // Allows 28 to 42 for the length, and the next check allows 13.5 to 21.5 for the width.
    EXPECT_NEAR(maxZ - minZ, 35, 7) << "course length";
    EXPECT_NEAR(maxX - minX, 17.5, 4) << "course width";
    // One crossing per lap, so a lap pays once.
    EXPECT_EQ(finishCrossings, 1);
    // Measured to the nearest edge, not the nearest waypoint, so the spawn may be anywhere along a
    // straight.
    EXPECT_LT(spawnToCourse, 1.0f);
    // A new horse heads for its template's first waypoint and crosses the line on the way,
    // so the first coins come within seconds.
    EXPECT_TRUE(SegmentCrossesBox(t.spawn.position, w[c.Template(kHoresTag).poscounter], t.finish));
  }
}

TEST(ShippedContent, CameraViewsShowTheCourseOnAPortraitScreen) {
  GameContent c = LoadGameContent(kContentDir);
  for (const TrackDef& t : c.tracks) {
    SCOPED_TRACE(t.MapName);
    const auto& v = t.cameraViews;
    for (Vector3 p : t.waypoints) {
      // Only views 0 and 3 have to show the whole course; the other fixed views may frame a part
      // of it.
      EXPECT_TRUE(InView(v[0], p)) << "wide view misses a waypoint";
      EXPECT_TRUE(InView(v[3], p)) << "high view misses a waypoint";
    }
    // View 4 is left out because it follows an object, so its stored position does not tell what
    // it will show.
    for (int i : {0, 1, 2, 3}) EXPECT_TRUE(InView(v[i], t.finish.center)) << "view " << i;
    EXPECT_GT(v[3].position.y, v[0].position.y);
    EXPECT_LT(Vector3::Distance(v[2].position, t.finish.center), 12.0f) << "finish close-up";
    // ASSERT stops the test here if follow is empty, since the next line reads through the
    // optional.
    ASSERT_TRUE(v[4].follow.has_value());
    EXPECT_TRUE(v[4].follow->MoveWithObject);
  }
}

// The number of leading tracks, indexes 0 to 5, that must keep the steep price steps checked
// below.
constexpr size_t kFirstDayTracks = 6;

TEST(ShippedContent, FirstPassBalance) {
  GameContent c = LoadGameContent(kContentDir);
  const TrackDef& first = c.tracks[0];
  // Eight starting coins and the first finish pay for the first level-up.
  EXPECT_GE(8 + 2 * first.StartingHoresEarning, first.StartingLevelUpdateValue);
  // The first day's tracks cost about nine times the one before; after the first of the
  // later ones, opened by the player level, each costs at most three times the one before.
  for (size_t i = 2; i < c.tracks.size(); ++i) {
    SCOPED_TRACE(c.tracks[i].MapName);
    // The loop starts at 2 so that the price of the first track, which is owned from the start and
    // may cost 0, is not used as a divisor. Both prices are converted first, because whole-number
    // division would drop the fraction: 5400 / 500 is 10.8, not 10.
    double ratio = static_cast<double>(c.tracks[i].UnlockPrice_) / static_cast<double>(c.tracks[i - 1].UnlockPrice_);
    // Index 6 falls in neither branch, so the step from the first-day tracks to the later ones has
    // no price bound. It still has to pass the unlock check below.
    if (i < kFirstDayTracks) {
      EXPECT_GE(ratio, 7.0);
      EXPECT_LE(ratio, 11.0);
    } else if (i > kFirstDayTracks) {
      EXPECT_GE(ratio, 1.0);
      EXPECT_LE(ratio, 3.0);
    }
    // Stricter than the loader, which accepts two neighbouring tracks with the same unlock level.
    EXPECT_GT(c.tracks[i].UnlockAfterLevel, c.tracks[i - 1].UnlockAfterLevel);
  }
}

}  // namespace
}  // namespace paddock::scenes
