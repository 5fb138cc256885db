// Reference tables: the text format, the records and their caches, the language lookups, and the
// start-up load of the tables the game ships.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/BuildPaths.h"
#include "engine/core/Log.h"
#include "engine/host/HeadlessHost.h"
#include "game/base/CoDelegator.h"
#include "game/base/Send.h"
#include "game/tables/BaseRefDataMgr.h"
#include "game/tables/D2TableMgr.h"
#include "game/tables/RefDataMgr.h"
#include "game/tables/RefLanguage.h"
#include "game/tables/RefRoom.h"
#include "game/tables/RefSong.h"
#include "game/tables/RefUnits.h"
#include "game/tables/SongLook.h"
#include "tests/support/EngineFixture.h"

using engine::LogCapture;
using engine::LogLevel;

namespace {

// A record with every getter, for the getter rules.
class RefProbe : public RefBase {
 public:
  // One cache per record type, shared by the whole process, so rows from one test would still be
  // there in the next; ClearCaches empties it with the others.
  static inline RefCache<int, RefProbe> cacheMap;
  int Id = 0;
  float Speed = 0;
  bool Flag = false;
  std::string Note;
  std::string GetFirstKeyName() const override { return "Id"; }
  // The getters take just a column name, so the row must reach them through the base class. That
  // is why RefBase::LoadByLine runs before the first getter.
  void LoadByLine(const CellMap& _value, int _line) override {
    RefBase::LoadByLine(_value, _line);
    Id = GetInt("Id");
    Speed = GetFloat("Speed");
    Flag = GetBool("Flag");
    Note = GetString("Note");
  }
};

// Caches, the listener table, the current language and the pending count are all static. The
// fixture resets them around each test so that the tests can run in any order.
class TablesTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ClearCaches();
  }
  void TearDown() override {
    ClearCaches();
    // Listeners go before the language is put back: SetCurLang sends LangChange, and a listener
    // still registered here may point at a local of a test that has already returned.
    Send::Instance().broadcastTable.clear();
    RefLanguage::SetCurLang(SystemLanguage::English);
    EngineTest::TearDown();
  }
  static void ClearCaches() {
    RefSong::cacheMap.Clear();
    RefUnits::cacheMap.Clear();
    RefLanguage::cacheMap.Clear();
    RefRoom::cacheMap.Clear();
    RefProbe::cacheMap.Clear();
    RefDataMgr::pendings = 0;
  }
  template <class K, class V>
  static void Load(RefCache<K, V>& cache, const std::string& name, const std::string& text) {
    D2TableMgr::LoadByTable(cache, D2TableMgr::LoadTableByText(name, text, 2, 3));
  }
  // Collects keys by iterating the cache, since Find by key says nothing about the order of the
  // records.
  static std::vector<int> SongOrder() {
    std::vector<int> keys;
    for (auto& [key, song] : RefSong::cacheMap) keys.push_back(key);
    return keys;
  }
};

TEST_F(TablesTest, CacheEnumeratesInFirstStoredOrderAndAnswersByKey) {
  LogCapture logs;
  // "03" is a first cell of its own but the same int key as "3": it replaces song 3 in place.
  Load(RefSong::cacheMap, "song",
       "songs\nIndex\tName\tLink\n2\tB\tb.mp3\n1\tA\ta.mp3\n3\tC\tc.mp3\n4\tD\td.mp3\n03\tC2\tc2.mp3\n");
  EXPECT_EQ(SongOrder(), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ((*RefSong::cacheMap.Find(1))->Name, "A");
  EXPECT_EQ((*RefSong::cacheMap.Find(2))->Link, "b.mp3");
  EXPECT_EQ((*RefSong::cacheMap.Find(3))->Name, "C2");
  EXPECT_EQ((*RefSong::cacheMap.Find(3))->line, 7);
  // The count is of records in the cache, not of rows read: five rows give 4.
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "LoadTable:<song> end !!! cnt:4"));
  EXPECT_FALSE(logs.Contains(LogLevel::Error, ""));
  // lineValue is shared by all records and points at a row just during loading. The rows passed to
  // LoadByTable are a temporary, so a pointer kept after the load would dangle.
  EXPECT_EQ(RefBase::lineValue, nullptr);
}

// Repeats are judged twice. The same first cell text ("1" and "1") is refused with an error and
// the first row stays; different texts with the same int key ("3" and "03") pass that check, and
// the later row replaces the earlier one in the cache.
TEST_F(TablesTest, ShortRowsWordKeysAndRepeatedFirstCells) {
  LogCapture logs;
  Load(RefSong::cacheMap, "song",
       "songs\nIndex\tName\tLink\n"
       "1\tA\n"            // line 3: two cells, Link empty, no message
       "7\n"               // line 4: one cell of three: skipped as empty
       "first\tWord\tw\n"  // line 5: a word as the key: key 0, no message
       "1\tAgain\tx\n");   // line 6: repeated first cell: dropped with an error
  ASSERT_EQ(RefSong::cacheMap.size(), 2u);
  EXPECT_EQ(SongOrder(), (std::vector<int>{1, 0}));
  EXPECT_EQ((*RefSong::cacheMap.Find(1))->Name, "A");
  EXPECT_EQ((*RefSong::cacheMap.Find(1))->Link, "");
  EXPECT_EQ((*RefSong::cacheMap.Find(0))->Name, "Word");

  std::vector<engine::LogLine> lines = logs.Lines();
  std::vector<std::string> errors;
  // Everything above or beside Info is collected, so an unexpected warning would break the count
  // of two as well.
  for (auto& l : lines)
    if (l.level != LogLevel::Info) errors.push_back(l.text);
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0], "这是一个空行,表:song , 行:4");
  EXPECT_NE(errors[1].find("table: song, key: 1, line: 6"), std::string::npos) << errors[1];
}

TEST_F(TablesTest, CarriageReturnsReadTheSameButBlankLinesKeepTheirNumber) {
  const std::string lf = "songs\nIndex\tName\tLink\n1\tA\ta.mp3\n\n\n2\tB\tb.mp3\n9\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  LogCapture lfLogs;
  TableRows a = D2TableMgr::LoadTableByText("song", lf, 2, 3);
  LogCapture crlfLogs;
  TableRows b = D2TableMgr::LoadTableByText("song", crlf, 2, 3);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares the whole cell map of the row, column names included. Link is the last column,
    // where a leftover carriage return would end up.
    EXPECT_EQ(a.at(i).second, b.at(i).second);
    EXPECT_EQ(a.at(i).second.at("Link").back(), '3');  // no carriage return left in a cell
  }
  // The blank lines vanish with line feeds only, and count (as "\r") with carriage returns.
  EXPECT_TRUE(lfLogs.Contains("这是一个空行,表:song , 行:5"));
  EXPECT_TRUE(crlfLogs.Contains("这是一个空行,表:song , 行:7"));
}

TEST_F(TablesTest, MissingFieldLineStopsTheTable) {
  LogCapture logs;
  // The field line holds just spaces and a tab, which counts as no fields. Without column names
  // the two good rows below it can't be read either, so none come back.
  TableRows rows = D2TableMgr::LoadTableByText("song", "songs\n  \t \n1\tA\ta\n2\tB\tb\n", 2, 3);
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_EQ(logs.Count("ParseTable fieldCnt null(fieldLine: 2), name: song"), 1);
  // A missing asset is a table with no rows.
  EXPECT_EQ(D2TableMgr::LoadTable(nullptr, 2, 3).size(), 0u);
}

TEST_F(TablesTest, TypedGettersAndTheirMessages) {
  LogCapture logs;
  Load(RefProbe::cacheMap, "probe",
       "probes\nId\tSpeed\tFlag\tNote\n"
       "1\t2.5\tTRUE\t hello \n"
       "2\tfast\tyes\t\n"
       "3\t-1e2\tfalse\tx\n"
       "+4\t\t\t\n");
  // Dereferences the result of Find unchecked, so it may be called just with ids loaded above, 1
  // to 4.
  auto get = [](int id) { return *RefProbe::cacheMap.Find(id); };
  EXPECT_FLOAT_EQ(get(1)->Speed, 2.5f);
  EXPECT_TRUE(get(1)->Flag);
  EXPECT_EQ(get(1)->Note, "hello");
  EXPECT_FLOAT_EQ(get(2)->Speed, 0.0f);  // not a number: 0 without a message
  EXPECT_FALSE(get(2)->Flag);            // "yes": error, false
  EXPECT_FLOAT_EQ(get(3)->Speed, -100.0f);
  // The sign is accepted in an int cell. The row has three tabs and so four cells, which keeps it
  // from being skipped as empty although three of them hold nothing.
  EXPECT_EQ(get(4)->Id, 4);
  EXPECT_FALSE(get(4)->Flag);  // empty: false, no message
  std::vector<std::string> errors;
  for (auto& l : logs.Lines())
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  EXPECT_EQ(errors, (std::vector<std::string>{"表\"RefProbe\"：第4行第Flag列数据填写错误: yes"}));

  // A column missing from the table gives the default and names the record, row and column.
  logs.Clear();
  // The header has no ObjectNumber column, unlike an empty cell under an existing column, which
  // gives its default silently.
  Load(RefRoom::cacheMap, "room", "rooms\nIndex\tName\n1\tKitchen\n");
  EXPECT_EQ((*RefRoom::cacheMap.Find(1))->ObjectNumber, 0);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "表\"RefRoom\"：第3行第ObjectNumber列数据填写错误: "));
}

TEST_F(TablesTest, StringKeyMissingSkipsTheRowWithTheRowMessage) {
  LogCapture logs;
  // The header says Name where the record expects Key. The row is refused with two messages, one
  // for the column and one for the row, and the load still runs to its end line with a count of 0.
  Load(RefLanguage::cacheMap, "language", "texts\nName\tCN\nHello\t你好\n");
  EXPECT_EQ(RefLanguage::cacheMap.size(), 0u);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "key column Key is missing"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "language表第3行解析错误 字段填写错误或是枚举不存在或是存在空行"));
  EXPECT_TRUE(logs.Contains("LoadTable:<language> end !!! cnt:0"));
}

TEST_F(TablesTest, LanguageLookupsInEnglishAndChinese) {
  Load(RefLanguage::cacheMap, "language",
       "texts\nKey\tCN\n"
       "Tap to start\t点击开始\n"
       "Drag to tilt\\nand pass\t拖动\\n通过\n"
       "Untranslated\t\n"
       "Best: {0} of {1}\t最佳：{0}/{1}\n");
  int changes = 0;
  struct Listener {
    int* count;
    void OnLangChange(const ObjArray& objs) {
      EXPECT_TRUE(objs.empty());
      ++*count;
    }
  } listener{&changes};
  // Registered by the address of a local, so it must be unregistered with the same object and
  // method before the function returns.
  Send::RegisterMsg(SendType::LangChange, {&listener, &Listener::OnLangChange});

  EXPECT_EQ(RefLanguage::CurLang(), SystemLanguage::English);
  // The table holds a backslash and an n, two characters, and the lookup key must be spelled the
  // same way. GetValue turns them into a real line break on the way out, in English as in Chinese.
  EXPECT_EQ(RefLanguage::GetValue("Drag to tilt\\nand pass"), "Drag to tilt\nand pass");
  EXPECT_EQ(RefLanguage::GetValue("Not in the table"), "Not in the table");
  EXPECT_EQ(RefLanguage::GetValue(""), "");
  // The template is looked up first and filled afterwards, so a translation may place {0} and {1}
  // as its own grammar needs.
  EXPECT_EQ(RefLanguage::GetValueParam("Best: {0} of {1}", {"3", "5"}), "Best: 3 of 5");

  for (SystemLanguage chinese : {SystemLanguage::ChineseSimplified, SystemLanguage::Chinese}) {
    RefLanguage::SetCurLang(chinese);
    EXPECT_EQ(RefLanguage::GetValue("Tap to start"), "点击开始");
    EXPECT_EQ(RefLanguage::GetValue("Drag to tilt\\nand pass"), "拖动\n通过");
    EXPECT_EQ(RefLanguage::GetValue("Untranslated"), "Untranslated");  // empty CN: the key
    EXPECT_EQ(RefLanguage::GetValueParam("Best: {0} of {1}", {"3", "5"}), "最佳：3/5");
  }
  RefLanguage::SetCurLang(SystemLanguage::English);
  EXPECT_EQ(RefLanguage::GetValue("Tap to start"), "Tap to start");
  // Two Chinese settings in the loop and the return to English make three. Going from
  // ChineseSimplified to Chinese counts too, although both read the CN column.
  EXPECT_EQ(changes, 3);
  Send::UnregisterMsg(SendType::LangChange, {&listener, &Listener::OnLangChange});
}

TEST_F(TablesTest, FormatPlaceholdersKeepsWhatItCannotFill) {
  EXPECT_EQ(FormatPlaceholders("{1}-{0}-{1}", {"a", "b"}), "b-a-b");
  // With one value, {2} is out of range; a name, an empty pair and an unclosed brace are no index
  // at all. Each is copied through unchanged.
  EXPECT_EQ(FormatPlaceholders("{2} {x} {} {0", {"a"}), "{2} {x} {} {0");
}

TEST_F(TablesTest, UnitsLookupAndParseValue) {
  Load(RefUnits::cacheMap, "units", "units\nUnitsID\tPart\n1\tK\n2\tM\n");
  ASSERT_NE(RefUnits::GetRef(2), nullptr);
  EXPECT_EQ(RefUnits::GetRef(2)->Part, "M");
  // Capturing starts after the load, so the checks below see just what the lookups and ParseValue
  // write.
  LogCapture logs;
  EXPECT_EQ(RefUnits::GetRef(9), nullptr);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "error RefUnits key:9"));

  using Mgr = BaseRefDataMgr<RefDataMgr>;
  EXPECT_EQ(Mgr::ParseValue<int>(" 42 "), 42);
  EXPECT_EQ(Mgr::ParseValue<int>(""), 0);
  // Below the range of a 32-bit int, so the value must be parsed at full 64-bit width.
  EXPECT_EQ(Mgr::ParseValue<long long>("-9000000000"), -9000000000LL);
  EXPECT_EQ(Mgr::ParseValue<float>("0"), 0.0f);
  EXPECT_EQ(Mgr::ParseValue<bool>("False"), false);
  EXPECT_EQ(Mgr::ParseValue<std::string>(" a b "), "a b");
  // Has to come before the "4x" call, which logs this very word. Up to here the empty string gave
  // 0 without a message.
  EXPECT_FALSE(logs.Contains("ParseValue"));
  // Trailing characters fail the whole value instead of yielding 4. Failure is an empty optional,
  // which a caller can tell apart from a real 0.
  EXPECT_EQ(Mgr::ParseValue<int>("4x"), std::nullopt);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "ParseValue type:int, value:4x, failed: "));
}

// A float cell is a whole decimal number in range: what strtof alone would also take (blanks, hex,
// a tail, overflow) is refused.
TEST(RefCellParse, FloatsAreWholeDecimalNumbers) {
  const std::vector<std::pair<const char*, float>> good = {{"1.5", 1.5f}, {"-0.25", -0.25f}, {"+2", 2.0f},
                                                           {".5", 0.5f},  {"3e2", 300.0f},   {"7.", 7.0f}};
  for (const auto& [text, want] : good) {
    float v = -1;
    EXPECT_TRUE(ParseRefFloat(text, &v)) << text;
    EXPECT_EQ(v, want) << text;
  }
  for (const char* text : {"", " 1", "1 ", "0x10", "1.5abc", "+-1", "--1", "1e40", "nan", "inf", "-", "e5", ","}) {
    float v = 9;
    EXPECT_FALSE(ParseRefFloat(text, &v)) << text;
    EXPECT_EQ(v, 9) << text;
  }
}

// The tables the game ships, loaded the way start-up loads them.
TEST_F(TablesTest, StartupLoadsTheShippedTablesInOrder) {
  // Must be set before Init starts, because the tables are loaded from under this folder. The path
  // comes from a build macro, so the working directory doesn't matter.
  engine::Application::SetResourcesPath(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources");
  engine::HeadlessHost host;
  LogCapture logs;
  engine::Coroutine init = CoDelegator::Coroutine(RefDataMgr::Instance().Init());
  EXPECT_TRUE(init.IsDone());  // the asset loader answers at once
  EXPECT_EQ(RefDataMgr::pendings, 0);

  std::vector<std::string> lines;
  for (auto& l : logs.Lines()) {
    EXPECT_EQ(l.level, LogLevel::Info) << l.text;
    lines.push_back(l.text);
  }
  // An exact list fixes the load order and rules out extra lines. The counts are taken from the
  // caches, so adding rows to a shipped table doesn't break it.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "RefDataMgr Init Start!!!",
                       "LoadTable:<units> end !!! cnt:" + std::to_string(RefUnits::cacheMap.size()),
                       "LoadTable:<language> end !!! cnt:" + std::to_string(RefLanguage::cacheMap.size()),
                       "LoadTable:<song> end !!! cnt:" + std::to_string(RefSong::cacheMap.size()),
                       "LoadTable:<room> end !!! cnt:" + std::to_string(RefRoom::cacheMap.size()),
                       "RefDataMgr Init End!!!",
                   }));

  // Songs run 1..N without gaps, in table order, each with a name and an .mp3 link.
  ASSERT_GE(RefSong::cacheMap.size(), 8u);
  int expected = 1;
  for (auto& [index, song] : RefSong::cacheMap) {
    EXPECT_EQ(index, expected++);
    EXPECT_EQ(song->Index, index);
    EXPECT_FALSE(song->Name.empty());
    EXPECT_EQ(song->Link, "http://127.0.0.1:8765/" + song->Name + ".mp3");
  }
  EXPECT_EQ((*RefSong::cacheMap.Find(1))->Name, "NeonDrift");
  EXPECT_EQ(RefUnits::GetRef(1)->Part, "K");
  EXPECT_EQ(RefUnits::GetRef(4)->Part, "T");
  EXPECT_GE(RefRoom::cacheMap.size(), 1u);
  // A missing ObjectNumber column would also read as 0, so this catches that as well as a bad
  // value.
  for (auto& [index, room] : RefRoom::cacheMap) EXPECT_GT(room->ObjectNumber, 0) << room->Name;
  // Every text has a Chinese translation (not just the key copied over).
  for (auto& [key, text] : RefLanguage::cacheMap) {
    EXPECT_EQ(text->Key, key);
    // GetValue falls back to the key when CN is empty, so a gap would show up in the game as
    // English text, not as an error.
    EXPECT_FALSE(text->CN.empty()) << key;
    EXPECT_NE(text->CN, key) << key;
  }
  RefLanguage::SetCurLang(SystemLanguage::ChineseSimplified);
  EXPECT_EQ(RefLanguage::GetValue("Settings"), "设置");
  // Every label a window template shows is translated: it carries a LangProxy and its text is a
  // key of the table. Labels a window fills itself start empty, or with a digit or a placeholder ("Song", the language
  // row's "English").
  int labels = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TILTRUN_SOURCE_DIR) + "/assets/Resources/UI")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    nlohmann::json doc = nlohmann::json::parse(in);
    // A std::function because the walk calls itself by name for the children. The path grows by
    // one name per level, such as "/a/b", and is used in the failure messages.
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& node,
                                                                              const std::string& path) {
      const std::string here = path + "/" + node.value("name", std::string());
      // The components can come in any order, so all are scanned before the label is judged.
      bool proxy = false;
      std::string text;
      bool isText = false;
      for (const auto& c : node.value("components", nlohmann::json::array())) {
        if (c.value("type", std::string()) == "LangProxy") proxy = true;
        if (c.value("type", std::string()) == "Text") {
          isText = true;
          text = c.value("text", std::string());
        }
      }
      // The cast keeps std::isdigit defined for UTF-8 bytes, which can be negative as plain char.
      // A leading sign marks values such as "+0 ms".
      const bool filledByCode = text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) || text == "Song" ||
                                text == "English" || text[0] == '+' || text[0] == '-';
      if (isText && !filledByCode) {
        ++labels;
        EXPECT_TRUE(proxy) << entry.path().filename() << here << " \"" << text << "\" has no LangProxy";
        EXPECT_TRUE(RefLanguage::cacheMap.Find(text)) << entry.path().filename() << here << " \"" << text << "\"";
      }
      for (const auto& child : node.value("children", nlohmann::json::array())) walk(child, here);
    };
    walk(doc, "");
  }
  // If no label were found, the checks in the walk would never run and the test would pass without
  // testing anything.
  EXPECT_GT(labels, 20);
}

// No resources path is set here, so all four loads fail. Each logs its error, still reports its
// end with a count of 0, and Init goes on to the next table and finishes.
TEST_F(TablesTest, MissingTablesGiveEmptyCachesAndStartUpGoesOn) {
  engine::HeadlessHost host;
  LogCapture logs;
  engine::Coroutine init = CoDelegator::Coroutine(RefDataMgr::Instance().Init());
  EXPECT_TRUE(init.IsDone());
  for (const char* name : {"units", "language", "song", "room"}) {
    EXPECT_TRUE(logs.Contains(LogLevel::Error, std::string("Failed Load_RefData from refdata/") + name));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, std::string("LoadTable:<") + name + "> end !!! cnt:0"));
  }
  EXPECT_TRUE(logs.Contains("RefDataMgr Init End!!!"));
  EXPECT_EQ(RefSong::cacheMap.size(), 0u);
}

}  // namespace

// What the player reads of a song: its name with spaces between the words (then translated when
// the language table knows the title), the name itself staying the key.
TEST_F(TablesTest, SongTitlesAreSpacedAndTranslated) {
  const struct {
    const char* name;
    const char* title;
  } cases[] = {
      {"NeonDrift", "Neon Drift"},
      {"StarlingFlight", "Starling Flight"},
      {"my_song-2", "My Song 2"},
      {"HTTPServer", "HTTP Server"},
      {"Track12B", "Track 12 B"},
      {"already spaced", "Already Spaced"},
      {"a", "A"},
      {"__", "__"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SpacedTitle(c.name), c.title) << c.name;
  Load(RefLanguage::cacheMap, "language", "x\nKey\tCN\nNeon Drift\t霓虹漂移\n");
  EXPECT_EQ(SongTitle("NeonDrift"), "Neon Drift");
  RefLanguage::SetCurLang(SystemLanguage::ChineseSimplified);
  EXPECT_EQ(SongTitle("NeonDrift"), "霓虹漂移");
  EXPECT_EQ(SongTitle("TidalEcho"), "Tidal Echo");  // no translation: the spaced title
}

// A song's theme comes from the table's optional Theme column when it names a theme, else from
// the name alone, the same for the same name every time.
TEST_F(TablesTest, SongThemeFromTheTableOrDerivedFromTheName) {
  LogCapture log;
  Load(RefSong::cacheMap, "song", "x\nIndex\tName\tLink\tTheme\n1\tA\tl\tsnow\n2\tB\tl\t\n3\tC\tl\tvolcano\n");
  EXPECT_EQ(ThemeOfSong("A"), "snow");
  EXPECT_EQ(ThemeOfSong("B"), DerivedTheme("B"));
  EXPECT_EQ(ThemeOfSong("C"), DerivedTheme("C"));
  EXPECT_TRUE(log.Contains("song C: no theme \"volcano\""));
  EXPECT_EQ(ThemeOfSong("NotInTheTable"), DerivedTheme("NotInTheTable"));
  // Without the column nothing is logged about it.
  RefSong::cacheMap.Clear();
  LogCapture quiet;
  Load(RefSong::cacheMap, "song", "x\nIndex\tName\tLink\n1\tA\tl\n");
  EXPECT_EQ((*RefSong::cacheMap.Find(1))->Theme, "");
  EXPECT_FALSE(quiet.Contains("Theme"));
  // Names spread over every theme.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(DerivedTheme("Song" + std::to_string(i)));
  EXPECT_EQ(seen.size(), SongThemes().size());
}
