// The platform SDK's backend layer: scripted desktop answers, delivery timing, splash facade.
#include <gtest/gtest.h>

#include "engine/Paths.h"
#include "engine/sdk/DesktopSdk.h"
#include "engine/sdk/QSSdk.h"
#include "engine_fixture.h"
#include "support/ZipFixture.h"

namespace rk::engine::test {

namespace {

// Keeps each answer as a value: the error is turned into its JSON text inside the callback, so
// nothing is held by reference once the callback returns.
struct SplashSpy : QSLottieSplashDelegate {
    std::vector<std::pair<LottieSplashStatus, std::string>> results;
    void OnSplashResult(LottieSplashStatus state, const QSError& error) override {
        results.emplace_back(state, error.ToJsonString());
    }
};

// Gives the SDK tests a scripted backend and a recording delegate. The backend and the delegate
// sit behind static or singleton access, so each test sets both before it sends a request.
class SdkTest : public EngineTest {
protected:
    void Use(const std::string& scenario) {
        Sdk::SetBackend(DesktopSdkBackend::FromText(scenario));
    }
    // The singleton outlives the fixture, while spy is a member of it, so the delegate has to be
    // taken off or it would point at a destroyed object in the next test.
    void TearDown() override { QSLottieSplash::Instance().SetDelegate(nullptr); }
    // The splash status the default backend answers with when the package data folder is
    // `package` (a folder or a zip archive).
    LottieSplashStatus SplashFromPackage(const std::string& package) {
        // The paths are global, so the old ones are put back after the answer has arrived. Until
        // then the package path stays in place, for the scenario to be read from it.
        Paths old = CurrentPaths();
        Paths p = old;
        p.packageDataPath = package;
        SetCurrentPaths(p);
        // Passing null selects the default backend. This comes after the path change, because that
        // backend takes its scenario from the package folder or archive.
        Sdk::SetBackend(nullptr);
        QSLottieSplash::Instance().SetDelegate(&spy);
        QSLottieSplash::Instance().showLottieSplash();
        Frames(1);
        SetCurrentPaths(old);
        EXPECT_EQ(spy.results.size(), 1u);
        // A fatal ASSERT cannot be used in a function that returns a value, so the empty case is
        // guarded by hand; the EXPECT above has already recorded the failure.
        return spy.results.empty() ? LottieSplashStatus::SplashFail : spy.results[0].first;
    }
    SplashSpy spy;
};

}  // namespace

TEST_F(SdkTest, UnscriptedSplashSucceedsOneFrameLaterNeverInsideTheRequest) {
    Use("{}");
    QSLottieSplash::Instance().SetDelegate(&spy);
    QSLottieSplash::Instance().showLottieSplash();
    // The request has returned and nothing has been delivered yet, so a caller is not re-entered
    // from inside its own call.
    EXPECT_TRUE(spy.results.empty());
    Frames(1);
    ASSERT_EQ(spy.results.size(), 1u);
    EXPECT_EQ(spy.results[0].first, LottieSplashStatus::SplashSuccess);
}

TEST_F(SdkTest, ScriptedErrorBecomesSplashFailWithTheErrorJson) {
    // The script's "error" number comes back as "code" in the error's JSON, and the message is
    // passed on unchanged.
    Use(R"({"QSLottieSplash.showLottieSplash": {"error": 7, "message": "no network"}})");
    QSLottieSplash::Instance().SetDelegate(&spy);
    QSLottieSplash::Instance().showLottieSplash();
    Frames(1);
    ASSERT_EQ(spy.results.size(), 1u);
    EXPECT_EQ(spy.results[0].first, LottieSplashStatus::SplashFail);
    EXPECT_EQ(spy.results[0].second, R"({"code":7,"message":"no network"})");
}

TEST_F(SdkTest, DelaysInFramesAndSeconds) {
    // fixedDt is 0.05 s: 0.2 s is four frames, and the later of the two delays wins.
    struct Case {
        const char* answer;
        int frames;
    };
    // 0.2 / 0.05 is 4 frames. With both delays given, 6 frames beat 0.1 / 0.05 = 2. A delay of 0
    // still takes one frame, as an answer does not arrive inside the request.
    for (const Case& c : {Case{R"({"delayFrames": 3})", 3}, Case{R"({"delaySeconds": 0.2})", 4},
                          Case{R"({"delayFrames": 6, "delaySeconds": 0.1})", 6},
                          Case{R"({"delayFrames": 0})", 1}}) {
        SCOPED_TRACE(c.answer);
        Use(std::string(R"({"QSLottieSplash.showLottieSplash": )") + c.answer + "}");
        QSLottieSplash::Instance().SetDelegate(&spy);
        // The spy is shared by all rounds, so the answer of the round before has to go first.
        spy.results.clear();
        QSLottieSplash::Instance().showLottieSplash();
        // Stops one frame short to show that the answer is not early, and the next frame shows
        // that it is not late. For a count of 1 this runs no frame at all.
        Frames(c.frames - 1);
        EXPECT_TRUE(spy.results.empty());
        Frames(1);
        EXPECT_EQ(spy.results.size(), 1u);
    }
}

TEST_F(SdkTest, AListOfAnswersIsTakenInOrderAndTheLastRepeats) {
    // A status may be given by its name or by its number. Three requests against two entries make
    // the third one fall back on the last.
    Use(R"({"QSLottieSplash.showLottieSplash": [{"value": "Splashing"}, {"value": 3}]})");
    QSLottieSplash::Instance().SetDelegate(&spy);
    for (int i = 0; i < 3; ++i) {
        QSLottieSplash::Instance().showLottieSplash();
        Frames(1);
    }
    ASSERT_EQ(spy.results.size(), 3u);
    EXPECT_EQ(spy.results[0].first, LottieSplashStatus::Splashing);
    EXPECT_EQ(spy.results[1].first, LottieSplashStatus::SplashFail);
    EXPECT_EQ(spy.results[2].first, LottieSplashStatus::SplashFail);
}

TEST_F(SdkTest, AnAnswerForAGoneDelegateIsDropped) {
    Use("{}");
    QSLottieSplash::Instance().SetDelegate(&spy);
    QSLottieSplash::Instance().showLottieSplash();
    // The request is already pending when the delegate goes. The answer has to be discarded when
    // it is due, and the empty queue shows that it is not kept for a later delegate.
    QSLottieSplash::Instance().SetDelegate(nullptr);
    Frames(2);
    EXPECT_TRUE(spy.results.empty());
    EXPECT_EQ(Sdk::PendingCount(), 0u);
}

TEST_F(SdkTest, BadScenariosAreRejectedWithTheReason) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Each text breaks one rule, and the second member is a part of the expected message. "valeu"
    // stands for a mistyped member, which is reported and not silently ignored.
    for (const Case& c : {Case{"[1]", "must be a JSON object"}, Case{"{", "not valid JSON"},
                          Case{R"({"Install": {}})", "\"Service.method\""},
                          Case{R"({"QSSdk.Install": {"error": "x"}})", "integer code"},
                          Case{R"({"QSSdk.Install": {"delayFrames": -1}})", "delayFrames"},
                          Case{R"({"QSSdk.Install": {"valeu": 1}})", "unknown member"},
                          Case{R"({"QSSdk.Install": []})", "empty list"}}) {
        SCOPED_TRACE(c.text);
        // FromText reports bad input by throwing std::runtime_error. ADD_FAILURE is reached only
        // when the text was accepted, and an exception of another type is not caught here and
        // fails the test.
        try {
            DesktopSdkBackend::FromText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST_F(SdkTest, ADamagedScenarioFileIsReportedAndDefaultsApply) {
    rk::test::TempDir dir;
    rk::test::WriteFile(dir.Path() / "sdk-scenario.json", "{ not json");
    // FromFile does not pass the parse error on as FromText does: it logs a line and still returns
    // a usable backend, which then answers as if nothing were scripted.
    auto backend = DesktopSdkBackend::FromFile((dir.Path() / "sdk-scenario.json").string());
    EXPECT_TRUE(log.Contains("sdk: ignoring"));
    Sdk::SetBackend(std::move(backend));
    QSLottieSplash::Instance().SetDelegate(&spy);
    QSLottieSplash::Instance().showLottieSplash();
    Frames(1);
    ASSERT_EQ(spy.results.size(), 1u);
    EXPECT_EQ(spy.results[0].first, LottieSplashStatus::SplashSuccess);
}

// Regression: a value nested 100,000 levels deep overflowed the stack while the desktop SDK
// copied it; such a file is refused with the reason and the defaults apply.
TEST_F(SdkTest, ADeeplyNestedScenarioIsRefusedAndDefaultsApply) {
    rk::test::TempDir dir;
    const int kDepth = 100000;
    // The brackets balance, so the text is well-formed JSON and nothing but its depth can be the
    // reason for refusing it.
    std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
    // The splash entry in front is valid by itself. If the file were used in part, the answer
    // would be Unkown, so the default success at the end proves that the whole file was dropped.
    rk::test::WriteFile(dir.Path() / "sdk-scenario.json",
                        R"({"QSLottieSplash.showLottieSplash": {"value": "Unkown"},)"
                        R"( "QSSdk.Install": {"value": )" +
                            deep + "}}");
    auto backend = DesktopSdkBackend::FromFile((dir.Path() / "sdk-scenario.json").string());
    EXPECT_TRUE(log.Contains("sdk: ignoring"));
    EXPECT_TRUE(log.Contains("nested deeper than 256 levels"));
    Sdk::SetBackend(std::move(backend));
    QSLottieSplash::Instance().SetDelegate(&spy);
    QSLottieSplash::Instance().showLottieSplash();
    Frames(1);
    ASSERT_EQ(spy.results.size(), 1u);
    EXPECT_EQ(spy.results[0].first, LottieSplashStatus::SplashSuccess) << "the default answer";
}

TEST_F(SdkTest, TheDefaultBackendReadsThePackageScenario) {
    rk::test::TempDir dir;
    rk::test::WriteFile(dir.Path() / "sdk-scenario.json",
                        R"({"QSLottieSplash.showLottieSplash": {"value": "Unkown"}})");
    EXPECT_EQ(SplashFromPackage(dir.Str()), LottieSplashStatus::Unkown);
}

TEST_F(SdkTest, TheDefaultBackendReadsTheScenarioOfAZippedPackage) {
    rk::test::TempDir dir;
    // The scenario lies at the top level of the archive under the same name as in a folder, and
    // the archive's own path takes the place of the folder's.
    const std::string archive = (dir.Path() / "package.zip").string();
    rk::test::WriteZip(archive, {{"sdk-scenario.json",
                                  R"({"QSLottieSplash.showLottieSplash": {"value": "Unkown"}})"}});
    EXPECT_EQ(SplashFromPackage(archive), LottieSplashStatus::Unkown);
}

TEST_F(SdkTest, InstallAnswersTheSdkDelegateOnce) {
    // Success and error go into one list, so the comparison checks their order as well as their
    // content.
    struct InstallSpy : QSSdkDelegate {
        std::vector<std::string> seen;
        void OnSdkInstallSuccess(const std::string& config) override { seen.push_back(config); }
        void OnSdkInstallError(const QSError& e) override { seen.push_back(e.ToJsonString()); }
    } installs;
    Use(R"({"QSSdk.Install": [{"value": {"region": "eu"}}, {"error": 2, "message": "down"}]})");
    QSSdk::Instance().SetDelegate(&installs);
    // Both requests are made before any frame runs, so each has to take its own entry from the
    // list. The frames to spare afterwards would show an answer that was delivered twice.
    QSSdk::Instance().Install();
    QSSdk::Instance().Install();
    Frames(3);
    // installs is a local object and TearDown clears the splash delegate alone, so this one has to
    // be removed here, before the object goes out of scope.
    QSSdk::Instance().SetDelegate(nullptr);
    EXPECT_EQ(installs.seen,
              (std::vector<std::string>{R"({"region":"eu"})", R"({"code":2,"message":"down"})"}));
}

}  // namespace rk::engine::test
