// The asset loader: handles, every request kind and its report, cancellation, Clear, the error
// line of a missing bundle, and unloading unused assets. Frames run on the virtual clock.
#include <gtest/gtest.h>

#include "assets/AssetLoadController.h"
#include "assets/KVPackageManagerEX.h"
#include "engine/assets/AssetStore.h"
#include "engine/render/Texture.h"
#include "support/AppFixture.h"
#include "support/AssetFixture.h"

namespace rk::test {
namespace {

using engine::Asset;
using engine::Bundle;
using engine::TextAsset;
using engine::Texture;
using rk::test::GradientPng;
using rk::test::SampleBundle;

// One callback call as the test saw it. An empty object means the request ended without an asset;
// the shared pointer keeps a reported asset alive as long as the report is stored.
struct Report {
    std::string path;
    std::shared_ptr<Asset> object;
};

// The files are written before the loader exists, and the log is cleared last, so each test counts
// only the lines it causes itself. Requests go through one loader on its own scene object, whose
// handle counter starts afresh for every test.
class AssetLoaderTest : public AppTest {
protected:
    AssetLoaderTest() {
        WriteBytes(Data() / "sample.bundle", SampleBundle(KVPackageManagerEX::bundleOffSize));
        WriteBytes(Data() / "shifted.bundle", SampleBundle(0));  // data not at byte 17
        auto png = GradientPng(3, 3);
        WriteBytes(Data() / "face.png", png);
        WriteFile(Data() / "broken.png", "no image here");
        // A plain, non-owning pointer: the component goes away with its scene object, so it must
        // not be used after that object is destroyed.
        loader = engine::SceneObject::Create("Root")->AddComponent<AssetLoadController>();
        log.Clear();
    }
    std::string At(const std::string& name) const { return (Data() / name).string(); }
    // The callback holds the vector by reference, so the vector must outlive every frame in which
    // a request may still report.
    script::OnCallBackSAsset Into(std::vector<Report>& out) {
        return [&out](std::string path, std::shared_ptr<Asset> o) {
            out.push_back({std::move(path), std::move(o)});
        };
    }
    // Opening synchronously takes no handle, so a test that calls this first still sees its first
    // asynchronous request numbered 1.
    std::shared_ptr<Bundle> Sample() { return loader->LoadAssetBundleSync(At("sample.bundle")); }

    AssetLoadController* loader = nullptr;
    std::vector<Report> reports;
};

// Three requests are started in one frame and all end in the next one, reporting in the order they
// were made. A failed open still takes a handle and still reports, with an empty object.
TEST_F(AssetLoaderTest, HandlesCountFromOneAndEachCallbackGetsItsOwnPath) {
    loader->OnABCallBackAction(Into(reports));
    int32_t a = loader->LoadAssetBundleAsync(At("sample.bundle"));
    int32_t b = loader->LoadAssetBundleAsync(At("missing.bundle"));
    int32_t c = loader->LoadAssetBundleAsync(At("shifted.bundle"));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    EXPECT_TRUE(reports.empty());  // asynchronous
    Frames(1);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].path, At("sample.bundle"));
    // Asserted rather than expected, because the next check dereferences the result of the same
    // cast.
    ASSERT_TRUE(std::dynamic_pointer_cast<Bundle>(reports[0].object));
    EXPECT_TRUE(std::dynamic_pointer_cast<Bundle>(reports[0].object)->Contains("paytable"));
    // A missing file and a file whose bundle data does not start at byte 17 report none.
    EXPECT_EQ(reports[1].path, At("missing.bundle"));
    EXPECT_FALSE(reports[1].object);
    EXPECT_EQ(reports[2].path, At("shifted.bundle"));
    EXPECT_FALSE(reports[2].object);
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Warning), 2u);  // one line per failed open
    // A request leaves the table when it ends, whether it succeeded or failed.
    EXPECT_TRUE(loader->coroutineDic.empty());
}

// The component callback is set only to prove that it stays silent: a request made with its own
// callback never falls back to it, not even when that callback is null. Hence three requests but
// two reports.
TEST_F(AssetLoaderTest, GivenCallbacksReportInsteadOfTheComponentOne) {
    std::vector<Report> own;
    loader->OnABCallBackAction(Into(reports));
    loader->LoadAssetBundleAsyncWithCallBack(At("sample.bundle"), Into(own));
    loader->PreLoadAssetBundleAsync(At("missing.bundle"), Into(own));
    loader->LoadAssetBundleAsyncWithCallBack(At("sample.bundle"), nullptr);  // no callback: fine
    Frames(1);
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(own[0].object);
    EXPECT_FALSE(own[1].object);
}

// The second argument finds the asset in the bundle, while the third is only handed back in the
// report. "paytable" is looked up, for example, but "game/paytable" is reported.
TEST_F(AssetLoaderTest, AssetLoadsReportTheCallersPathAndTheAssetOrNone) {
    loader->OnABAssetCallBackAction(Into(reports));
    auto bundle = Sample();
    ASSERT_TRUE(bundle);
    loader->LoadAssetAsync(bundle, "paytable", "game/paytable");
    loader->LoadAssetAsync(bundle, "ui/logo.png", "game/logo");
    loader->LoadAssetAsync(bundle, "no such asset", "game/none");
    Frames(1);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].path, "game/paytable");
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(reports[0].object)->text(), "3 cherries pay 50");
    EXPECT_EQ(std::dynamic_pointer_cast<Texture>(reports[1].object)->width(), 4);
    EXPECT_EQ(reports[2].path, "game/none");
    EXPECT_FALSE(reports[2].object);
}

// Both requests are refused, yet each uses up a handle, so the next request gets 3. Unlike an
// asset name that is not found, a bundle unusable at the time of the request produces a log line
// instead of an empty report.
TEST_F(AssetLoaderTest, AMissingOrUnloadedBundleLogsTheErrorLineAndNeverReports) {
    loader->OnABAssetCallBackAction(Into(reports));
    auto bundle = Sample();
    // The shared pointer itself stays non-null after this, so the loader has to notice that the
    // bundle is unloaded, not merely test for null.
    engine::AssetStore::UnloadBundle(bundle.get(), false);
    EXPECT_EQ(loader->LoadAssetAsync(nullptr, "paytable", "p/a"), 1);
    EXPECT_EQ(loader->LoadAssetAsync(bundle, "logo", "p/b"), 2);
    // A normal load reports after one frame; the extra frames would reveal a late report.
    Frames(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(LinesStartingWith({"error:"}),
              (std::vector<std::string>{"error:LoadAB is null __assetName:paytable  path:p/a",
                                        "error:LoadAB is null __assetName:logo  path:p/b"}));
    EXPECT_TRUE(loader->coroutineDic.empty());  // nothing left to cancel
    EXPECT_EQ(loader->LoadAssetBundleAsync(At("sample.bundle")), 3);
}

TEST_F(AssetLoaderTest, SyncOpensAndLoads) {
    auto bundle = Sample();
    ASSERT_TRUE(bundle);
    // Opening the same path again returns the very same object, not a second bundle.
    EXPECT_EQ(loader->LoadAssetBundleSync(At("sample.bundle")), bundle);  // already open
    EXPECT_FALSE(loader->LoadAssetBundleSync(At("shifted.bundle")));
    EXPECT_FALSE(loader->LoadAssetBundleSync(At("missing.bundle")));
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::BundleManifest>(
        loader->OnLoadAssetSync(bundle, "deps.manifest")));
    EXPECT_FALSE(loader->OnLoadAssetSync(bundle, "nothing"));
    EXPECT_FALSE(loader->OnLoadAssetSync(nullptr, "paytable"));
    EXPECT_FALSE(loader->LoadResSync("anything"));
    EXPECT_EQ(loader->idIndex, 0);  // synchronous calls take no handle
}

TEST_F(AssetLoaderTest, ResourceLoadsReportNoneOnTheNextFrame) {
    loader->OnResCallBackAction(Into(reports));
    EXPECT_EQ(loader->LoadResourceAsync("ui/anything"), 1);
    EXPECT_TRUE(reports.empty());
    Frames(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, "ui/anything");
    EXPECT_FALSE(reports[0].object);
}

// The outer report arrives in the first frame and starts two more requests from inside the
// callback. These must not be finished in that same pass, so their reports show up only after the
// second frame, in the order they were made.
TEST_F(AssetLoaderTest, RequestsMadeInsideACallbackReportOnAFollowingFrame) {
    std::vector<Report> later;
    loader->OnResCallBackAction(Into(later));
    loader->OnABAssetCallBackAction(Into(later));
    loader->OnABCallBackAction([&](std::string path, std::shared_ptr<Asset> b) {
        reports.push_back({path, b});
        loader->LoadResourceAsync("inner");
        loader->LoadAssetAsync(std::dynamic_pointer_cast<Bundle>(b), "paytable", "inner/pay");
    });
    loader->LoadAssetBundleAsync(At("sample.bundle"));
    Frames(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(later.empty());  // a full frame still lies ahead of them
    Frames(1);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].path, "inner");
    EXPECT_EQ(later[1].path, "inner/pay");
    EXPECT_TRUE(later[1].object);
}

// Cancelling works by handle: both requests name the same file, and only the one whose handle was
// stopped falls silent. Handles are not reused, so after 1 and 2 the next is 3 even though both
// have ended.
TEST_F(AssetLoaderTest, CancellingALiveRequestSilencesItAndAFinishedHandleIsIgnored) {
    loader->OnABCallBackAction(Into(reports));
    int32_t first = loader->LoadAssetBundleAsync(At("sample.bundle"));
    int32_t second = loader->LoadAssetBundleAsync(At("sample.bundle"));
    loader->StopCoroutineByIndex(first);
    loader->StopCoroutineByIndex(999);  // unknown
    Frames(2);
    ASSERT_EQ(reports.size(), 1u);         // only the second
    loader->StopCoroutineByIndex(second);  // already reported: nothing happens
    int32_t third = loader->LoadAssetBundleAsync(At("sample.bundle"));
    EXPECT_EQ(third, second + 1);
    Frames(1);
    // One report from the second request plus one from the third.
    EXPECT_EQ(reports.size(), 2u);
}

// Starts one request of each kind, with component callbacks as well as given ones. Clear must stop
// the requests themselves, because unsetting the component callbacks alone would still let the
// given ones be called.
TEST_F(AssetLoaderTest, ClearSilencesRunningRequestsUnsetsCallbacksAndKeepsCounting) {
    std::vector<Report> given;
    loader->OnResCallBackAction(Into(reports));
    loader->OnABCallBackAction(Into(reports));
    loader->OnABAssetCallBackAction(Into(reports));
    auto bundle = Sample();
    loader->LoadAssetBundleAsync(At("sample.bundle"));
    loader->LoadAssetBundleAsyncWithCallBack(At("sample.bundle"), Into(given));
    loader->LoadAssetAsync(bundle, "paytable", "p");
    loader->LoadResourceAsync("r");
    loader->ReadPersistentDataPathTexture("file://" + At("face.png"),
                                          [&](std::string p, std::shared_ptr<Texture> t) {
                                              given.push_back({p, t});
                                          });
    // Texture reads share this table with the other requests; opening the bundle synchronously
    // added no entry.
    EXPECT_EQ(loader->coroutineDic.size(), 5u);
    loader->Clear();
    EXPECT_TRUE(loader->coroutineDic.empty());
    EXPECT_FALSE(loader->onResCallBack || loader->onABCallBack || loader->onABAssetCallBack);
    Frames(3);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(given.empty());
    // Handles 1 to 5 were used before Clear and the counter is not reset, so an old handle can
    // never cancel a new request.
    EXPECT_EQ(loader->LoadResourceAsync("r"), 6);
}

// Stopping everything ends the routines but does not touch their entries, so the table no longer
// tells which requests are running. Stopping by handle afterwards removes the stale entry.
TEST_F(AssetLoaderTest, StopAllLeavesTheTableAsItIs) {
    loader->OnABCallBackAction(Into(reports));
    loader->LoadAssetBundleAsync(At("sample.bundle"));
    loader->OnStopAllCoroutines();
    EXPECT_EQ(loader->coroutineDic.size(), 1u);
    Frames(2);
    EXPECT_TRUE(reports.empty());
    loader->StopCoroutineByIndex(1);  // a stopped routine: harmless
    EXPECT_TRUE(loader->coroutineDic.empty());
}

// Failure differs here from bundle loads: an undecodable or absent file logs a warning and makes
// no report at all. Of four reads, one reports, two warn and the cancelled one does neither.
TEST_F(AssetLoaderTest, TextureReadsReportDecodedImagesOnly) {
    std::vector<std::pair<std::string, std::shared_ptr<Texture>>> seen;
    auto into = [&](std::string p, std::shared_ptr<Texture> t) { seen.emplace_back(p, t); };
    std::string good = "file://" + At("face.png");
    loader->ReadPersistentDataPathTexture(good, into);
    loader->ReadPersistentDataPathTexture("file://" + At("broken.png"), into);
    loader->ReadPersistentDataPathTexture("file://" + At("absent.png"), into);
    int32_t cancelled = loader->ReadPersistentDataPathTexture(good, into);
    loader->StopCoroutineByIndex(cancelled);
    Frames(2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, good);
    EXPECT_EQ(seen[0].second->width(), 3);
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(loader->coroutineDic.empty());
}

// One asset is watched through a weak pointer, the other is held. The call does not release
// anything at once, so the dropped asset is still there until a frame has run.
TEST_F(AssetLoaderTest, UnloadUnusedAssetsActsAfterOneFrame) {
    auto bundle = Sample();
    std::weak_ptr<Asset> dropped = loader->OnLoadAssetSync(bundle, "raw.bin");
    auto held = loader->OnLoadAssetSync(bundle, "paytable");
    loader->UnloadUnusedAssets();
    EXPECT_FALSE(dropped.expired());
    Frames(1);
    EXPECT_TRUE(dropped.expired());
    // The held asset survived, so loading it again yields the same object.
    EXPECT_EQ(loader->OnLoadAssetSync(bundle, "paytable"), held);
}

// Both requests are due in the same frame. The first callback clears the loader, which unsets the
// callback being run and stops the second request before its turn, so the count stays at 1.
TEST_F(AssetLoaderTest, ACallbackMayClearTheLoaderWhileOthersAreRunning) {
    int calls = 0;
    loader->OnABCallBackAction([&](std::string, std::shared_ptr<Asset>) {
        ++calls;
        loader->Clear();
    });
    loader->LoadAssetBundleAsync(At("sample.bundle"));
    loader->LoadAssetBundleAsync(At("sample.bundle"));
    Frames(2);
    EXPECT_EQ(calls, 1);
}

// The bundle is valid when the requests are made and is unloaded before they finish. Such requests
// do report, with an empty object, whereas a bundle already unloaded at the time of the call gives
// no report.
TEST_F(AssetLoaderTest, ABundleUnloadedWhileALoadIsPendingReportsNone) {
    loader->OnABAssetCallBackAction(Into(reports));
    auto bundle = Sample();
    // Loaded beforehand so that a pending load of the same name could wrongly hand out this
    // earlier asset.
    loader->OnLoadAssetSync(bundle, "raw.bin");
    loader->LoadAssetAsync(bundle, "paytable", "game/paytable");
    loader->LoadAssetAsync(bundle, "raw.bin", "game/raw");
    log.Clear();
    engine::AssetStore::UnloadBundle(bundle.get(), true);
    bundle.reset();
    Frames(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].path, "game/paytable");
    EXPECT_FALSE(reports[0].object);
    EXPECT_EQ(reports[1].path, "game/raw");
    EXPECT_FALSE(reports[1].object);  // not the asset the unloaded bundle had loaded
    EXPECT_EQ(log.CountAtLeast(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(loader->coroutineDic.empty());
}

// A request of every kind, plus a pending unload, is under way when the object is destroyed. The
// pointer is dead from then on, so the test looks only at its own vectors.
TEST_F(AssetLoaderTest, NothingReportsOnceTheLoadersObjectIsDestroyed) {
    auto* own = engine::SceneObject::Create("Loader")->AddComponent<AssetLoadController>();
    std::vector<Report> seen;
    std::vector<std::string> textures;
    own->OnABCallBackAction(Into(seen));
    own->OnABAssetCallBackAction(Into(seen));
    own->OnResCallBackAction(Into(seen));
    auto bundle = own->LoadAssetBundleSync(At("sample.bundle"));
    own->LoadAssetBundleAsync(At("sample.bundle"));
    own->LoadAssetAsync(bundle, "paytable", "p");
    own->LoadResourceAsync("r");
    own->ReadPersistentDataPathTexture(
        "file://" + At("face.png"),
        [&](std::string p, std::shared_ptr<Texture>) { textures.push_back(p); });
    own->UnloadUnusedAssets();
    engine::DestroyImmediate(own->sceneObject());
    Frames(3);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(textures.empty());
}

TEST_F(AssetLoaderTest, ACallbackMayDestroyTheLoadersObject) {
    // At frame end the other request still reports (it was resumed before); at once it does not.
    for (bool immediate : {false, true}) {
        auto* own = engine::SceneObject::Create("Loader")->AddComponent<AssetLoadController>();
        int calls = 0;
        // The loader pointer is captured by value and the counter by reference; the counter
        // outlives the frames run in the same pass of the loop. The calls == 1 test keeps the
        // second report from destroying the object again.
        auto report = [&, own](std::string, std::shared_ptr<Asset>) {
            ++calls;
            if (immediate)
                engine::DestroyImmediate(own->sceneObject());
            else if (calls == 1)
                engine::Destroy(own->sceneObject());
        };
        own->OnABCallBackAction(report);
        own->OnResCallBackAction(report);
        own->LoadAssetBundleAsync(At("sample.bundle"));
        own->LoadResourceAsync("r");
        Frames(3);
        EXPECT_EQ(calls, immediate ? 1 : 2) << immediate;
    }
}

}  // namespace
}  // namespace rk::test
