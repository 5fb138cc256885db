#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/base/Send.h"
#include "game/base/TypeName.h"

namespace names {
struct Inner {};
template <class T>
struct Box {};
}  // namespace names
class OnlyDeclared;

namespace {

// Objects, windows and tables are named after classes: the bare name, whichever way it is taken.
TEST(TypeNameTest, TheBareClassName) {
  struct Local {};
  EXPECT_EQ(TypeNameOf<names::Inner>(), "Inner");
  EXPECT_EQ(TypeNameOf<names::Box<names::Inner>>(), "Box");
  EXPECT_EQ(TypeNameOf<Local>(), "Local");
  EXPECT_EQ(TypeNameOf<Send>(), "Send");
  EXPECT_EQ(TypeNameOf<OnlyDeclared>(), "OnlyDeclared");  // a window opened by a class it does not include
  EXPECT_EQ(TypeNameOf<names::Inner>(), BareTypeName(typeid(names::Inner)));
  EXPECT_EQ(TypeNameOf<names::Box<int>>(), BareTypeName(typeid(names::Box<int>)));
  EXPECT_EQ(TypeNameOf<Local>(), BareTypeName(typeid(Local)));
}

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  BroadcastCallBack extra;  // what this handler does to the bus while handling
  enum { None, Register, Unregister } action = None;
  SendType kind = SendType::InitScene;
  void Handle(const ObjArray&) {
    log->push_back(name);
    if (action == Register) Send::RegisterMsg(kind, extra);
    if (action == Unregister) Send::UnregisterMsg(kind, extra);
  }
  void Other(const ObjArray&) { log->push_back(name + ".other"); }
};

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override { Send::Instance().broadcastTable.clear(); }
  void TearDown() override { Send::Instance().broadcastTable.clear(); }
  std::vector<std::string> log;
};

TEST_F(BusTest, DuplicateRegistrationOrderAndKinds) {
  Listener a{&log, "A"}, b{&log, "B"};
  Send::RegisterMsg(SendType::InitScene, {&a, &Listener::Handle});
  Send::RegisterMsg(SendType::InitScene, {&a, &Listener::Handle});  // built anew: equal, one entry
  Send::RegisterMsg(SendType::InitScene, {&b, &Listener::Handle});
  Send::RegisterMsg(SendType::InitScene, {&a, &Listener::Other});  // another method: another entry
  Send::RegisterMsg(SendType::Phase1, {&a, &Listener::Handle});    // another kind: another entry
  Send::SendMsg(SendType::InitScene);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A.other"}));
  log.clear();
  Send::SendMsg(SendType::LoadingProgress);  // never registered: dropped
  Send::UnregisterMsg(SendType::Win, {&a, &Listener::Handle});
  EXPECT_TRUE(log.empty());
}

TEST_F(BusTest, ChangesDuringABroadcastTakeEffectFromTheNextOne) {
  Listener b{&log, "B"}, c{&log, "C"};
  Listener a{&log, "A", BroadcastCallBack(&b, &Listener::Handle), Listener::Unregister};
  Listener d{&log, "D", BroadcastCallBack(&c, &Listener::Handle), Listener::Register};
  Send::RegisterMsg(SendType::InitScene, {&a, &Listener::Handle});
  Send::RegisterMsg(SendType::InitScene, {&d, &Listener::Handle});
  Send::RegisterMsg(SendType::InitScene, {&b, &Listener::Handle});
  Send::SendMsg(SendType::InitScene);
  // B was removed by A but was still to come: it runs in this broadcast. C was added: it doesn't.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "D", "B"}));
  log.clear();
  Send::SendMsg(SendType::InitScene);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "D", "C"}));
}

TEST_F(BusTest, RemovalThroughAHandlerBuiltAnewAndNestedSends) {
  Listener a{&log, "A"};
  Send::RegisterMsg(SendType::Phase1, {&a, &Listener::Handle});
  Send::UnregisterMsg(SendType::Phase1, BroadcastCallBack(&a, &Listener::Handle));
  Send::SendMsg(SendType::Phase1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(Send::Instance().broadcastTable.count(SendType::Phase1));  // the list stays, empty

  struct Nester {
    std::vector<std::string>* log;
    void Outer(const ObjArray&) {
      log->push_back("outer in");
      Send::SendMsg(SendType::Phase1);
      log->push_back("outer out");
    }
  } n{&log};
  Send::RegisterMsg(SendType::InitScene, {&n, &Nester::Outer});
  Send::RegisterMsg(SendType::Phase1, {&a, &Listener::Handle});
  Send::SendMsg(SendType::InitScene);
  EXPECT_EQ(log, (std::vector<std::string>{"outer in", "A", "outer out"}));
}

}  // namespace
