// Download against real servers: nginx for the plain exchange, the in-process fault server for
// failures. Each failure keeps what was on disk before it.
#include <sys/resource.h>
#include <sys/socket.h>

#include <cctype>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

#include "download/download_fixture.h"
#include "support/FaultServer.h"
#include "support/NginxServer.h"

namespace rk::test {
namespace {

using Fault = FaultServer::Fault;

// Record leaves fileLength unset here, so the size has to come from a request to the server. With
// no file on disk beforehand the start length is 0, and the loaded length is the whole body,
// 307200 bytes.
TEST_F(DownloadTest, SizesWithHeadThenFetchesWithARangedGetAndVerifies) {
    TempDir site;
    const std::string content = Content(300 * 1024);
    WriteFile(site.Path() / "pack.zip", content);
    NginxServer nginx(site.Path());
    Outcome out;
    // The test does not create the "updates" folder itself, so a target path with a missing parent
    // is part of the case.
    auto d = Record(nginx.Url("pack.zip"), "updates/pack.zip", out);
    d->fileMd5 = Md5Of(content);
    auto dl = std::make_shared<Download>(d);
    // This handler sits on the Download, while the success callback sits on the record. Both
    // append to the same events vector, which is what lets the test pin their order: the record
    // hears first, then the scheduler.
    dl->onOneDownLoadOver = [&out](DataPtr) { out.events.push_back("over"); };
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.events, (std::vector<std::string>{"success", "over"}));
    EXPECT_TRUE(SameBytes(Saved("updates/pack.zip"), content));
    ASSERT_FALSE(out.sizes.empty());
    EXPECT_EQ(out.sizes.back(), (std::pair<int64_t, int64_t>(300 * 1024, 300 * 1024)));
    EXPECT_FLOAT_EQ(out.progress.back(), 1.0f);
    EXPECT_EQ(dl->StartLength(), 0);
    EXPECT_EQ(dl->LoadedLength(), 300 * 1024);
}

// Two separate Download objects with separate records share nothing but the target path, so the
// second run can learn where to go on from the file on disk alone.
TEST_F(DownloadTest, AnInterruptedDownloadResumesFromTheLengthOnDiskAndEndsIdentical) {
    FaultServer server;
    const std::string content = Content(200 * 1024, 7);
    server.Put("big.bin", content, Fault::DropHalfway);
    // Record's callbacks capture the Outcome by reference, so it must outlive the download that
    // reports to it. A second Outcome below keeps the counts of the two runs apart.
    Outcome first;
    auto d = Record(server.Url("big.bin"), "big.bin", first);
    d->fileMd5 = Md5Of(content);
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return first.Done(); }));
    EXPECT_EQ(first.state, DownLoadErrorState::NoNetWork);
    std::string partial = Saved("big.bin");
    // Both bounds are strict because the rest of the test depends on them: an empty file would
    // make the second run a fresh download, and a full one of 204800 bytes would leave nothing to
    // resume.
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), content.size());
    EXPECT_TRUE(SameBytes(partial, content.substr(0, partial.size())));

    server.SetFault("big.bin", Fault::None);
    Outcome second;
    auto again = Record(server.Url("big.bin"), "big.bin", second);
    again->fileMd5 = d->fileMd5;
    auto resumed = std::make_shared<Download>(again);
    resumed->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return second.Done(); }));
    EXPECT_EQ(second.successes, 1) << second.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("big.bin"), content));
    // StartLength is the part found on disk when the run began, not the bytes fetched by it.
    EXPECT_EQ(resumed->StartLength(), static_cast<int64_t>(partial.size()));
    // The server's list covers both runs: front() is the size request of the first run, back() the
    // ranged GET of the second.
    auto seen = server.Seen();
    // The range is open-ended and begins at the first missing byte: with 102400 bytes on disk,
    // offsets 0 to 102399 are there and the header reads "bytes=102400-".
    EXPECT_NE(seen.back().find("Range:bytes=" + std::to_string(partial.size()) + "-"),
              std::string::npos)
        << seen.back();
    EXPECT_NE(seen.back().find("?t="), std::string::npos);
    // rfind with position 0 can match at the start only, so comparing its result with 0 is a
    // prefix test. The same idiom is used throughout these tests.
    EXPECT_EQ(seen.front().rfind("HEAD /big.bin?t=", 0), 0u) << seen.front();
    EXPECT_NE(seen.front().find("Cache-control:nocache"), std::string::npos) << seen.front();
    // The total is the size of the whole file, not of the remaining part, and the saved count
    // already includes the bytes on disk. A progress bar therefore goes on from where it stood.
    EXPECT_EQ(second.sizes.front().second, static_cast<int64_t>(content.size()));
    EXPECT_GE(second.sizes.front().first, static_cast<int64_t>(partial.size()));
}

// Each row runs a complete download over a file that already holds the first 1000 correct bytes. A
// failure may leave more correct bytes behind it, but must not lose or alter those 1000.
TEST_F(DownloadTest, EachFailureGivesItsStateAndMessageAndKeepsEarlierData) {
    FaultServer server;
    const std::string content = Content(64 * 1024, 3);
    const std::string earlier = content.substr(0, 1000);
    const std::string rightMd5 = Md5Of(content);
    std::string upperMd5 = rightMd5;
    // std::toupper is undefined for negative values other than EOF, and plain char may be signed,
    // hence the detour through unsigned char.
    for (char& ch : upperMd5) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* name;
        Fault fault;
        bool refused;
        std::string md5;
        int timeOut;
        DownLoadErrorState state;
        std::string message;  // prefix
    };
    const Case cases[] = {
        {"head-404", Fault::NotFound, false, "", 10, DownLoadErrorState::NoNetWork,
         "HTTP/1.1 404 Not Found"},
        {"get-500", Fault::ServerError, false, "", 10, DownLoadErrorState::NoNetWork,
         "HTTP/1.1 500 Internal Server Error"},
        {"refused", Fault::None, true, "", 10, DownLoadErrorState::NoNetWork, ""},
        {"wrong-md5", Fault::None, false, std::string(32, '0'), 10,
         DownLoadErrorState::MD5CheckFail, "checkMD5 Error"},
        // The digest is compared as given: upper-case hex does not match the right file.
        {"upper-md5", Fault::None, false, upperMd5, 10, DownLoadErrorState::MD5CheckFail,
         "checkMD5 Error"},
        {"time-out", Fault::Stall, false, "", 1, DownLoadErrorState::NoNetWork, "Request timeout"},
        {"bad-length", Fault::BadContentLength, false, "", 10, DownLoadErrorState::None,
         "Content-Length is not a byte count"},
    };
    // The refused row depends on nothing listening on this port while the loop runs.
    const int refusedPort = FreePort();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Put(c.name, content, c.fault);
        // The case name serves as both the path on the server and the file on disk, so rows cannot
        // disturb one another's files.
        WriteFile(Data() / c.name, earlier);
        Outcome out;
        std::string url = c.refused ? "http://127.0.0.1:" + std::to_string(refusedPort) + "/x"
                                    : server.Url(c.name);
        auto d = Record(url, c.name, out);
        d->m_timeOut = c.timeOut;
        d->fileMd5 = c.md5;
        d->onSpeed = [&out](float s) { out.speeds.push_back(s); };
        auto dl = std::make_shared<Download>(d);
        dl->StartDownLoad();
        ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
        EXPECT_EQ(out.failures, 1);
        EXPECT_EQ(out.successes, 0);
        EXPECT_EQ(out.state, c.state);
        EXPECT_EQ(out.errorMsg.rfind(c.message, 0), 0u) << out.errorMsg;
        EXPECT_FALSE(out.errorMsg.empty());
        if (c.state == DownLoadErrorState::MD5CheckFail) {
            EXPECT_EQ(out.ex, "");
        }
        // A row that received part of the body may leave more than 1000 bytes, so the old part and
        // the whole file are compared separately. Were the file longer than the 65536 bytes of
        // content, substr would stop at its end and the differing sizes would fail the second
        // check.
        std::string after = Saved(c.name);
        EXPECT_TRUE(SameBytes(after.substr(0, earlier.size()), earlier));
        EXPECT_TRUE(SameBytes(after, content.substr(0, after.size())))
            << "nothing foreign was written";
        // The speed timer stopped with the failure: more seconds bring no tick.
        EXPECT_EQ(dl->speedTimerIndex, -1);
        // Ticks may have come before the failure, so the count is taken now and compared after 40
        // frames. At 62.5 ms of virtual time a frame that is 2.5 s, enough for a running
        // one-second timer to show itself.
        size_t ticks = out.speeds.size();
        RunFrames(40);
        EXPECT_EQ(out.speeds.size(), ticks);
        EXPECT_EQ(out.failures, 1) << "at most once";
    }
}

// Passing requires that the limit is not applied to the whole transfer: the body takes longer than
// m_timeOut, yet data keeps arriving in between.
TEST_F(DownloadTest, ASlowBodyThatKeepsMovingOutlastsTheTimeOut) {
    FaultServer server;
    // About 2.4 s at 1 KiB per 50 ms against a 2 s limit: long enough to outlast it, with room
    // for a loaded machine to stall the server thread between chunks.
    const std::string content = Content(48 * 1024, 29);
    server.Put("slow.bin", content, Fault::SlowBody);
    Outcome out;
    auto d = Record(server.Url("slow.bin"), "slow.bin", out);
    d->m_timeOut = 2;
    // A size given in the record replaces the size request, so the slow GET is the one exchange
    // under test.
    d->fileLength = static_cast<int64_t>(content.size());
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    // The cap is five times the default because the body arrives in real time while the loop keeps
    // running short frames.
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }, 100000));
    EXPECT_EQ(out.successes, 1) << out.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("slow.bin"), content));
    // The set drops repeated reports of the same saved count, so a value reported again on a later
    // frame does not pass for a step.
    std::set<int64_t> steps;
    for (auto& [saved, total] : out.sizes) steps.insert(saved);
    EXPECT_GT(steps.size(), 1u) << "progress came in steps";
}

// A directory at the target path cannot be opened for writing. The expected state is WriteError
// and not NoNetWork, which shows that the open failed before the network could matter.
TEST_F(DownloadTest, ATargetThatCannotBeOpenedFailsWithWriteErrorAndLeavesNoTimer) {
    std::filesystem::create_directories(Data() / "is-a-folder");
    Outcome out;
    auto d = Record("http://127.0.0.1:1/x", "is-a-folder", out);
    d->onSpeed = [&out](float s) { out.speeds.push_back(s); };
    auto dl = std::make_shared<Download>(d);
    dl->onOneDownLoadOver = [&out](DataPtr) { ++out.overs; };
    dl->StartDownLoad();
    // No frame has run yet: the failure must already be reported by the time StartDownLoad
    // returns.
    EXPECT_EQ(out.failures, 1) << "inside the first step";
    // The completion handler runs after a failure too, so a scheduler waiting on it is told that
    // this download has ended.
    EXPECT_EQ(out.overs, 1);
    EXPECT_EQ(out.state, DownLoadErrorState::WriteError);
    EXPECT_EQ(out.errorMsg, "fileStreamOpenOrCreate fail");
    EXPECT_EQ(dl->speedTimerIndex, -1);
    RunFrames(40);  // 2.5 s of virtual time
    EXPECT_TRUE(out.speeds.empty());
    EXPECT_TRUE(log.Contains("Create File "));
    EXPECT_TRUE(log.Contains("fileStream == null "));
    // A second failure of the same download reaches neither the record nor the scheduler.
    dl->StartDownLoad();
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.overs, 1);
    EXPECT_EQ(dl->speedTimerIndex, -1);
}

// The numbers: 16384 bytes of content, 1000 of them on disk, and a hold once 8192 are saved. The
// ticks up to the hold must add up to 8192, with the 1000 from disk counted in the first.
TEST_F(DownloadTest, SpeedTicksOncePerSecondWithTheBytesSavedSinceTheLastTick) {
    FaultServer server;
    // The body holds at its half while the test runs virtual seconds, so the ticks do not
    // depend on how fast the machine is.
    const std::string content = Content(16 * 1024, 9);
    const int64_t half = static_cast<int64_t>(content.size() / 2);
    server.Put("s.bin", content, Fault::HoldHalfway);
    WriteFile(Data() / "s.bin", content.substr(0, 1000));
    Outcome out;
    auto d = Record(server.Url("s.bin"), "s.bin", out);
    d->fileLength = static_cast<int64_t>(content.size());
    // Holds the virtual time of each tick, so the spacing is measured on the clock that drives the
    // timer and not on real time.
    std::vector<double> tickTimes;
    d->onSpeed = [&](float s) {
        out.speeds.push_back(s);
        tickTimes.push_back(engine.GetClock().UnscaledTime());
    };
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    // The message carries the timer's index and the URL, and it is looked for before the first
    // frame, so the timer has to be open when StartDownLoad returns.
    EXPECT_TRUE(
        log.Contains("open TimeCallBack " + std::to_string(dl->speedTimerIndex) + " " + d->url));
    ASSERT_TRUE(RunUntil([&] { return !out.sizes.empty() && out.sizes.back().first == half; }));
    // Ticks may already have come while the first half arrived. Subtracting them leaves the ticks
    // of the hold, of which 2.5 s must give at least two.
    const size_t beforeHold = out.speeds.size();
    RunFrames(40);  // 2.5 s of virtual time with nothing arriving
    ASSERT_GE(out.speeds.size() - beforeHold, 2u);
    EXPECT_GE(out.speeds.front(), 1000.0f) << "the first tick counts what was on disk";
    EXPECT_EQ(out.speeds.back(), 0.0f) << "nothing saved since the previous tick";
    // Exact comparison of floats works here: whole numbers up to 2^24 are represented exactly, and
    // the sum stays at 8192. It has to be taken before Release(), since the second half would add
    // to later ticks.
    float counted = 0;
    for (float s : out.speeds) counted += s;
    EXPECT_EQ(counted, static_cast<float>(half)) << "every saved byte counted once";
    server.Release();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1) << out.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("s.bin"), content));
    // A tick can happen only on a frame, and frames are 0.0625 s apart, so 0.07 allows one frame
    // of deviation from a full second. Starting at 1 also makes the loop do nothing for an empty
    // list.
    for (size_t i = 1; i < tickTimes.size(); ++i)
        EXPECT_NEAR(tickTimes[i] - tickTimes[i - 1], 1.0, 0.07);
    size_t ticks = out.speeds.size();
    RunFrames(40);
    EXPECT_EQ(out.speeds.size(), ticks) << "the timer stopped with the success";
    EXPECT_EQ(dl->speedTimerIndex, -1);
}

// Answers one HEAD and one GET over raw sockets, recording each request head before it answers
// (the library behind FaultServer refuses a target with two question marks).
class RawTwoRequestServer {
public:
    // The socket is bound before the thread starts, so m_port and m_listener are set once and can
    // be read from both threads without the lock. Starting the thread in the body, not in the
    // initializer list, also ensures that the mutex and the vector declared after it already
    // exist.
    explicit RawTwoRequestServer(std::string body) : m_body(std::move(body)) {
        m_listener = BindLoopback(&m_port, 4);
        m_thread = std::thread([this] {
            for (int i = 0; i < 2; ++i) {
                int c = accept(m_listener, nullptr, nullptr);
                // The destructor makes a waiting accept fail. Returning here is what lets its join
                // finish when fewer than two requests came.
                if (c < 0) return;
                std::string head;
                char buf[1024];
                // TCP may deliver a request head in several pieces, so reading goes on until the
                // blank line that ends it. If the peer closes or an error occurs first, the loop
                // stops and whatever has arrived is recorded.
                while (head.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = recv(c, buf, sizeof buf, 0);
                    if (n <= 0) break;
                    head.append(buf, static_cast<size_t>(n));
                }
                {
                    // The test thread reads the same vector through Heads(), so the lock is
                    // needed. It is released before the reply is sent, so the socket call does not
                    // hold it.
                    std::lock_guard lock(m_mutex);
                    m_heads.push_back(head);
                }
                std::string n = std::to_string(m_body.size());
                // Both replies give the full length, but only the GET carries the body. For 2048
                // bytes the range reads "bytes 0-2047/2048", as the last position is inclusive.
                // The range asked for is not looked at, so this server suits downloads that start
                // at 0, with a body that is not empty.
                std::string reply = head.rfind("HEAD ", 0) == 0
                                        ? "HTTP/1.1 200 OK\r\nContent-Length: " + n +
                                              "\r\nConnection: close\r\n\r\n"
                                        : "HTTP/1.1 206 Partial Content\r\nContent-Length: " + n +
                                              "\r\nContent-Range: bytes 0-" +
                                              std::to_string(m_body.size() - 1) + "/" + n +
                                              "\r\nConnection: close\r\n\r\n" + m_body;
                // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
                // return; otherwise SIGPIPE could end the whole test process.
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    // The order matters: shutdown wakes a thread blocked in accept, which close alone does not
    // reliably do, and the join then waits for it. Without the join, destroying a thread that is
    // still joinable would call std::terminate.
    ~RawTwoRequestServer() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Returns a copy made under the lock, so the caller can go through it while the server thread
    // may still be adding.
    std::vector<std::string> Heads() {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }

private:
    std::string m_body;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_heads;
};

// Every request goes to the location followed by "?t=" and a stamp, even one that already has
// a query; the GET always names its range, from 0 for a file not yet begun.
TEST_F(DownloadTest, EveryRequestIsStampedAndTheGetAlwaysNamesItsRange) {
    const std::string content = Content(2048, 13);
    RawTwoRequestServer server(content);
    Outcome out;
    // The location already has a query, and the expected result is a plain append: "/q.bin?v=3"
    // becomes "/q.bin?v=3?t=" plus the stamp, with no "&" put in. The "fresh" folder is not
    // created by the test.
    auto d = Record(server.Url("/q.bin?v=3"), "fresh/q.bin", out);
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1) << out.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("fresh/q.bin"), content));
    auto heads = server.Heads();
    // The server records two heads at most, so what this guards against is a missing one, which
    // would make the indexing below invalid.
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].rfind("HEAD /q.bin?v=3?t=", 0), 0u) << heads[0];
    // These heads are the raw bytes of the request, so header names are followed by a colon and a
    // space, unlike the lines of FaultServer::Seen(), which have no space there.
    EXPECT_NE(heads[0].find("\r\nCache-control: nocache\r\n"), std::string::npos) << heads[0];
    EXPECT_EQ(heads[1].rfind("GET /q.bin?v=3?t=", 0), 0u) << heads[1];
    EXPECT_NE(heads[1].find("\r\nRange: bytes=0-\r\n"), std::string::npos) << heads[1];
}

// Two rounds with the same expectations: one aborts while the size request waits, the other while
// the body request does. Neither the record's result callbacks nor the scheduler's handler may
// run.
TEST_F(DownloadTest, AbortDuringHeadOrGetCallsNothingAndKeepsThePartialFile) {
    // A listener that never answers: the HEAD waits.
    int silentPort = 0;
    // The system completes connections to a listening socket up to its backlog even though nobody
    // calls accept. The client can therefore connect and send, and then waits for an answer.
    int silent = BindLoopback(&silentPort, 8);
    FaultServer server;
    const std::string content = Content(40 * 1024, 5);
    server.Put("stall.bin", content, Fault::Stall);

    for (bool duringHead : {true, false}) {
        SCOPED_TRACE(duringHead ? "HEAD" : "GET");
        WriteFile(Data() / "p.bin", "abc");
        Outcome out;
        auto d = Record(duringHead ? "http://127.0.0.1:" + std::to_string(silentPort) + "/p"
                                   : server.Url("stall.bin"),
                        "p.bin", out);
        d->onSpeed = [&out](float s) { out.speeds.push_back(s); };
        // With the size given there is no HEAD, so this round goes straight to the GET and is
        // stalled there.
        if (!duringHead) d->fileLength = static_cast<int64_t>(content.size());
        auto dl = std::make_shared<Download>(d);
        dl->onOneDownLoadOver = [&out](DataPtr) { ++out.overs; };
        dl->StartDownLoad();
        // Five frames are about 0.31 s of virtual time: enough to get the request under way, yet
        // short of the first speed tick. The 40 frames after the abort would show ticks from a
        // timer left running, so speeds must stay empty throughout.
        RunFrames(5);
        // Progress may rightly have been reported before the abort. Clearing it makes the later
        // check cover the time after the abort alone.
        out.progress.clear();
        dl->AbortDownload();
        RunFrames(40);
        EXPECT_FALSE(out.Done());
        EXPECT_EQ(out.overs, 0);
        EXPECT_TRUE(out.speeds.empty());
        EXPECT_TRUE(out.progress.empty());
        EXPECT_TRUE(SameBytes(Saved("p.bin").substr(0, 3), "abc"));
        // The two requests log different lines, which confirms that each round aborted the request
        // it was meant to.
        EXPECT_TRUE(log.Contains(duringHead ? "xxx headRequest AbortDownload:Abort():"
                                            : "xxx _request AbortDownload:Abort():"));
    }
    EXPECT_TRUE(log.Contains("xxx cancle download!!"));
    close(silent);
}

// Stopping the routines of the download's host ends the download silently, as an abort: the
// transfer stops writing into the file and the speed timer stops.
TEST_F(DownloadTest, AStoppedRoutineLetsGoOfTheTransferTheFileAndTheTimer) {
    FaultServer server;
    const std::string content = Content(40 * 1024, 31);
    const size_t half = content.size() / 2;
    server.Put("held.bin", content, Fault::HoldHalfway);
    // A host of its own, so the timers on the fixture's root keep running.
    auto* hostObject = engine::SceneObject::Create("DownloadHost");
    auto* host = hostObject->AddComponent<CoroutineHelper>();
    // Creating the component must also make it the current instance. Otherwise the download would
    // run on another host, and stopping this one would prove nothing.
    ASSERT_EQ(CoroutineHelper::Instance(), host);
    Outcome out;
    auto d = Record(server.Url("held.bin"), "held.bin", out);
    d->fileLength = static_cast<int64_t>(content.size());
    d->onSpeed = [&out](float s) { out.speeds.push_back(s); };
    auto dl = std::make_shared<Download>(d);
    dl->onOneDownLoadOver = [&out](DataPtr) { ++out.overs; };
    dl->StartDownLoad();
    // Waiting for exactly 20480 saved bytes gives a fixed file size to compare with after the
    // stop.
    ASSERT_TRUE(RunUntil([&] {
        return !out.sizes.empty() && out.sizes.back().first == static_cast<int64_t>(half);
    }));
    host->OnStopAllCoroutines();
    // The timer must be closed by the time the stop returns, without waiting for another frame.
    EXPECT_EQ(dl->speedTimerIndex, -1);
    const size_t ticks = out.speeds.size();
    // Releasing after the stop makes the server free to send the second half. A transfer that was
    // still attached would write it, and the file would grow past 20480 bytes.
    server.Release();
    RunFrames(40);
    EXPECT_EQ(Saved("held.bin").size(), half) << "nothing written after the stop";
    EXPECT_EQ(out.speeds.size(), ticks);
    EXPECT_FALSE(out.Done());
    EXPECT_EQ(out.overs, 0);
}

// The 4096 bytes on disk equal the size in the record, so neither a HEAD nor a GET is needed. The
// digest is set as well, and success is expected from the file as it stands.
TEST_F(DownloadTest, AFileAlreadyAsLongAsTheGivenSizeIsNotRequestedAtAll) {
    FaultServer server;
    const std::string content = Content(4096, 11);
    WriteFile(Data() / "done.bin", content);
    Outcome out;
    auto d = Record(server.Url("done.bin"), "done.bin", out);
    d->fileLength = 4096;
    d->fileMd5 = Md5Of(content);
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1);
    EXPECT_TRUE(server.Seen().empty());
}

TEST_F(DownloadTest, NoContentLengthInTheHeadMeansNothingIsTransferred) {
    FaultServer server;
    server.Put("nolen.bin", Content(1000), Fault::NoContentLength);
    Outcome out;
    auto d = Record(server.Url("nolen.bin"), "nolen.bin", out);
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1);
    // A single GET among the recorded requests would fail this, so the success above has to come
    // from the size request alone.
    for (auto& line : server.Seen()) EXPECT_EQ(line.rfind("HEAD ", 0), 0u) << line;
}

// With 300 of 1000 bytes on disk the GET asks for "bytes=300-". Reports start at 300 or above and
// keep 1000 as the total, not the 700 still to come.
TEST_F(DownloadTest, ProgressStartsFromThePartOnDiskAndReportsZeroBeforeAnyByte) {
    FaultServer server;
    const std::string content = Content(1000, 17);
    server.Put("thousand.bin", content);
    WriteFile(Data() / "thousand.bin", content.substr(0, 300));
    Outcome out;
    auto d = Record(server.Url("thousand.bin"), "thousand.bin", out);
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    ASSERT_FALSE(out.sizes.empty());
    // At least 300 and not exactly 300, because new bytes may have been saved before the first
    // report.
    EXPECT_GE(out.sizes.front().first, 300);
    for (auto& [saved, total] : out.sizes) EXPECT_EQ(total, 1000);
    EXPECT_EQ(out.sizes.back().first, 1000);
    EXPECT_NE(server.Seen().back().find("Range:bytes=300-"), std::string::npos);

    // Nothing saved yet: the callback hears 0 while m_progress reads 1.
    server.Put("empty-so-far.bin", content, Fault::Stall);
    Outcome stalled;
    auto s = Record(server.Url("empty-so-far.bin"), "empty-so-far.bin", stalled);
    s->fileLength = 1000;
    auto sd = std::make_shared<Download>(s);
    sd->StartDownLoad();
    RunFrames(3);
    ASSERT_FALSE(stalled.progress.empty());
    EXPECT_EQ(stalled.progress.back(), 0.0f);
    EXPECT_EQ(sd->m_progress, 1.0f);
    // The stalled request would otherwise still be open at the end of the test, while its
    // callbacks hold references to the local Outcome.
    sd->AbortDownload();
}

// A limit on the file size stands in for a full disk: opening the file works and a later write
// fails. The run must end as a reported failure, and a second run must be able to resume from what
// was written.
TEST_F(DownloadTest, AFullDiskEndsTheDownloadThroughTheFailurePathKeepingWhatWasWritten) {
    FaultServer server;
    const std::string content = Content(256 * 1024, 19);
    server.Put("full.bin", content);
    const auto path = Data() / "full.bin";
    WriteFile(path, content.substr(0, 1000));
    Outcome out;
    auto d = Record(server.Url("full.bin"), "full.bin", out);
    d->fileMd5 = Md5Of(content);
    auto dl = std::make_shared<Download>(d);
    // Every file write of this process beyond 100 KiB fails (EFBIG) while the limit holds.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored because its default action ends the process; ignored, the write fails
    // with EFBIG instead. Just the soft limit is lowered in the copy, since an unprivileged
    // process may raise that again as long as the hard limit is untouched.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = 100 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    dl->StartDownLoad();
    // The result is kept and asserted later: a failing ASSERT returns from the test at once, and
    // the limit and the signal handler would then stay in force for the tests that follow.
    bool done = RunUntil([&] { return out.Done(); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(done);
    // WriteError belongs to a target that cannot be opened. A write that fails midway is reported
    // with None, and the system's error text tells the cause.
    EXPECT_EQ(out.state, DownLoadErrorState::None);
    EXPECT_NE(out.errorMsg.find("File too large"), std::string::npos) << out.errorMsg;
    std::string partial = Saved("full.bin");
    // A write that crosses the limit is cut short at it and the next one fails, so the file ends
    // at exactly 102400 bytes: the 1000 from before and 101400 new ones.
    EXPECT_EQ(partial.size(), 100u * 1024);
    EXPECT_TRUE(SameBytes(partial, content.substr(0, partial.size())));

    // With the limit lifted, a new download of the same path must complete the file, and the
    // digest covers the old and new parts together.
    Outcome again;
    auto d2 = Record(server.Url("full.bin"), "full.bin", again);
    d2->fileMd5 = d->fileMd5;
    auto dl2 = std::make_shared<Download>(d2);
    dl2->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return again.Done(); }));
    EXPECT_EQ(again.successes, 1) << again.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("full.bin"), content));
}

// Drives the writer directly, without a server. 3 GiB is 3221225472, above the 2147483647 a signed
// 32-bit count can hold, so a counter of that width anywhere on the way would show.
TEST_F(DownloadTest, WriterCountersHoldSizesBeyondTwoGiB) {
    const auto path = Data() / "sparse.bin";
    WriteFile(path, "");
    std::filesystem::resize_file(path, 3ull << 30);  // sparse: no real disk use
    // Both writers below share this descriptor. It is still used after the first writer is gone,
    // so a writer must not close it.
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    {
        // The length of the file, wherever the stream stands.
        Download::HttpDownloadFileWriter atStart(fd, 1024);
        EXPECT_EQ(atStart.FileLength(), int64_t(3) << 30);
    }
    // The file position belongs to the descriptor, and the first writer was checked with it at 0.
    // Moving it to the end makes the bytes received below extend the file.
    lseek(fd, 0, SEEK_END);
    Download::HttpDownloadFileWriter writer(fd, 1024);
    EXPECT_EQ(writer.FileLength(), int64_t(3) << 30);
    // The announced length covers just the part still to come, so the total adds it to what is on
    // disk: 3221225472 + 2147483653 = 5368709125.
    writer.ReceiveContentLength((1ull << 31) + 5);
    EXPECT_EQ(writer.TotalLength(), (int64_t(3) << 30) + (int64_t(1) << 31) + 5);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_TRUE(writer.ReceiveData(bytes, 4));
    // Empty and null input is refused and must leave the counters alone, as the next two checks
    // show: four bytes are counted, not eight.
    EXPECT_FALSE(writer.ReceiveData(bytes, 0));
    EXPECT_FALSE(writer.ReceiveData(nullptr, 4));
    // FileLength includes what was there before, while LoadedLength counts the bytes received
    // through this writer.
    EXPECT_EQ(writer.FileLength(), (int64_t(3) << 30) + 4);
    EXPECT_EQ(writer.LoadedLength(), 4);
    // A whole-file answer to a ranged request starts the file over instead of appending.
    writer.ReceiveResponseCode(200);
    EXPECT_EQ(writer.FileLength(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // The body goes to the file, so asking the writer for it as data or text throws instead of
    // returning something empty.
    EXPECT_THROW(writer.GetData(), std::runtime_error);
    EXPECT_THROW(writer.GetText(), std::runtime_error);
    ::close(fd);
}

// Regression: a 206 answering a resume with a part from elsewhere than asked was appended
// after the bytes on disk, leaving a longer, corrupt file reported as a success.
TEST_F(DownloadTest, APartialAnswerFromElsewhereThanAskedStartsTheFileOver) {
    FaultServer server;
    // With 30000 of 65536 bytes on disk, appending an answer that begins at 0 would give up to
    // 95536 bytes, and one that begins at 20000 up to 75536.
    const std::string content = Content(64 * 1024, 37);
    const size_t onDisk = 30000;
    struct Case {
        const char* name;
        Fault fault;
        bool md5;
    };
    // Each fault runs with and without a digest. Without one nothing checks the finished file, so
    // the wrong start has to be noticed from the answer itself.
    const Case cases[] = {
        {"from-start", Fault::RangeFromStart, false},
        {"from-start-md5", Fault::RangeFromStart, true},
        {"early", Fault::RangeEarly, false},
        {"early-md5", Fault::RangeEarly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Put(c.name, content, c.fault);
        WriteFile(Data() / c.name, content.substr(0, onDisk));
        Outcome out;
        auto d = Record(server.Url(c.name), c.name, out);
        if (c.md5) d->fileMd5 = Md5Of(content);
        auto dl = std::make_shared<Download>(d);
        dl->StartDownLoad();
        ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
        EXPECT_EQ(out.successes, 1) << out.errorMsg;
        EXPECT_TRUE(SameBytes(Saved(c.name), content));
        // The counters must start over together with the file: the last report is 65536 of 65536,
        // with the 30000 discarded bytes not counted in.
        EXPECT_EQ(out.sizes.back(), (std::pair<int64_t, int64_t>(content.size(), content.size())));
    }
    // The part from 10000 bytes early was refused, and the file asked for again from byte 0.
    auto seen = server.Seen();
    EXPECT_NE(seen.back().find("Range:bytes=0-"), std::string::npos) << seen.back();
}

// Regression: a file on disk longer than the server's size counted as complete, so every later
// download of it succeeded without fetching anything (or failed its digest forever).
TEST_F(DownloadTest, AFileLongerThanTheDownloadStartsOver) {
    FaultServer server;
    const std::string content = Content(20 * 1024, 41);
    server.Put("long.bin", content);
    struct Case {
        const char* name;
        bool md5;
        bool sizeGiven;  // fileLength set instead of the size request
    };
    const Case cases[] = {
        {"sized-by-server", false, false},
        {"sized-by-server-md5", true, false},
        {"sized-by-record", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the previous one leaves the correct file behind. The
        // file is 25480 bytes long against a download of 20480.
        WriteFile(Data() / "long.bin", content + std::string(5000, 'x'));
        Outcome out;
        auto d = Record(server.Url("long.bin"), "long.bin", out);
        if (c.md5) d->fileMd5 = Md5Of(content);
        // In this case the size comes from the record and not from a HEAD, so the comparison with
        // the length on disk has to work for both sources.
        if (c.sizeGiven) d->fileLength = static_cast<int64_t>(content.size());
        auto dl = std::make_shared<Download>(d);
        dl->StartDownLoad();
        ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
        EXPECT_EQ(out.successes, 1) << out.errorMsg;
        EXPECT_TRUE(SameBytes(Saved("long.bin"), content));
        // The discarded bytes do not count as a start, although the file was there when the run
        // began.
        EXPECT_EQ(dl->StartLength(), 0);
        EXPECT_NE(server.Seen().back().find("Range:bytes=0-"), std::string::npos);
    }
    EXPECT_TRUE(log.Contains("is longer than the download"));

    // The server's file is empty now: what is on disk goes, and nothing is fetched.
    server.Put("long.bin", "");
    // Zero is a real size here: 20480 bytes on disk are more than the download has, so the file
    // has to be emptied rather than kept.
    WriteFile(Data() / "long.bin", content);
    Outcome emptied;
    auto e = Record(server.Url("long.bin"), "long.bin", emptied);
    auto edl = std::make_shared<Download>(e);
    edl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return emptied.Done(); }));
    EXPECT_EQ(emptied.successes, 1) << emptied.errorMsg;
    EXPECT_EQ(Saved("long.bin"), "");
}

// Regression: DownloadData.proxyUrl was never used, so a download meant to go through a proxy
// went straight to the server (and one through a dead proxy succeeded).
TEST_F(DownloadTest, BothRequestsGoThroughTheRecordsProxy) {
    FaultServer proxy;
    const std::string content = Content(8 * 1024, 43);
    proxy.Put("via.bin", content);
    // Bound and not listening for the whole test: connections to it are refused, and no other
    // server can take the port meanwhile.
    int refusedPort = 0;
    // The descriptor has to stay open until the end of the test, as closing it would free the
    // port.
    const int held = BindLoopback(&refusedPort);
    const std::string unreachable = "127.0.0.1:" + std::to_string(refusedPort);

    // Through a working proxy: the server itself cannot be reached, the proxy serves the file.
    Outcome out;
    auto d = Record("http://" + unreachable + "/via.bin", "via.bin", out);
    d->proxyUrl = "127.0.0.1:" + std::to_string(proxy.Port());
    auto dl = std::make_shared<Download>(d);
    dl->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return out.Done(); }));
    EXPECT_EQ(out.successes, 1) << out.errorMsg;
    EXPECT_TRUE(SameBytes(Saved("via.bin"), content));
    auto seen = proxy.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // A client names the full URL in the request line when it talks to a proxy; a direct request
    // would begin with "HEAD /via.bin". The prefix therefore shows how the request was sent as
    // well as where it arrived.
    EXPECT_EQ(seen[0].rfind("HEAD http://" + unreachable + "/via.bin", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("GET http://" + unreachable + "/via.bin", 0), 0u) << seen[1];

    // Through a proxy that cannot be reached: the download fails, though the server is there.
    FaultServer server;
    // The file can be had directly, so a download that fell back to the server would succeed and
    // leave a request in its list.
    server.Put("direct.bin", content);
    Outcome failed;
    auto f = Record(server.Url("direct.bin"), "direct.bin", failed);
    f->proxyUrl = "http://" + unreachable;
    auto fd = std::make_shared<Download>(f);
    fd->StartDownLoad();
    ASSERT_TRUE(RunUntil([&] { return failed.Done(); }));
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(failed.state, DownLoadErrorState::NoNetWork);
    EXPECT_TRUE(server.Seen().empty());
    close(held);
}

}  // namespace
}  // namespace rk::test
