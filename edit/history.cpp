#include "edit/history.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "state/state.h"

namespace {

struct DotState {
  Fixedpoint ox, oy, oz;
  int color;
  bool operator==(const DotState&) const = default;
};

struct PolygonState {
  int count;
  int vertex[kMaxVertices];
  int color;
  int highlighted;
  bool operator==(const PolygonState&) const = default;
};

// What a step restores. The other fields of the records are worked out again from these
// by the next frame.
struct ObjectState {
  int current_dot = 0, current_polygon = 0;
  int first_slot_highlighted = 0;  // slot 0 carries the flag even with no polygons
  std::vector<DotState> dots;
  std::vector<PolygonState> polygons;
  bool operator==(const ObjectState&) const = default;
};

std::deque<ObjectState> undo_steps, redo_steps;
ObjectState before;  // the object as the command now running found it
ObjectState after;   // kept between commands so comparing allocates nothing
bool command_running = false;
int command_run_key = 0;
int open_run_key = 0;  // the moving key whose presses the newest step holds

void Capture(ObjectState& state) {
  state.current_dot = CurrentDot;
  state.current_polygon = CurrentPolygon;
  state.first_slot_highlighted = Polygon[0].Highlighted;
  state.dots.resize(std::clamp(NumOfDots, 0, kMaxDots));
  for (size_t i = 0; i < state.dots.size(); i++) {
    const DotTYPE& d = DotObject[i];
    state.dots[i] = {d.ox, d.oy, d.oz, d.color};
  }
  state.polygons.resize(std::clamp(NumOfPolygons, 0, kMaxPolygons));
  for (size_t i = 0; i < state.polygons.size(); i++) {
    const PolygonTYPE& p = Polygon[i];
    PolygonState& s = state.polygons[i];
    s.count = p.NumOfVertices;
    std::copy(p.vertex, p.vertex + kMaxVertices, s.vertex);
    s.color = p.color;
    s.highlighted = p.Highlighted;
  }
}

void Restore(const ObjectState& state) {
  NumOfDots = static_cast<int>(state.dots.size());
  for (size_t i = 0; i < state.dots.size(); i++) {
    DotTYPE& d = DotObject[i];
    const DotState& s = state.dots[i];
    d.ox = s.ox;
    d.oy = s.oy;
    d.oz = s.oz;
    d.color = s.color;
  }
  NumOfPolygons = static_cast<int>(state.polygons.size());
  Polygon[0].Highlighted = state.first_slot_highlighted;
  for (size_t i = 0; i < state.polygons.size(); i++) {
    PolygonTYPE& p = Polygon[i];
    const PolygonState& s = state.polygons[i];
    p.NumOfVertices = s.count;
    std::copy(s.vertex, s.vertex + kMaxVertices, p.vertex);
    p.color = s.color;
    p.Highlighted = s.highlighted;
  }
  CurrentDot = state.current_dot;
  CurrentPolygon = state.current_polygon;
}

// Moves the object of one step from `from` into the arrays, keeping the object it replaces
// on `to` for the way back.
bool StepBetween(std::deque<ObjectState>& from, std::deque<ObjectState>& to) {
  EndMoveRun();
  if (from.empty()) return false;
  to.emplace_back();
  Capture(to.back());
  Restore(from.back());
  from.pop_back();
  return true;
}

size_t StateBytes(const ObjectState& state) {
  return sizeof state + state.dots.capacity() * sizeof(DotState) +
         state.polygons.capacity() * sizeof(PolygonState);
}

}  // namespace

void BeginChange(int run_key) {
  command_run_key = run_key;
  // A further press of the moving key adds to the step its run began.
  command_running = run_key == 0 || run_key != open_run_key;
  if (!command_running) return;
  open_run_key = 0;
  Capture(before);
}

void EndChange() {
  if (!command_running) return;
  command_running = false;
  Capture(after);
  if (after == before) return;
  undo_steps.push_back(std::move(before));
  if (undo_steps.size() > kMaxUndoSteps) undo_steps.pop_front();
  redo_steps.clear();
  open_run_key = command_run_key;
}

void EndMoveRun() { open_run_key = 0; }

bool UndoChange() { return StepBetween(undo_steps, redo_steps); }

bool RedoChange() { return StepBetween(redo_steps, undo_steps); }

void ClearHistory() {
  undo_steps.clear();
  redo_steps.clear();
  command_running = false;
  open_run_key = 0;
}

int UndoSteps() { return static_cast<int>(undo_steps.size()); }

int RedoSteps() { return static_cast<int>(redo_steps.size()); }

size_t HistoryBytes() {
  size_t bytes = StateBytes(before) + StateBytes(after);
  for (const ObjectState& s : undo_steps) bytes += StateBytes(s);
  for (const ObjectState& s : redo_steps) bytes += StateBytes(s);
  return bytes;
}
