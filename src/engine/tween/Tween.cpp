/*
 * Runs tweens: values moved from a start to an end over time, alone or on the timeline of a
 * sequence. A handle holds a slot index and a generation, and one shared Manager resolves it
 * against a pool of slots. Factories fill a slot, setters adjust it, and a frame hook steps the
 * root tweens, which read their start value once and then write at each step. Sequences move their
 * children through the same SetPosition path. A kill makes handles dead at once but leaves the
 * slot's memory until no callback or update can still be using it.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace rk::engine {

// ---- ids and targets -----------------------------------------------------------------------

TweenId::TweenId(double v) {
    // Whole numbers are held as integers, so 5.0 becomes the integer 5 while 5.5 stays a double.
    // Below 9.0e15 a double still represents whole numbers exactly and the cast cannot overflow;
    // NaN and infinity fail the first test and stay doubles.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
        m_value = static_cast<int64_t>(v);
    else
        m_value = v;
}

// The integer form is tested first because std::get<double> throws when the variant holds an
// int64_t. Strings and unset ids give 0.
double TweenId::AsNumber() const {
    if (IsInt()) return static_cast<double>(std::get<int64_t>(m_value));
    if (IsNumber()) return std::get<double>(m_value);
    return 0.0;
}

const std::string& TweenId::AsString() const {
    // Static, so the reference handed out for an id that is not a string stays valid after the
    // call.
    static const std::string kEmpty;
    return IsString() ? std::get<std::string>(m_value) : kEmpty;
}

std::string TweenId::ToString() const {
    // A fractional id prints with six decimals, as std::to_string does: 2.5 becomes "2.500000".
    if (IsInt()) return std::to_string(std::get<int64_t>(m_value));
    if (IsNumber()) return std::to_string(std::get<double>(m_value));
    if (IsString()) return std::get<std::string>(m_value);
    return "(none)";
}

// Engine objects by slot and generation (a reused address is another target); materials by
// address with the top bit set, so the two never meet.
TweenTarget::TweenTarget(const Object* object) : TweenTarget(object ? object->Id() : ObjectId{}) {}

TweenTarget::TweenTarget(ObjectId id) {
    // Index 2 with generation 5 gives 2 * 2^32 + 5. The index has to stay below 2^31 to leave the
    // top bit to materials. An empty id leaves the key at its default.
    if (id) key = (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

TweenTarget::TweenTarget(const Material* material) {
    if (material) key = reinterpret_cast<uintptr_t>(material) | (uint64_t{1} << 63);
}

namespace {

// The largest index, used as "no slot" for both parents and children.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// One microsecond, in seconds: the tolerance for reaching a loop end, a delay's end or a timeline
// item.
constexpr double kTimeEpsilon = 1e-6;

struct Slot;
// Writes the value; false when the target is gone.
using WriteFn = bool (*)(Slot&, const float* v);
// Reads the current value (the start); false when the target is gone.
using ReadFn = bool (*)(Slot&, float* v);

// One entry of a sequence's timeline. The child is kept as index plus generation, so an entry
// whose tween died is skipped even after the slot has been reused.
struct SeqItem {
    // Seconds from the start of the sequence.
    double at = 0.0;
    uint32_t child = kNone;  // slot of a nested tween, or kNone for a callback / interval
    uint32_t childGen = 0;
    std::function<void()> callback;
};

// Rarely read parts of a tween, kept apart so the running step walks small slots.
struct Cold {
    // The end value is then an offset from the start; Startup reads the flag when it derives the
    // change.
    bool relative = false;
    bool autoKill = true;
    bool rotation = false;
    // Kept apart from Slot::snapping, which would also round the jump's progress in v[2] to 0 or
    // 1.
    bool snapJump = false;
    TweenId id;
    TweenTarget target;
    ReadFn read = nullptr;
    // Weak, so a tween does not keep its material alive; once the material is gone the next read
    // or write fails and the tween ends.
    std::weak_ptr<Material> material;
    // The material property id. A jump uses the field for its number of arcs instead.
    int property = 0;
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
    float end[4] = {};
    // A jump keeps its height in base[0].
    float base[4] = {};  // axis-add rotations: the rotation the tween started from

    // sequences
    std::vector<SeqItem> items;
    // Start time of the child adopted last, which is where Join places the next one. Callbacks and
    // intervals do not set it to their own time.
    double lastAppendAt = 0.0;
    double seqPos = -1.0;  // timeline position last rendered (-1: none yet)

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
};

struct Slot {
    // What a running step reads, first (see Manager::StepWithinLoop).
    double position = 0.0;  // after the delay, loops included
    double duration = 0.0;
    double invDuration = 0.0;  // 1 / duration, or 0
    double delayElapsed = 0.0;
    float delay = 0.0f;
    int loops = 1;
    // While the tween runs this is also the index of the current loop, which StepWithinLoop relies
    // on.
    int completedLoops = 0;
    // Starts at 1 and skips 0 when it wraps, because Get treats 0 as "no tween".
    uint32_t gen = 1;
    uint32_t parent = kNone;  // the sequence driving it
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    int dims = 0;
    bool alive = false;
    bool isSequence = false;
    bool playing = true;
    bool started = false;  // start value read, start callback run
    bool complete = false;
    bool unscaled = false;
    bool snapping = false;
    // Mirrors whether onUpdate is set, so a plain running step need not touch the cold part.
    bool hasUpdate = false;
    WriteFn write = nullptr;
    ObjectId object;
    float start[4] = {};
    float change[4] = {};
    std::function<void(float)> setFloat;
    Cold* cold = nullptr;  // its partner in the pool, for the slot's whole life
};

// Slots in fixed chunks: addresses stay put while the pool grows (a callback may make tweens
// while a slot of the caller is in use), and neighbours share cache lines.
class SlotPool {
public:
    // Index 300 is item 44 of chunk 2 (300 = 2 * 128 + 44). There is no bounds check: Manager::Get
    // tests handles against size() first.
    Slot& operator[](size_t i) { return m_chunks[i / kChunk][i % kChunk]; }
    const Slot& operator[](size_t i) const { return m_chunks[i / kChunk][i % kChunk]; }
    size_t size() const { return m_size; }
    // Hot and cold chunks grow together and are linked here once. The vectors may move their
    // pointers, but the arrays they point to stay where they are.
    void emplace_back() {
        if (m_size == m_chunks.size() * kChunk) {
            m_chunks.push_back(std::make_unique<Slot[]>(kChunk));
            m_colds.push_back(std::make_unique<Cold[]>(kChunk));
            for (size_t i = 0; i < kChunk; ++i) m_chunks.back()[i].cold = &m_colds.back()[i];
        }
        ++m_size;
    }
    void clear() {
        m_chunks.clear();
        m_colds.clear();
        m_size = 0;
    }

private:
    static constexpr size_t kChunk = 128;
    std::vector<std::unique_ptr<Slot[]>> m_chunks;
    std::vector<std::unique_ptr<Cold[]>> m_colds;
    size_t m_size = 0;
};

// The generation tells a live entry from one whose slot was released and given to another tween.
struct ActiveEntry {
    uint32_t index;
    uint32_t gen;
};

// Holds the state that handles, factories and the frame step share. A slot goes from the free list
// or the pool's end to alive, then to pendingFree on release, and back to the free list once
// reset.
class Manager {
public:
    SlotPool slots;
    std::vector<uint32_t> freeList;
    std::vector<uint32_t> pendingFree;  // released this frame: callbacks may still be running
    std::vector<ActiveEntry> active;    // tweens not in a sequence, in creation order
    int hookToken = 0;
    int alive = 0;
    // How many user calls are nested right now. Slots are not reset while it is above zero or
    // while updating is set.
    int callDepth = 0;
    bool updating = false;
    bool activeStale = false;  // the active list holds dead or nested entries

    // The gate for handles: a null handle, a dead tween and a reused slot all give nullptr. The
    // pointer must be fetched again after user code has run, since that code may have killed the
    // tween.
    Slot* Get(Tween t) {
        if (t.Generation() == 0 || t.Index() >= slots.size()) return nullptr;
        Slot& s = slots[t.Index()];
        return s.alive && s.gen == t.Generation() ? &s : nullptr;
    }
    Tween HandleOf(uint32_t index) { return Tween(index, slots[index].gen); }

    // Hooks Update into the frame once. Without an engine it does nothing, and the next allocation
    // tries again.
    void EnsureHooked() {
        if (hookToken || !Engine::Exists()) return;
        hookToken = Engine::Current().AddFrameHook(FramePhase::Tweens, [this] { Update(); });
    }

    // Takes the slot freed last, or grows the pool by one. The caller can rely on default field
    // values, because FlushFree resets a slot before it enters the free list.
    uint32_t Allocate() {
        EnsureHooked();
        uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.emplace_back();
        }
        Slot& s = slots[index];
        s.alive = true;
        ++alive;
        return index;
    }

    // New tweens start as roots. If a sequence adopts one later, its entry here goes stale and
    // Update removes it.
    uint32_t NewRoot() {
        uint32_t index = Allocate();
        active.push_back({index, slots[index].gen});
        return index;
    }

    // The slot's handles die at once; its memory (callbacks included) is reset when no callback
    // can be running any more.
    void Release(uint32_t index) {
        Slot& s = slots[index];
        s.alive = false;
        activeStale = true;
        // Handles made before this line no longer match, although the slot's contents are still
        // there.
        ++s.gen;
        if (s.gen == 0) s.gen = 1;
        --alive;
        pendingFree.push_back(index);
        // Outside updates and callbacks the slot is reset right here, so a caller must not read
        // the slot after Release.
        if (!updating && callDepth == 0) FlushFree();
    }

    void FlushFree() {
        for (uint32_t index : pendingFree) {
            Slot& s = slots[index];
            const uint32_t gen = s.gen;
            Cold* cold = s.cold;
            // A fresh Slot would lose the generation, making old handles match again, and the link
            // to the cold partner, so both are carried over.
            s = Slot();
            *cold = Cold();
            s.gen = gen;
            s.cold = cold;
            freeList.push_back(index);
        }
        pendingFree.clear();
    }

    // Slots released meanwhile are reset only once no callback is running.
    void Call(const std::function<void()>& fn, const char* what) {
        // Calling an empty std::function would throw, so an unset callback is simply skipped.
        if (!fn) return;
        // Keeps the running function object alive: if the callback kills its own tween, the reset
        // waits until it has returned.
        ++callDepth;
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("tween ") + what + " callback failed: " + e.what());
        } catch (...) {
            Log::Error(std::string("tween ") + what + " callback failed");
        }
        --callDepth;
        // Only the outermost call resets slots, and not during an update, which flushes at its own
        // end.
        if (callDepth == 0 && !updating && !pendingFree.empty()) FlushFree();
    }

    // A setter or getter, which may run user code: counted as a callback (so a tween it kills
    // keeps its slot until it returns), and a throw is logged and read as success.
    template <class Fn, class V>
    bool Guarded(Fn fn, Slot& s, V v, const char* what) {
        ++callDepth;
        // Starts as true so that a throwing setter does not look like a lost target, which would
        // kill the tween.
        bool ok = true;
        try {
            ok = fn(s, v);
        } catch (const std::exception& e) {
            Log::Error(std::string("tween ") + what + " failed: " + e.what());
        } catch (...) {
            Log::Error(std::string("tween ") + what + " failed");
        }
        --callDepth;
        if (callDepth == 0 && !updating && !pendingFree.empty()) FlushFree();
        return ok;
    }

    // Runs a callback of slot `index`; false when that tween died meanwhile.
    bool Fire(uint32_t index, std::function<void()> Cold::*which, const char* what) {
        Slot& s = slots[index];
        if (!(s.cold->*which)) return s.alive;
        // Alive alone is not enough: the callback may kill this tween and the slot may then belong
        // to a new one, which the generation reveals.
        const uint32_t gen = s.gen;
        Call(s.cold->*which, what);
        return slots[index].alive && slots[index].gen == gen;
    }

    void Kill(uint32_t index, bool complete);
    void KillQuietly(uint32_t index);
    bool Startup(uint32_t index);
    bool Write(uint32_t index, double factor);
    // Moves a tween to `pos` seconds after its delay; false when it died meanwhile.
    bool SetPosition(uint32_t index, double pos);
    // A sequence's timeline from `from` to `to` (seconds, eased); false when it died meanwhile.
    bool RenderTimeline(uint32_t index, double from, double to);
    bool Rewind(uint32_t index);
    void Advance(uint32_t index, double dt);
    bool StepWithinLoop(uint32_t index, Slot& s, double dt);
    void Update();
    void Reset();

    // Excludes the delay: 0.5 seconds with 3 loops gives 1.5. Endless tweens give infinity, so no
    // position can reach their end.
    double FullDuration(const Slot& s) const {
        if (s.loops < 0) return std::numeric_limits<double>::infinity();
        return s.duration * std::max(1, s.loops);
    }
    // Length inside a sequence: endless loops play once there.
    double NestedLength(const Slot& s) const { return s.delay + s.duration * std::max(1, s.loops); }
};

// Built at first use, so tweens can be created whatever the order of static initialisation.
Manager& M() {
    static Manager manager;
    return manager;
}

// Linear keeps double precision, so timeline placements and loop ends stay exact.
double Eased(Ease ease, double t) {
    return ease == Ease::Linear ? t : static_cast<double>(EaseValue(ease, static_cast<float>(t)));
}

double SnapValue(double v) {
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(v);
}

// Computes start + change * factor for each component and passes the result on; 10 towards 30 at
// 0.25 writes 15. The factor may leave 0 to 1 with overshooting eases or incremental loops. False
// means that the target is gone.
bool Manager::Write(uint32_t index, double factor) {
    Slot& s = slots[index];
    // Sequences and tweens made without a usable setter have no writer; they still run their time
    // and callbacks.
    if (!s.write) return true;
    float v[4];
    for (int i = 0; i < s.dims; ++i) {
        double x = s.start[i] + s.change[i] * factor;
        if (s.snapping) x = SnapValue(x);
        v[i] = static_cast<float>(x);
    }
    return Guarded(s.write, s, v, "setter");
}

// Reads the start value and derives the change; false when the target is gone.
bool Manager::Startup(uint32_t index) {
    Slot& s = slots[index];
    // Set before the getter runs, so a getter that moves this same tween does not start it a
    // second time.
    s.started = true;
    // Without a reader the start set by the factory stands, as in Virtual.
    if (s.cold->read && !Guarded(s.cold->read, s, s.start, "getter")) return false;
    // Has to follow the read, which supplies the start and, for axis-add rotations, sets relative.
    // From 10 with an end of 5, the change is -5, or +5 when relative.
    for (int i = 0; i < s.dims; ++i)
        s.change[i] = s.cold->relative ? s.cold->end[i] : s.cold->end[i] - s.start[i];
    if (s.cold->rotation && s.rotateMode == RotateMode::Fast) {
        // Fast: each axis the short way round.
        for (int i = 0; i < 3; ++i) {
            // From 0 to 270 the change becomes -90, and from 350 to 10 it goes from -340 to 20.
            // Exactly 180 keeps its sign. A relative full turn of 360 becomes no turn in this
            // mode.
            float c = std::fmod(s.change[i], 360.0f);
            if (c > 180.0f) c -= 360.0f;
            if (c < -180.0f) c += 360.0f;
            s.change[i] = c;
        }
    }
    return true;
}

// Ends a tween without moving it to its end: children first, then the release, then the kill
// callback. The callback therefore finds the tween's handle already dead.
void Manager::KillQuietly(uint32_t index) {
    Slot& s = slots[index];
    if (!s.alive) return;
    // Sequence children die with their sequence.
    for (SeqItem& item : s.cold->items) {
        if (item.child != kNone && slots[item.child].alive &&
            slots[item.child].gen == item.childGen)
            KillQuietly(item.child);
    }
    // Moved out first: the release may reset the slot at once.
    std::function<void()> onKill = std::move(s.cold->onKill);
    Release(index);
    Call(onKill, "kill");
}

// With complete set, the tween is first moved to its end, with the callbacks that belong to it,
// and then killed.
void Manager::Kill(uint32_t index, bool complete) {
    Slot& s = slots[index];
    if (!s.alive) return;
    if (complete && !s.complete) {
        const uint32_t gen = s.gen;
        // An endless tween ends with the loop it is in: after 2 finished loops it gets a count of
        // 3, which makes its full duration finite.
        if (s.loops < 0) s.loops = s.completedLoops + 1;
        s.delayElapsed = s.delay;
        const bool keep = s.cold->autoKill;
        // Otherwise SetPosition would kill the tween itself on completion.
        s.cold->autoKill = false;  // the kill below does it, once
        if (!SetPosition(index, FullDuration(s))) return;
        // The callbacks run above may have killed the tween and let the slot go to another one,
        // which must not be killed here.
        if (!slots[index].alive || slots[index].gen != gen) return;
        slots[index].cold->autoKill = keep;
    }
    KillQuietly(index);
}

// The full path of every step that starts a tween, ends a loop, completes it or moves a sequence.
// It finds the loop and the place in it, writes the value or renders the timeline, then runs the
// update, step complete and complete callbacks in that order. User code can kill the tween at
// several points, hence the repeated checks.
bool Manager::SetPosition(uint32_t index, double pos) {
    Slot& s = slots[index];
    const uint32_t gen = s.gen;
    auto alive = [&] { return slots[index].alive && slots[index].gen == gen; };
    // The start is read at the first move and not at creation, so a delayed or sequenced tween
    // starts from the value found at that moment. The start callback runs after the read and
    // before the first write.
    if (!s.started) {
        if (!Startup(index)) {
            KillQuietly(index);
            return false;
        }
        if (!Fire(index, &Cold::onStart, "start")) return false;
    }
    Slot& t = slots[index];
    const double full = FullDuration(t);
    if (pos < 0) pos = 0;
    // Positions add up double deltas while durations come in as floats: a step that lands
    // within a microsecond of a loop end counts as reaching it.
    bool done = t.loops >= 0 && pos + kTimeEpsilon >= full;
    // Without a length there is nothing to loop over, so the tween is done in one step even when
    // its loops are endless.
    if (t.duration <= 0.0) done = true;
    // Landing exactly on the full duration avoids small overshoots. Only a tween without length
    // can be both done and endless, and it keeps its position.
    if (done) pos = t.loops < 0 ? t.position : full;
    const double oldPos = t.position;
    t.position = pos;

    int loop;
    double local;  // 0..1 inside the loop
    if (t.duration <= 0.0) {
        loop = std::max(1, t.loops < 0 ? 1 : t.loops) - 1;
        local = 1.0;
    } else if (done) {
        loop = std::max(1, t.loops) - 1;
        local = 1.0;
    } else {
        // With a duration of 2, position 5 is loop 2 at 0.5. The cap keeps the cast within the
        // range of int.
        loop = static_cast<int>(std::min(std::floor((pos + kTimeEpsilon) / t.duration), 2.0e9));
        // The tolerance above can pick the next loop slightly early, which makes the difference a
        // little negative; the clamp brings it back to 0.
        local = std::clamp((pos - loop * t.duration) / t.duration, 0.0, 1.0);
    }
    const int oldCompleted = t.completedLoops;
    // During a run the loop index equals the number of finished loops; when done, the last loop
    // counts too.
    const int nowCompleted = done ? std::max(1, t.loops) : loop;
    t.completedLoops = nowCompleted;
    // Odd loops of a yoyo run back, so one with 2 loops finishes at its start value.
    const bool backwards = t.loopType == LoopType::Yoyo && (loop % 2) == 1;
    const double forward = backwards ? 1.0 - local : local;

    if (t.isSequence) {
        const double d = t.duration;
        // The ease of a sequence bends its whole timeline: q is the eased place in seconds.
        const double q = d * Eased(t.ease, forward);
        // Still -1 when nothing has been rendered since the start or a rewind, so callbacks placed
        // at 0 count as crossed.
        const double prev = t.cold->seqPos;
        const int prevLoop = oldCompleted;
        const bool prevBackwards = t.loopType == LoopType::Yoyo && (prevLoop % 2) == 1;
        if (pos < oldPos) {
            // Moved back in time (Goto / Restart): start the timeline over.
            if (!Rewind(index)) return false;
            if (!RenderTimeline(index, -1.0, q)) return false;
        } else if (loop == prevLoop || done) {
            if (done && loop != prevLoop) {
                // Finish the loop that was running, then the last one.
                if (!RenderTimeline(index, prev, prevBackwards ? 0.0 : d)) return false;
                // A yoyo turns at the end it has just reached and renders on from there. With a
                // length of 1, the last step may go from 0.9 to 1 and then from 1 back to 0.
                if (t.loopType == LoopType::Yoyo) {
                    if (!RenderTimeline(index, prevBackwards ? 0.0 : d, q)) return false;
                } else {
                    // Other loop types begin again from the start values, and rendering from -1
                    // lets callbacks at 0 fire once more.
                    if (!Rewind(index) || !RenderTimeline(index, -1.0, q)) return false;
                }
            } else if (!RenderTimeline(index, prev, q)) {
                return false;
            }
        } else {
            // Crossed one or more loop ends: the end of the running loop, then the new one.
            if (!RenderTimeline(index, prev, prevBackwards ? 0.0 : d)) return false;
            if (t.loopType == LoopType::Yoyo) {
                const double turn = prevBackwards ? 0.0 : d;
                if (!RenderTimeline(index, turn, q)) return false;
            } else {
                if (!Rewind(index) || !RenderTimeline(index, -1.0, q)) return false;
            }
        }
        // Stored after rendering, since Rewind sets it to -1 on the way.
        slots[index].cold->seqPos = q;
    } else {
        const double e = Eased(t.ease, forward);
        // Incremental loops build on each other: loop 2 at an eased 0.5 gives 2.5, so a change of
        // 10 has moved the value by 25.
        const double factor = t.loopType == LoopType::Incremental ? loop + e : e;
        if (!Write(index, factor)) {
            KillQuietly(index);
            return false;
        }
    }
    if (!alive()) return false;
    if (!Fire(index, &Cold::onUpdate, "update")) return false;
    // A step that passes several loop ends fires once for each; a move back in time fires none.
    for (int k = oldCompleted; k < nowCompleted; ++k)
        if (!Fire(index, &Cold::onStepComplete, "step complete")) return false;
    // The flag lets the complete callback fire once, until Restart, Goto or a rewind clears it.
    if (done && !slots[index].complete) {
        slots[index].complete = true;
        if (!Fire(index, &Cold::onComplete, "complete")) return false;
        // A finished child stays alive for its sequence, which may rewind it for another loop.
        if (slots[index].cold->autoKill && slots[index].parent == kNone) {
            KillQuietly(index);
            return false;
        }
    }
    return alive();
}

// Sets every started child back to its start, last first, so values restore in reverse order.
bool Manager::Rewind(uint32_t index) {
    const uint32_t gen = slots[index].gen;
    for (size_t k = slots[index].cold->items.size(); k-- > 0;) {
        SeqItem& item = slots[index].cold->items[k];
        if (item.child == kNone) continue;
        Slot& c = slots[item.child];
        // Children that have not started have written nothing, so there is nothing to restore.
        if (!c.alive || c.gen != item.childGen || !c.started) continue;
        // Lets the child complete again in the next loop. Its started flag stays set, so the start
        // value read the first time is kept and the start callback does not repeat.
        c.complete = false;
        c.delayElapsed = 0.0;
        const uint32_t child = item.child;
        c.completedLoops = 0;
        c.position = 0.0;
        if (c.isSequence) {
            if (!Rewind(child)) return false;
            slots[child].cold->seqPos = -1.0;
        } else if (!Write(child, 0.0)) {
            // A gone target ends the child quietly; the sequence goes on.
            KillQuietly(child);
        }
        if (!slots[index].alive || slots[index].gen != gen) return false;
    }
    slots[index].cold->seqPos = -1.0;
    return true;
}

bool Manager::RenderTimeline(uint32_t index, double from, double to) {
    const uint32_t gen = slots[index].gen;
    auto alive = [&] { return slots[index].alive && slots[index].gen == gen; };
    // Fixed for the whole walk: once a sequence has started, Adopt and InsertCallback refuse new
    // items.
    const size_t n = slots[index].cold->items.size();
    const bool forward = to >= from;
    for (size_t step = 0; step < n; ++step) {
        // Items are visited in the order they were added, not by time, and in reverse when moving
        // back. Where two children write the same value, the one visited last wins.
        const size_t k = forward ? step : n - 1 - step;
        SeqItem& item = slots[index].cold->items[k];
        const double at = item.at;
        if (item.child == kNone) {
            if (!item.callback) continue;
            // Within a microsecond counts as reached (float placements, double time).
            const bool crossed = forward ? (at > from + kTimeEpsilon && at <= to + kTimeEpsilon)
                                         : (at < from - kTimeEpsilon && at >= to - kTimeEpsilon);
            // The old place is excluded and the new one included: moving from 1 to 2 fires a
            // callback at 2 but not the one at 1. The next step from 2 therefore does not repeat
            // it.
            if (!crossed) continue;
            Call(item.callback, "sequence");
            if (!alive()) return false;
            continue;
        }
        Slot& c = slots[item.child];
        if (!c.alive || c.gen != item.childGen) continue;
        // A child that lies ahead is left alone until reached, so it reads its start after earlier
        // children have written their values.
        if (to + kTimeEpsilon < at && !c.started) continue;
        const double len = NestedLength(c);
        // Turns sequence time into child time: a child at 1 with a length of 2 is at 1.5 when the
        // sequence is at 2.5.
        const double local = std::clamp(to - at, 0.0, len);
        const double prevLocal = std::clamp(from - at, 0.0, len);
        // A child that did not move is not written again, for example one that finished earlier.
        // The last part is an exception for the first render after a rewind, which places every
        // child reached so far that is still alive.
        if (c.started && local == prevLocal && !(from < 0 && to >= at)) continue;
        const uint32_t child = item.child;
        const double afterDelay = local - c.delay;
        // Still in its own delay, which is part of its length on the timeline.
        if (afterDelay + kTimeEpsilon < 0 && !c.started) continue;
        // Nested endless loops play once.
        if (c.loops < 0) c.loops = 1;
        // The timeline accounts for the delay, so the child's own counter is marked as used up.
        c.delayElapsed = c.delay;
        // The result is ignored on purpose: a child that lost its target ends alone, and only the
        // sequence's own death stops the walk.
        SetPosition(child, std::max(0.0, afterDelay));
        if (!alive()) return false;
    }
    return true;
}

// The common step of a running tween that stays inside its current loop: no start, no loop
// end, no completion. False (nothing done) when the step needs the full path.
bool Manager::StepWithinLoop(uint32_t index, Slot& s, double dt) {
    // Each of these cases needs work that only SetPosition or Advance does.
    if (!s.started || s.isSequence || s.duration <= 0.0 || s.delayElapsed < s.delay) return false;
    const double pos = s.position + dt;
    const int loop = s.completedLoops;
    const double loopStart = loop * s.duration;
    // The end of the loop belongs to the full path, which runs the step complete and complete
    // callbacks. Nothing has been changed yet at this point.
    if (pos + kTimeEpsilon >= loopStart + s.duration) return false;
    s.position = pos;
    const double local = std::clamp((pos - loopStart) * s.invDuration, 0.0, 1.0);
    const bool backwards = s.loopType == LoopType::Yoyo && (loop & 1);
    // This and the value loop below have to match SetPosition and Write, or values would jump when
    // a tween changes from one path to the other.
    const double e = Eased(s.ease, backwards ? 1.0 - local : local);
    const double factor = s.loopType == LoopType::Incremental ? loop + e : e;
    float v[4];
    for (int i = 0; i < s.dims; ++i) {
        double x = s.start[i] + s.change[i] * factor;
        if (s.snapping) x = SnapValue(x);
        v[i] = static_cast<float>(x);
    }
    const uint32_t gen = s.gen;
    // Only Update steps here, and slots are not reset while it runs: no callback count needed.
    bool ok = true;
    try {
        if (s.write) ok = s.write(s, v);
    } catch (const std::exception& e) {
        Log::Error(std::string("tween setter failed: ") + e.what());
    } catch (...) {
        Log::Error("tween setter failed");
    }
    if (!ok) {
        KillQuietly(index);
        // True although the tween is gone: the step is dealt with, and false would make Update
        // advance a dead slot.
        return true;
    }
    // The setter may have killed the tween, so its update callback runs only if the same tween is
    // still there.
    if (s.hasUpdate && s.alive && s.gen == gen) Fire(index, &Cold::onUpdate, "update");
    return true;
}

void Manager::Advance(uint32_t index, double dt) {
    Slot& s = slots[index];
    if (s.delayElapsed < s.delay) {
        s.delayElapsed += dt;
        if (s.delayElapsed + kTimeEpsilon < s.delay) return;
        // Time beyond the delay is passed on: with 0.09 of a 0.1 delay used, a step of 0.03 moves
        // the tween by 0.02.
        dt = std::max(0.0, s.delayElapsed - s.delay);
        s.delayElapsed = s.delay;
    }
    SetPosition(index, s.position + dt);
}

// The frame hook. It moves the root tweens by one frame; children are moved by their sequence.
void Manager::Update() {
    if (!Engine::Exists()) return;
    Clock& clock = Engine::Current().GetClock();
    const double scaled = clock.DeltaTime();
    const double unscaled = clock.UnscaledDeltaTime();
    // From here on released slots keep their contents, so the references used in the loop stay
    // valid.
    updating = true;
    // Bounded by the size at entry: tweens made by callbacks first move next frame.
    const size_t n = active.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied, because a callback that creates a tween may make the vector reallocate.
        const ActiveEntry e = active[i];
        Slot& s = slots[e.index];
        if (!s.alive || s.gen != e.gen || !s.playing || s.parent != kNone) continue;
        if (s.complete) continue;  // kept alive by SetAutoKill(false)
        const double dt = s.unscaled ? unscaled : scaled;
        if (StepWithinLoop(e.index, s, dt)) continue;
        Advance(e.index, dt);
    }
    // Drop dead entries and those now driven by a sequence, keeping the order (only when some
    // went: the walk touches every slot again).
    if (activeStale) {
        size_t out = 0;
        for (size_t i = 0; i < active.size(); ++i) {
            const ActiveEntry e = active[i];
            const Slot& s = slots[e.index];
            if (s.alive && s.gen == e.gen && s.parent == kNone) active[out++] = e;
        }
        active.resize(out);
        activeStale = false;
    }
    // The loop's slot references are no longer in use, so the released slots can be reset and
    // reused.
    updating = false;
    FlushFree();
}

// Drops the tweens without running their kill callbacks. Generations start at 1 again, so handles
// from before must be discarded: they could match new tweens.
void Manager::Reset() {
    slots.clear();
    freeList.clear();
    pendingFree.clear();
    active.clear();
    alive = 0;
    // Makes the next allocation register a hook again.
    hookToken = 0;
    updating = false;
    activeStale = false;
}

// ---- writers and readers for the shortcuts -------------------------------------------------

template <class T>
T* TargetOf(Slot& s) {
    // Looked up by id at each use instead of keeping a pointer. The cast is unchecked, so T has to
    // be the type the factory was given.
    return static_cast<T*>(ObjectTable::Resolve(s.object));
}

// Installed only together with a stored getter and setter. With no engine object behind them,
// these functions have no target to lose and report success.
bool ReadCustom(Slot& s, float* v) {
    s.cold->get(v);
    return true;
}
bool WriteCustom(Slot& s, const float* v) {
    s.cold->set(v);
    return true;
}
// Floats call the setter straight, without the packing wrapper.
bool WriteFloat(Slot& s, const float* v) {
    s.setFloat(v[0]);
    return true;
}

// Axis -1 reads the three components; 0, 1 or 2 reads a single one into v[0]. The position and
// scale shortcuts share this template through member function pointers.
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3), int Axis>
bool ReadVec3(Slot& s, float* v) {
    Transform* t = TargetOf<Transform>(s);
    if (!t) return false;
    const Vector3 p = (t->*Get)();
    if constexpr (Axis < 0) {
        v[0] = p.x, v[1] = p.y, v[2] = p.z;
    } else {
        v[0] = Axis == 0 ? p.x : (Axis == 1 ? p.y : p.z);
    }
    return true;
}

template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3), int Axis>
bool WriteVec3(Slot& s, const float* v) {
    Transform* t = TargetOf<Transform>(s);
    if (!t) return false;
    if constexpr (Axis < 0) {
        (t->*Set)(Vector3(v[0], v[1], v[2]));
    } else {
        // The vector is read afresh and one component replaced, so separate tweens on x and y of
        // one transform do not undo each other.
        Vector3 p = (t->*Get)();
        (Axis == 0 ? p.x : (Axis == 1 ? p.y : p.z)) = v[0];
        (t->*Set)(p);
    }
    return true;
}

// Rotations: Fast and FastBeyond360 interpolate Euler angles from the current ones; the axis-add
// modes turn the start rotation by the interpolated angles.
template <bool Local>
bool ReadRotation(Slot& s, float* v) {
    Transform* t = TargetOf<Transform>(s);
    if (!t) return false;
    const Quaternion q = Local ? t->LocalRotation() : t->Rotation();
    // Axis-add modes keep the start as a quaternion and interpolate angles from 0. The written
    // rotation is built from that base at each step, so rounding errors do not pile up.
    if (s.rotateMode == RotateMode::WorldAxisAdd || s.rotateMode == RotateMode::LocalAxisAdd) {
        s.cold->base[0] = q.x, s.cold->base[1] = q.y, s.cold->base[2] = q.z, s.cold->base[3] = q.w;
        v[0] = v[1] = v[2] = 0.0f;
        s.cold->relative = true;
    } else {
        const Vector3 e = q.EulerAngles();
        v[0] = e.x, v[1] = e.y, v[2] = e.z;
    }
    return true;
}

template <bool Local>
bool WriteRotation(Slot& s, const float* v) {
    Transform* t = TargetOf<Transform>(s);
    if (!t) return false;
    const Quaternion turn = Quaternion::Euler(v[0], v[1], v[2]);
    Quaternion q;
    if (s.rotateMode == RotateMode::WorldAxisAdd || s.rotateMode == RotateMode::LocalAxisAdd) {
        const Quaternion base(s.cold->base[0], s.cold->base[1], s.cold->base[2], s.cold->base[3]);
        if (s.rotateMode == RotateMode::LocalAxisAdd) {
            // Multiplying on the right turns about the object's own axes.
            q = base * turn;
        } else {
            // World axes: for a local rotation the parent's frame stands in for the world.
            const Quaternion parent =
                Local && t->Parent() ? t->Parent()->Rotation() : Quaternion::Identity();
            if (Local) {
                // Brings the world turn into the parent's frame. Multiplied by the parent this
                // gives turn * (parent * base), the start's world rotation turned about world
                // axes.
                q = Quaternion::Inverse(parent) * turn * parent * base;
            } else {
                q = turn * base;
            }
        }
    } else {
        q = turn;
    }
    if (Local)
        t->SetLocalRotation(q);
    else
        t->SetRotation(q);
    return true;
}

// The two-component counterpart of ReadVec3, for rect transforms: Axis -1 reads both values, 0 or
// 1 a single one.
template <Vector2 (RectTransform::*Get)() const, void (RectTransform::*Set)(Vector2), int Axis>
bool ReadVec2(Slot& s, float* v) {
    auto* t = TargetOf<RectTransform>(s);
    if (!t) return false;
    const Vector2 p = (t->*Get)();
    if constexpr (Axis < 0) {
        v[0] = p.x, v[1] = p.y;
    } else {
        v[0] = p[Axis];
    }
    return true;
}

template <Vector2 (RectTransform::*Get)() const, void (RectTransform::*Set)(Vector2), int Axis>
bool WriteVec2(Slot& s, const float* v) {
    auto* t = TargetOf<RectTransform>(s);
    if (!t) return false;
    if constexpr (Axis < 0) {
        (t->*Set)(Vector2(v[0], v[1]));
    } else {
        // As in WriteVec3, the other component keeps its present value.
        Vector2 p = (t->*Get)();
        p[Axis] = v[0];
        (t->*Set)(p);
    }
    return true;
}

bool ReadGraphicColor(Slot& s, float* v) {
    auto* g = TargetOf<Graphic>(s);
    if (!g) return false;
    const Color c = g->color();
    v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
    return true;
}
bool WriteGraphicColor(Slot& s, const float* v) {
    auto* g = TargetOf<Graphic>(s);
    if (!g) return false;
    g->SetColor(Color(v[0], v[1], v[2], v[3]));
    return true;
}
bool ReadGraphicAlpha(Slot& s, float* v) {
    auto* g = TargetOf<Graphic>(s);
    if (!g) return false;
    v[0] = g->color().a;
    return true;
}
bool WriteGraphicAlpha(Slot& s, const float* v) {
    auto* g = TargetOf<Graphic>(s);
    if (!g) return false;
    // Red, green and blue come from the present colour, so a fade leaves them as other code set
    // them.
    Color c = g->color();
    c.a = v[0];
    g->SetColor(c);
    return true;
}
bool ReadGroupAlpha(Slot& s, float* v) {
    auto* g = TargetOf<CanvasGroup>(s);
    if (!g) return false;
    v[0] = g->alpha();
    return true;
}
bool WriteGroupAlpha(Slot& s, const float* v) {
    auto* g = TargetOf<CanvasGroup>(s);
    if (!g) return false;
    g->SetAlpha(v[0]);
    return true;
}
bool ReadMaterialColor(Slot& s, float* v) {
    // The lock also keeps the material alive for the length of this call. An expired one returns
    // false, which ends the tween.
    auto m = s.cold->material.lock();
    if (!m) return false;
    const Color c = m->GetColor(s.cold->property);
    v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
    return true;
}
bool WriteMaterialColor(Slot& s, const float* v) {
    auto m = s.cold->material.lock();
    if (!m) return false;
    m->SetColor(s.cold->property, Color(v[0], v[1], v[2], v[3]));
    return true;
}
bool ReadMaterialAlpha(Slot& s, float* v) {
    auto m = s.cold->material.lock();
    if (!m) return false;
    v[0] = m->GetColor(s.cold->property).a;
    return true;
}
bool WriteMaterialAlpha(Slot& s, const float* v) {
    auto m = s.cold->material.lock();
    if (!m) return false;
    // Re-reads the colour so that only its alpha changes.
    Color c = m->GetColor(s.cold->property);
    c.a = v[0];
    m->SetColor(s.cold->property, c);
    return true;
}
bool ReadMaterialFloat(Slot& s, float* v) {
    auto m = s.cold->material.lock();
    if (!m) return false;
    v[0] = m->GetFloat(s.cold->property);
    return true;
}
bool WriteMaterialFloat(Slot& s, const float* v) {
    auto m = s.cold->material.lock();
    if (!m) return false;
    m->SetFloat(s.cold->property, v[0]);
    return true;
}

// A new running tween of `dims` values towards `end`.
Tween Make(int dims, const float* end, float duration, WriteFn write, ReadFn read) {
    Manager& m = M();
    const uint32_t index = m.NewRoot();
    Slot& s = m.slots[index];
    s.dims = dims;
    for (int i = 0; i < dims; ++i) s.cold->end[i] = end[i];
    // Zero, negative, NaN and infinite durations become 0, and such a tween finishes in its first
    // step.
    s.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0;
    s.invDuration = s.duration > 0.0 ? 1.0 / s.duration : 0.0;
    s.write = write;
    s.cold->read = read;
    return m.HandleOf(index);
}

Tween MakeOn(const Object* target, int dims, const float* end, float duration, WriteFn write,
             ReadFn read) {
    Tween t = Make(dims, end, duration, write, read);
    Slot& s = M().slots[t.Index()];
    // The id is what gets written to, while the target below is only the key for calls such as
    // Kill and Pause.
    s.object = target ? target->Id() : ObjectId{};
    s.cold->target = TweenTarget(target);
    return t;
}

Tween MakeOnMaterial(const std::shared_ptr<Material>& mat, std::string_view property, int dims,
                     const float* end, float duration, WriteFn write, ReadFn read) {
    Tween t = Make(dims, end, duration, write, read);
    Slot& s = M().slots[t.Index()];
    // A null material is accepted: the first lock finds nothing and the tween ends in its first
    // step.
    s.cold->material = mat;
    s.cold->property = Material::PropertyToID(property);
    s.cold->target = TweenTarget(mat.get());
    return t;
}

// Runs act on the root tweens that match and counts those for which it returns true. Children are
// left out because their sequence controls them.
template <class F>
int ForMatching(F matches, bool (*act)(uint32_t)) {
    Manager& m = M();
    int count = 0;
    // Snapshot of the handles: acting may run callbacks that change the list.
    const size_t n = m.active.size();
    // The first limit leaves out tweens that callbacks add; the second covers a list that a
    // callback has emptied.
    for (size_t i = 0; i < n && i < m.active.size(); ++i) {
        const ActiveEntry e = m.active[i];
        Slot& s = m.slots[e.index];
        if (!s.alive || s.gen != e.gen || s.parent != kNone) continue;
        if (!matches(s)) continue;
        if (act(e.index)) ++count;
    }
    return count;
}

bool ActKill(uint32_t i) {
    M().Kill(i, false);
    return true;
}
bool ActKillComplete(uint32_t i) {
    M().Kill(i, true);
    return true;
}
bool ActPause(uint32_t i) {
    Slot& s = M().slots[i];
    // A tween that is already paused is not counted, so the bulk calls return how many were
    // changed.
    if (!s.playing) return false;
    s.playing = false;
    return true;
}
bool ActPlay(uint32_t i) {
    Slot& s = M().slots[i];
    if (s.playing) return false;
    s.playing = true;
    return true;
}
bool ActComplete(uint32_t i) {
    Tween(i, M().slots[i].gen).Complete();
    return true;
}

}  // namespace

// ---- Tween handle ----------------------------------------------------------------------------

#define RK_TWEEN_SLOT_OR(ret) \
    Slot* s = M().Get(*this); \
    if (!s) return ret

// As with the other setters, a dead handle is ignored and returned, so a chain of calls can go on.
// The new ease applies from the next step.
Tween& Tween::SetEase(Ease ease) {
    RK_TWEEN_SLOT_OR(*this);
    s->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    RK_TWEEN_SLOT_OR(*this);
    // Fixed once the tween has started. Set it before adding the tween to a sequence, since Adopt
    // measures the child's length once.
    if (!s->started) s->delay = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    return *this;
}
Tween& Tween::SetLoops(int count, LoopType type) {
    RK_TWEEN_SLOT_OR(*this);
    // Any negative count means endless and 0 is read as 1. For a child, set this before it is
    // added, as with the delay.
    s->loops = count < 0 ? -1 : std::max(1, count);
    s->loopType = type;
    return *this;
}
Tween& Tween::SetId(TweenId id) {
    RK_TWEEN_SLOT_OR(*this);
    s->cold->id = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(TweenTarget target) {
    RK_TWEEN_SLOT_OR(*this);
    // Changes only the key used to find the tween; the object being written to stays the same.
    s->cold->target = target;
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    RK_TWEEN_SLOT_OR(*this);
    // Update reads the flag on root tweens only, so children run on the clock of their sequence.
    s->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetSnapping(bool snapping) {
    RK_TWEEN_SLOT_OR(*this);
    s->snapping = snapping;
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    RK_TWEEN_SLOT_OR(*this);
    // The change is derived at the start, so a later switch would have no effect and is ignored.
    if (!s->started) s->cold->relative = relative;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    RK_TWEEN_SLOT_OR(*this);
    // When false, a completed tween stays in the pool, ready for Restart or Goto, until something
    // kills it.
    s->cold->autoKill = autoKill;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
    RK_TWEEN_SLOT_OR(*this);
    // Fires at the first move, after the delay. A restart does not bring it back, as the tween
    // stays started.
    s->cold->onStart = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    RK_TWEEN_SLOT_OR(*this);
    s->cold->onUpdate = std::move(fn);
    // Has to follow each change of onUpdate, because StepWithinLoop looks only at this flag.
    s->hasUpdate = static_cast<bool>(s->cold->onUpdate);
    return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
    RK_TWEEN_SLOT_OR(*this);
    s->cold->onStepComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    RK_TWEEN_SLOT_OR(*this);
    s->cold->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
    RK_TWEEN_SLOT_OR(*this);
    // Runs for each way a tween ends through a kill, including the automatic one after completion.
    s->cold->onKill = std::move(fn);
    return *this;
}

void Tween::Pause() {
    RK_TWEEN_SLOT_OR();
    // Without effect on a child, whose sequence moves it whatever this flag says.
    s->playing = false;
}
void Tween::Play() {
    RK_TWEEN_SLOT_OR();
    s->playing = true;
}
void Tween::TogglePause() {
    RK_TWEEN_SLOT_OR();
    s->playing = !s->playing;
}
void Tween::Kill(bool complete) {
    RK_TWEEN_SLOT_OR();
    if (s->parent != kNone) return;  // its sequence owns it
    M().Kill(m_index, complete);
}
void Tween::Complete() {
    RK_TWEEN_SLOT_OR();
    // A completed tween is left alone, so its complete callback does not run twice.
    if (s->parent != kNone || s->complete) return;
    Manager& m = M();
    if (s->loops < 0) {
        // An endless tween completes at the end of the loop it is in.
        s->loops = s->completedLoops + 1;
    }
    // A tween still waiting skips the rest of its delay.
    s->delayElapsed = s->delay;
    m.SetPosition(m_index, m.FullDuration(*s));
}
// Goes back to the start value read the first time and runs the delay again. A tween that has not
// started only has its delay reset and is set playing.
void Tween::Restart() {
    RK_TWEEN_SLOT_OR();
    if (s->parent != kNone) return;
    Manager& m = M();
    if (s->started) {
        s->complete = false;
        if (!m.SetPosition(m_index, 0.0)) return;
        // Moving to 0 ran callbacks, so the slot is looked up again before it is used.
        s = m.Get(*this);
        if (!s) return;
        // A tween without length has just completed again at position 0, so the flag is cleared
        // once more.
        s->complete = false;
        s->completedLoops = 0;
    }
    s->delayElapsed = 0.0;
    s->playing = true;
}
// The time counts from the end of the delay and includes loops: with a duration of 2, second 5 is
// the middle of the third loop.
void Tween::Goto(float seconds, bool andPlay) {
    RK_TWEEN_SLOT_OR();
    if (s->parent != kNone) return;
    Manager& m = M();
    s->delayElapsed = s->delay;
    s->complete = false;
    const double full = m.FullDuration(*s);
    // With this argument order std::max also turns NaN into 0.
    double to = std::max(0.0, static_cast<double>(seconds));
    if (to > full) to = full;
    if (!m.SetPosition(m_index, to)) return;
    // Reaching the end may have killed the tween, so the flag is set only if the handle still
    // resolves.
    if (Slot* again = m.Get(*this)) again->playing = andPlay;
}

bool Tween::IsActive() const {
    return M().Get(*this) != nullptr;
}
bool Tween::IsPlaying() const {
    Slot* s = M().Get(*this);
    // Also true while the delay runs. For a child it says nothing about whether the sequence is
    // paused.
    return s && s->playing && !s->complete;
}
bool Tween::IsComplete() const {
    Slot* s = M().Get(*this);
    // False for a tween that was killed on completion, since its handle is dead by then.
    return s && s->complete;
}
bool Tween::IsNested() const {
    Slot* s = M().Get(*this);
    return s && s->parent != kNone;
}
float Tween::Duration(bool includeLoops) const {
    Slot* s = M().Get(*this);
    if (!s) return 0.0f;
    if (!includeLoops) return static_cast<float>(s->duration);
    // Endless tweens report -1 here; the delay is not part of either result.
    return s->loops < 0 ? -1.0f : static_cast<float>(M().FullDuration(*s));
}
float Tween::Delay() const {
    Slot* s = M().Get(*this);
    return s ? s->delay : 0.0f;
}
float Tween::Elapsed(bool includeLoops) const {
    Slot* s = M().Get(*this);
    if (!s) return 0.0f;
    if (includeLoops || s->duration <= 0.0) return static_cast<float>(s->position);
    // Needed because the remainder is 0 at the end: 3 loops of 2 seconds finish at 6, and fmod(6,
    // 2) is 0.
    if (s->complete) return static_cast<float>(s->duration);
    return static_cast<float>(std::fmod(s->position, s->duration));
}
int Tween::CompletedLoops() const {
    Slot* s = M().Get(*this);
    return s ? s->completedLoops : 0;
}
int Tween::Loops() const {
    Slot* s = M().Get(*this);
    return s ? s->loops : 0;
}
TweenId Tween::Id() const {
    Slot* s = M().Get(*this);
    return s ? s->cold->id : TweenId();
}
TweenTarget Tween::Target() const {
    Slot* s = M().Get(*this);
    return s ? s->cold->target : TweenTarget();
}

// ---- Sequence --------------------------------------------------------------------------------

namespace {

// Takes t over as a child of sequence `seq`; false (nothing done) when t cannot be nested.
bool Adopt(Slot& seq, uint32_t seqIndex, Tween t, double at) {
    Manager& m = M();
    Slot* c = m.Get(t);
    // Refused: a dead tween, one that already has a sequence, the sequence itself, and any tween
    // once the sequence has started.
    if (!c || c->parent != kNone || t.Index() == seqIndex || seq.started) return false;
    if (c->started) {
        Log::Warning("Sequence: a tween that already started cannot be added");
        return false;
    }
    // From now on Update skips the tween, and the calls that end or move it on its own do nothing.
    c->parent = seqIndex;
    m.activeStale = true;
    // A paused tween loses its pause when it is added.
    c->playing = true;
    if (c->loops < 0) c->loops = 1;
    seq.cold->items.push_back({at, t.Index(), t.Generation(), {}});
    seq.cold->lastAppendAt = at;
    // The sequence grows only if the child reaches past its end: length 1 with a child of 2
    // seconds at 0.5 gives 2.5. invDuration stays 0, as StepWithinLoop does not handle sequences.
    seq.duration = std::max(seq.duration, at + m.NestedLength(*c));
    return true;
}

// Moves callbacks as well as children, and the place for Join with them, so the relative timing
// stays as it was.
void ShiftAll(Slot& seq, double by) {
    for (SeqItem& item : seq.cold->items) item.at += by;
    seq.duration += by;
    seq.cold->lastAppendAt += by;
}

}  // namespace

// Leaves the calling method, returning the handle unchanged, when it is dead or belongs to a plain
// tween.
#define RK_SEQ_SLOT_OR_SELF   \
    Slot* s = M().Get(*this); \
    if (!s || !s->isSequence) return *this

Sequence& Sequence::Append(Tween t) {
    RK_SEQ_SLOT_OR_SELF;
    // The present length is the end of the timeline, trailing intervals included.
    Adopt(*s, m_index, t, s->duration);
    return *this;
}
Sequence& Sequence::Join(Tween t) {
    RK_SEQ_SLOT_OR_SELF;
    // Starts together with the child added last: after appending A (1 second) and B, a joined C
    // starts at 1 along with B.
    Adopt(*s, m_index, t, s->cold->lastAppendAt);
    return *this;
}
Sequence& Sequence::Insert(float seconds, Tween t) {
    RK_SEQ_SLOT_OR_SELF;
    const double at = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    Adopt(*s, m_index, t, at);
    return *this;
}
Sequence& Sequence::Prepend(Tween t) {
    RK_SEQ_SLOT_OR_SELF;
    Slot* c = M().Get(t);
    // Repeats the tests of Adopt, because the items are shifted first and a refusal after that
    // would leave a gap at the front.
    if (!c || c->parent != kNone || c->started || s->started || t.Index() == m_index) return *this;
    const double len = M().NestedLength(*c);
    ShiftAll(*s, len);
    // Adopt also moves the place for Join to 0, so a following Join runs along with the prepended
    // tween.
    Adopt(*s, m_index, t, 0.0);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // The time passes through float here; the tolerance in RenderTimeline absorbs small rounding
    // differences. A dead handle passes 0, and InsertCallback then ignores the call.
    return InsertCallback(static_cast<float>(M().Get(*this) ? M().Get(*this)->duration : 0.0),
                          std::move(fn));
}
Sequence& Sequence::InsertCallback(float seconds, std::function<void()> fn) {
    RK_SEQ_SLOT_OR_SELF;
    if (s->started) return *this;
    const double at = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    s->cold->items.push_back({at, kNone, 0, std::move(fn)});
    // Extends the timeline to a callback beyond its end, which would otherwise not be reached.
    s->duration = std::max(s->duration, at);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    RK_SEQ_SLOT_OR_SELF;
    if (s->started) return *this;
    // An interval is no item of its own: the timeline just gets longer, and the next Append starts
    // later.
    if (std::isfinite(seconds) && seconds > 0.0f) s->duration += seconds;
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    RK_SEQ_SLOT_OR_SELF;
    if (s->started) return *this;
    if (std::isfinite(seconds) && seconds > 0.0f) ShiftAll(*s, seconds);
    return *this;
}

// ---- the facility ----------------------------------------------------------------------------

namespace Tweens {

namespace {

void Pack(Vector2 x, float* v) {
    v[0] = x.x, v[1] = x.y;
}
void Pack(Vector3 x, float* v) {
    v[0] = x.x, v[1] = x.y, v[2] = x.z;
}
void Pack(Color x, float* v) {
    v[0] = x.r, v[1] = x.g, v[2] = x.b, v[3] = x.a;
}
void Unpack(const float* v, Vector2& x) {
    x = Vector2(v[0], v[1]);
}
void Unpack(const float* v, Vector3& x) {
    x = Vector3(v[0], v[1], v[2]);
}
void Unpack(const float* v, Color& x) {
    x = Color(v[0], v[1], v[2], v[3]);
}

// Adapts typed getters and setters to the float array that tweens work on. N has to be the number
// of floats that Pack writes for V.
template <class V, int N>
Tween ToCustom(std::function<V()> getter, std::function<void(V)> setter, V endValue,
               float duration) {
    float end[4];
    Pack(endValue, end);
    // If either function is missing, neither is used: the tween only runs its time and its
    // callbacks.
    Tween t = Make(N, end, duration, getter && setter ? &WriteCustom : nullptr,
                   getter && setter ? &ReadCustom : nullptr);
    Slot& s = M().slots[t.Index()];
    if (getter && setter) {
        s.cold->get = [g = std::move(getter)](float* v) { Pack(g(), v); };
        s.cold->set = [st = std::move(setter)](const float* v) {
            V x;
            Unpack(v, x);
            st(x);
        };
    }
    return t;
}

}  // namespace

Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
         float duration) {
    // Worked out before the moves below, which leave the parameters in an unspecified state.
    const bool both = getter && setter;
    Tween t =
        Make(1, &endValue, duration, both ? &WriteFloat : nullptr, both ? &ReadCustom : nullptr);
    Slot& s = M().slots[t.Index()];
    if (both) {
        s.cold->get = [g = std::move(getter)](float* v) { v[0] = g(); };
        s.setFloat = std::move(setter);
    }
    return t;
}
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
         float duration) {
    return ToCustom<Vector2, 2>(std::move(getter), std::move(setter), endValue, duration);
}
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
         float duration) {
    return ToCustom<Vector3, 3>(std::move(getter), std::move(setter), endValue, duration);
}
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue,
         float duration) {
    return ToCustom<Color, 4>(std::move(getter), std::move(setter), endValue, duration);
}

Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    // There is no reader, so the start stored below survives Startup, which takes the change from
    // it.
    Tween t = Make(1, &to, duration, onValue ? &WriteFloat : nullptr, nullptr);
    Slot& s = M().slots[t.Index()];
    s.start[0] = from;
    s.setFloat = std::move(onValue);
    return t;
}

Sequence NewSequence() {
    Manager& m = M();
    const uint32_t index = m.NewRoot();
    Slot& s = m.slots[index];
    s.isSequence = true;
    // Linear instead of the default, so that one second of the sequence is one second for its
    // children.
    s.ease = Ease::Linear;
    return Sequence(m.HandleOf(index));
}

namespace {
using T3 = Transform;
constexpr auto kPos = &T3::Position;
constexpr auto kSetPos = &T3::SetPosition;
constexpr auto kLocal = &T3::LocalPosition;
constexpr auto kSetLocal = &T3::SetLocalPosition;
constexpr auto kScale = &T3::LocalScale;
constexpr auto kSetScale = &T3::SetLocalScale;

// Ties a getter and setter pair to a tween. Axis -1 moves three values and any other axis one,
// matching what ReadVec3 and WriteVec3 expect.
template <Vector3 (Transform::*G)() const, void (Transform::*S)(Vector3), int Axis>
Tween Vec3Tween(Transform* t, const float* end, float duration, bool snapping) {
    Tween tw =
        MakeOn(t, Axis < 0 ? 3 : 1, end, duration, &WriteVec3<G, S, Axis>, &ReadVec3<G, S, Axis>);
    tw.SetSnapping(snapping);
    return tw;
}

}  // namespace

Tween DOMove(Transform* t, Vector3 v, float d, bool snap) {
    // The address of x stands for an array of three floats, which needs x, y and z to lie next to
    // each other in Vector3.
    return Vec3Tween<kPos, kSetPos, -1>(t, &v.x, d, snap);
}
Tween DOMoveX(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kPos, kSetPos, 0>(t, &v, d, snap);
}
Tween DOMoveY(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kPos, kSetPos, 1>(t, &v, d, snap);
}
Tween DOMoveZ(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kPos, kSetPos, 2>(t, &v, d, snap);
}
Tween DOLocalMove(Transform* t, Vector3 v, float d, bool snap) {
    return Vec3Tween<kLocal, kSetLocal, -1>(t, &v.x, d, snap);
}
Tween DOLocalMoveX(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kLocal, kSetLocal, 0>(t, &v, d, snap);
}
Tween DOLocalMoveY(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kLocal, kSetLocal, 1>(t, &v, d, snap);
}
Tween DOLocalMoveZ(Transform* t, float v, float d, bool snap) {
    return Vec3Tween<kLocal, kSetLocal, 2>(t, &v, d, snap);
}
Tween DOScale(Transform* t, Vector3 v, float d) {
    return Vec3Tween<kScale, kSetScale, -1>(t, &v.x, d, false);
}
Tween DOScale(Transform* t, float v, float d) {
    // Uniform scale, still three components, so axes that start unequal end equal.
    return DOScale(t, Vector3(v, v, v), d);
}
Tween DOScaleX(Transform* t, float v, float d) {
    return Vec3Tween<kScale, kSetScale, 0>(t, &v, d, false);
}
Tween DOScaleY(Transform* t, float v, float d) {
    return Vec3Tween<kScale, kSetScale, 1>(t, &v, d, false);
}
Tween DOScaleZ(Transform* t, float v, float d) {
    return Vec3Tween<kScale, kSetScale, 2>(t, &v, d, false);
}

namespace {
template <bool Local>
Tween RotateTween(Transform* t, Vector3 v, float d, RotateMode mode) {
    Tween tw = MakeOn(t, 3, &v.x, d, &WriteRotation<Local>, &ReadRotation<Local>);
    Slot& s = M().slots[tw.Index()];
    // Set after creation, which is early enough: the mode is first read when the tween starts.
    s.rotateMode = mode;
    // Allows Startup to take the short way round; it does so in Fast mode only.
    s.cold->rotation = true;
    return tw;
}
}  // namespace

Tween DORotate(Transform* t, Vector3 v, float d, RotateMode mode) {
    // For Fast and FastBeyond360 the angles are the goal, unless the tween is relative; for the
    // axis-add modes they are the amount to turn. FastBeyond360 from 0 to 720 makes two full
    // turns.
    return RotateTween<false>(t, v, d, mode);
}
Tween DOLocalRotate(Transform* t, Vector3 v, float d, RotateMode mode) {
    return RotateTween<true>(t, v, d, mode);
}

namespace {
using RT = RectTransform;
constexpr auto kAnchor = &RT::AnchoredPosition;
constexpr auto kSetAnchor = &RT::SetAnchoredPosition;
constexpr auto kSize = &RT::SizeDelta;
constexpr auto kSetSize = &RT::SetSizeDelta;

// The rect transform counterpart of Vec3Tween, with two values for Axis -1.
template <Vector2 (RectTransform::*G)() const, void (RectTransform::*S)(Vector2), int Axis>
Tween Vec2Tween(RectTransform* t, const float* end, float duration, bool snapping) {
    Tween tw =
        MakeOn(t, Axis < 0 ? 2 : 1, end, duration, &WriteVec2<G, S, Axis>, &ReadVec2<G, S, Axis>);
    tw.SetSnapping(snapping);
    return tw;
}
}  // namespace

Tween DOAnchorPos(RectTransform* t, Vector2 v, float d, bool snap) {
    return Vec2Tween<kAnchor, kSetAnchor, -1>(t, &v.x, d, snap);
}
Tween DOAnchorPosX(RectTransform* t, float v, float d, bool snap) {
    return Vec2Tween<kAnchor, kSetAnchor, 0>(t, &v, d, snap);
}
Tween DOAnchorPosY(RectTransform* t, float v, float d, bool snap) {
    return Vec2Tween<kAnchor, kSetAnchor, 1>(t, &v, d, snap);
}
Tween DOSizeDelta(RectTransform* t, Vector2 v, float d, bool snap) {
    return Vec2Tween<kSize, kSetSize, -1>(t, &v.x, d, snap);
}

namespace {
// The hop of a jump: numJumps arcs over 0..1, each up with OutQuad and down mirrored.
bool WriteJump(Slot& s, const float* v) {
    auto* t = TargetOf<RectTransform>(s);
    if (!t) return false;
    // v[0], v[1]: the straight-line position; v[2]: overall progress 0..1.
    const int jumps = std::max(1, s.cold->property);
    const double p = std::clamp(static_cast<double>(v[2]), 0.0, 1.0);
    // Position within the current arc: with 2 jumps, progress 0.125 gives 0.25.
    double u = p * jumps;
    u -= std::floor(u);
    // The end lies on the straight line, with no hop left.
    if (p >= 1.0) u = 0.0;
    // Rises from 0 to 1 at the middle of the arc and falls back. An arc position of 0.25 gives
    // 0.5, which OutQuad turns into 0.75, so a height of 100 lifts y by 75.
    const double half = u < 0.5 ? u * 2.0 : (1.0 - u) * 2.0;
    const double hop = EaseValue(Ease::OutQuad, static_cast<float>(half));
    double x = v[0];
    double y = v[1] + s.cold->base[0] * hop;
    if (s.cold->snapJump) x = SnapValue(x), y = SnapValue(y);
    t->SetAnchoredPosition(Vector2(static_cast<float>(x), static_cast<float>(y)));
    return true;
}
bool ReadJump(Slot& s, float* v) {
    auto* t = TargetOf<RectTransform>(s);
    if (!t) return false;
    const Vector2 p = t->AnchoredPosition();
    // The third value starts at 0 and ends at 1, which makes it the jump's progress.
    v[0] = p.x, v[1] = p.y, v[2] = 0.0f;
    return true;
}
}  // namespace

// The jump is one tween wrapped in a sequence, so an ease set on the result bends the path and the
// hops together.
Sequence DOJumpAnchorPos(RectTransform* t, Vector2 endValue, float jumpPower, int numJumps,
                         float duration, bool snapping) {
    const float end[3] = {endValue.x, endValue.y, 1.0f};
    Tween jump = MakeOn(t, 3, end, duration, &WriteJump, &ReadJump);
    Slot& s = M().slots[jump.Index()];
    s.cold->property = std::max(1, numJumps);
    s.cold->base[0] = std::isfinite(jumpPower) ? jumpPower : 0.0f;
    // Linear, so the arcs take equal time and the ease inside WriteJump is not applied on top of
    // another.
    s.ease = Ease::Linear;
    // Rounded in WriteJump, after the hop is added to y.
    s.cold->snapJump = snapping;
    Sequence seq = NewSequence();
    seq.Append(jump);
    // Bulk calls look at root tweens only, so the sequence needs the target itself; the nested
    // jump would not be found.
    seq.SetTarget(TweenTarget(t));
    return seq;
}

Tween DOColor(Graphic* g, Color v, float d) {
    return MakeOn(g, 4, &v.r, d, &WriteGraphicColor, &ReadGraphicColor);
}
Tween DOFade(Graphic* g, float v, float d) {
    return MakeOn(g, 1, &v, d, &WriteGraphicAlpha, &ReadGraphicAlpha);
}
Tween DOFade(CanvasGroup* g, float v, float d) {
    return MakeOn(g, 1, &v, d, &WriteGroupAlpha, &ReadGroupAlpha);
}
Tween DOColor(const std::shared_ptr<Material>& m, Color v, float d) {
    // Without a property name the tween works on "_Color".
    return DOColor(m, v, "_Color", d);
}
Tween DOColor(const std::shared_ptr<Material>& m, Color v, std::string_view p, float d) {
    return MakeOnMaterial(m, p, 4, &v.r, d, &WriteMaterialColor, &ReadMaterialColor);
}
Tween DOFade(const std::shared_ptr<Material>& m, float v, float d) {
    return DOFade(m, v, "_Color", d);
}
Tween DOFade(const std::shared_ptr<Material>& m, float v, std::string_view p, float d) {
    return MakeOnMaterial(m, p, 1, &v, d, &WriteMaterialAlpha, &ReadMaterialAlpha);
}
Tween DOFloat(const std::shared_ptr<Material>& m, float v, std::string_view p, float d) {
    return MakeOnMaterial(m, p, 1, &v, d, &WriteMaterialFloat, &ReadMaterialFloat);
}

int Kill(const TweenId& id, bool complete) {
    return ForMatching([&](const Slot& s) { return s.cold->id == id; },
                       complete ? &ActKillComplete : &ActKill);
}
// An empty target matches nothing; otherwise it would hit tweens that have no target set.
int Kill(TweenTarget target, bool complete) {
    return ForMatching([&](const Slot& s) { return target && s.cold->target == target; },
                       complete ? &ActKillComplete : &ActKill);
}
// Counts root tweens. Their children die with them but are not counted.
int KillAll(bool complete) {
    return ForMatching([](const Slot&) { return true; }, complete ? &ActKillComplete : &ActKill);
}
int Pause(const TweenId& id) {
    return ForMatching([&](const Slot& s) { return s.cold->id == id; }, &ActPause);
}
int Pause(TweenTarget target) {
    return ForMatching([&](const Slot& s) { return target && s.cold->target == target; },
                       &ActPause);
}
int PauseAll() {
    return ForMatching([](const Slot&) { return true; }, &ActPause);
}
int Play(const TweenId& id) {
    return ForMatching([&](const Slot& s) { return s.cold->id == id; }, &ActPlay);
}
int Play(TweenTarget target) {
    return ForMatching([&](const Slot& s) { return target && s.cold->target == target; }, &ActPlay);
}
int PlayAll() {
    return ForMatching([](const Slot&) { return true; }, &ActPlay);
}
int Complete(const TweenId& id) {
    // Completed tweens kept alive are left out, so the result counts the ones completed by this
    // call.
    return ForMatching([&](const Slot& s) { return s.cold->id == id && !s.complete; },
                       &ActComplete);
}
int Complete(TweenTarget target) {
    return ForMatching(
        [&](const Slot& s) { return target && s.cold->target == target && !s.complete; },
        &ActComplete);
}
bool IsTweening(const TweenId& id, bool alsoPaused) {
    // Uses the matching walk as a plain search: the action changes nothing and only lets the match
    // be counted. A child is not found by its own id, only its sequence by the sequence's.
    return ForMatching(
               [&](const Slot& s) {
                   return s.cold->id == id && !s.complete && (alsoPaused || s.playing);
               },
               [](uint32_t) { return true; }) > 0;
}
bool IsTweening(TweenTarget target, bool alsoPaused) {
    return ForMatching(
               [&](const Slot& s) {
                   return target && s.cold->target == target && !s.complete &&
                          (alsoPaused || s.playing);
               },
               [](uint32_t) { return true; }) > 0;
}
int ActiveCount() {
    // Includes children and completed tweens that were kept, so it can be larger than what KillAll
    // returns.
    return M().alive;
}
int PoolCapacity() {
    // Slots set up so far, whether in use or free; room left in the last chunk is not included.
    return static_cast<int>(M().slots.size());
}
// Prepares slots and list memory ahead of time, so that tweens up to that number need no pool
// growth. It never shrinks the pool, and zero or a negative count adds nothing.
void Reserve(int count) {
    Manager& m = M();
    const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
    m.active.reserve(want);
    m.freeList.reserve(want);
    m.pendingFree.reserve(want);
    while (m.slots.size() < want) {
        const uint32_t index = static_cast<uint32_t>(m.slots.size());
        m.slots.emplace_back();
        // New slots are unused and already in their default state, so they can go straight to the
        // free list.
        m.freeList.push_back(index);
    }
}
void Reset() {
    M().Reset();
}

}  // namespace Tweens

}  // namespace rk::engine
