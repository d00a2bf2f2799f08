// Recording modules for the controller tests: a hand-built manager whose
// module list holds one recording module per type. Each records the commands
// it receives ("type.command") and, through the map-type module, every view
// change the manager announces ("viewN").
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controller/map_navi_ctrl.h"
#include "controller/module_manager.h"
#include "platform/ov_stdlib.h"
#include "platform/ov_thread.h"

namespace ctest {

struct Call {
  int type;
  uint16_t command;
  std::array<MNCWord, 5> a;
};

struct Recorder;

struct RecModule {
  MNCModule header;
  Recorder* recorder;
};

struct Recorder {
  std::vector<std::string> log;
  std::vector<Call> calls;
  std::map<int, uint8_t> inView;                  // last inView flag per type
  std::map<int, int> answer;                      // command result per type (default 1)
  std::map<std::pair<int, int>, int> answerOf;    // per (type, command), overrides answer
  std::map<std::pair<int, int>, int> writeFirst;  // writes this byte through a1 of (type, command)
  std::vector<std::string> events;                // "kind/pass/type"
  std::map<int, int> eventAnswer;                 // Event result per type (default 0)

  std::string joined() const {
    std::string s;
    for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
    return s;
  }
  const Call* last(int type, int command) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->type == type && it->command == command) return &*it;
    return nullptr;
  }
};

inline int sRecCommand(MNCModule* m, uint16_t command, MNCWord a1, MNCWord a2, MNCWord a3, MNCWord a4, MNCWord a5) {
  Recorder* r = reinterpret_cast<RecModule*>(m)->recorder;
  r->log.push_back(std::to_string(m->type) + "." + std::to_string(command));
  r->calls.push_back(Call{m->type, command, {a1, a2, a3, a4, a5}});
  auto key = std::make_pair(m->type, static_cast<int>(command));
  if (auto w = r->writeFirst.find(key); w != r->writeFirst.end() && a1)
    *reinterpret_cast<uint8_t*>(a1) = static_cast<uint8_t>(w->second);
  if (auto a = r->answerOf.find(key); a != r->answerOf.end()) return a->second;
  auto t = r->answer.find(m->type);
  return t == r->answer.end() ? 1 : t->second;
}

inline int sRecEvent(MNCModule* m, int kind, int pass, _Point*, MNCWord, MNCWord, MNCWord, MNCWord) {
  Recorder* r = reinterpret_cast<RecModule*>(m)->recorder;
  r->events.push_back(std::to_string(kind) + "/" + std::to_string(pass) + "/" + std::to_string(m->type));
  auto t = r->eventAnswer.find(m->type);
  return t == r->eventAnswer.end() ? 0 : t->second;
}

inline int sRecInitView(MNCModule* m, int view, uint8_t inView) {
  Recorder* r = reinterpret_cast<RecModule*>(m)->recorder;
  r->inView[m->type] = inView;
  if (m->type == MNC_MODULE_MAP) r->log.push_back("view" + std::to_string(view));
  return 1;
}

inline int sRecBackGround(MNCModule*, uint8_t) { return 1; }

// Every module type (there is no 13), or the given ones.
inline std::vector<int> allTypes() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}; }

// A manager without map whose module list holds recording modules; the handle owns it.
class RecordingController {
 public:
  explicit RecordingController(const std::vector<int>& types = allTypes()) {
    manager_ = static_cast<MNCManager*>(ov_calloc(1, sizeof(MNCManager)));
    manager_->touchTimer = ov_tmrcreate();
    for (auto it = types.rbegin(); it != types.rend(); ++it) {
      auto* m = new RecModule{};
      m->header.type = *it;
      m->header.Command = sRecCommand;
      m->header.Event = sRecEvent;
      m->header.InitView = sRecInitView;
      m->header.BackGround = sRecBackGround;
      m->header.managerCallback = MNCManager_Callback;
      m->header.manager = manager_;
      m->recorder = &recorder;
      modules_.push_back(m);
      MNCManager_AddModule(manager_, &m->header);
    }
    handle.manager = manager_;
  }
  ~RecordingController() {
    // The recording modules are not the manager's to destroy.
    while (MNCModuleNode* node = manager_->modules) {
      manager_->modules = node->next;
      ov_free(node);
    }
    MNCManager_Destroy(manager_);
    for (RecModule* m : modules_) delete m;
  }
  RecordingController(const RecordingController&) = delete;
  RecordingController& operator=(const RecordingController&) = delete;

  MNCManager* manager() { return manager_; }
  _MapNaviCtrl handle{};
  Recorder recorder;

 private:
  MNCManager* manager_ = nullptr;
  std::vector<RecModule*> modules_;
};

}  // namespace ctest
