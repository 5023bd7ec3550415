// Script surface of downloads and their scheduling: the request record, the two enumerations,
// the download itself, the task report record and the manager.
#include "io/Download.h"
#include "io/DownloadManager.h"
#include "script/ManagerClass.h"

namespace User::Http::Download {
// The manager's report list: pushed as a view of the one list the manager refills, so a list a
// script kept shows the latest report, and every answer is that same list object.
struct TaskInfoList {
    // Held as a shared_ptr, not a reference, so the vector lives as long as a holder does: a
    // script that keeps the list does not depend on the manager keeping it too.
    std::shared_ptr<std::vector<TaskInfoPtr>> list;
};
}  // namespace User::Http::Download

namespace rk::script {
// No reg.Class call in RegisterDownloads covers this wrapper. Its script form comes from the
// Traits specialization below, and this flag has to stay together with it.
template <>
struct IsBuiltinClass<User::Http::Download::TaskInfoList> : std::true_type {};
// Only Push is defined here, so the wrapper serves as a return value and not as something a script
// can pass in.
template <>
struct Traits<User::Http::Download::TaskInfoList> {
    using Vec = std::vector<User::Http::Download::TaskInfoPtr>;
    // Hands over the shared owner and the raw address of the same vector. The address is what
    // makes repeated answers the same list object, and the operations table is borrowed from the
    // plain vector's Traits, so elements behave as in any other list of TaskInfoPtr.
    static void Push(lua_State* L, const User::Http::Download::TaskInfoList& v) {
        PushSharedList(L, v.list, v.list.get(), &Traits<Vec>::kOps);
    }
    // Reports the plain vector's name, which keeps the wrapper type from showing up in scripts.
    static std::string LuaName() { return Traits<Vec>::LuaName(); }
};
}  // namespace rk::script

namespace rk {

// The quoted strings are what scripts depend on, spelling included: "savaFilePath" has to stay as
// it is even if the C++ member is renamed.
void RegisterDownloads(script::Registry& reg) {
    using namespace User::Http::Download;
    // Values are literals here, not taken from C++ enumerators, so a value changed on the C++ side
    // has to be changed here as well.
    reg.Enum("DownLoadErrorState")
        .Value("None", 0)
        .Value("WriteError", 1)
        .Value("NoNetWork", 2)
        .Value("MD5CheckFail", 3)
        .Value("Aborted", 4);
    reg.Enum("DownLoadState").Value("Single", 0).Value("Queue", 1).Value("MultipleTasks", 2);

    using D = DownloadData;
    // The constructor takes just the address and the target path; the remaining settings are
    // assigned afterwards through the fields. ForCallback is the exception among them: it goes
    // through a getter and a setter instead of binding a member.
    reg.Class<D>("DownloadData", script::ObjectKind::Plain)
        .Ctor<std::string, std::string>({"url", "savaFilePath"})
        .Field("readBufferSize", &D::readBufferSize)
        .Field("writeBufferSize", &D::writeBufferSize)
        .Field("url", &D::url)
        .Field("proxyUrl", &D::proxyUrl)
        .Field("savaFilePath", &D::savaFilePath)
        .Field("fileMd5", &D::fileMd5)
        .Field("fileLength", &D::fileLength)
        .Field("downLoadState", &D::downLoadState)
        .Field("m_timeOut", &D::m_timeOut)
        .Field("m_ConnectTimeout", &D::m_ConnectTimeout)
        .Field("DownLoadTimeOut", &D::DownLoadTimeOut)
        .Field("onOneSuccess", &D::onOneSuccess)
        .Field("onOneFailure", &D::onOneFailure)
        .Field("onProgress", &D::onProgress)
        .Field("onProgressFileSize", &D::onProgressFileSize)
        .Field("onSpeed", &D::onSpeed)
        .Field("onDownLoadOver", &D::onDownLoadOver)
        .Field("retryTimes", &D::retryTimes)
        .Field("maxRetryTimes", &D::maxRetryTimes)
        .Field("disableCache", &D::disableCache)
        .Field("_callBack", &D::_callBack)
        .Property("ForCallback", &D::ForCallback, &D::SetForCallback)
        .Method("Dispose", &D::Dispose);

    using W = Download;
    // The three length properties have a getter and no setter, so scripts can read but not assign
    // them. The entries bound with Field point straight at the members of the running object.
    reg.Class<W>("Download", script::ObjectKind::Plain)
        .Ctor<DataPtr>({"downloadData"})
        .Method("StartDownLoad", &W::StartDownLoad)
        .Method("AbortDownload", &W::AbortDownload)
        .Property("StartLength", &W::StartLength)
        .Property("SavedLength", &W::SavedLength)
        .Property("LoadedLength", &W::LoadedLength)
        .Field("onOneDownLoadOver", &W::onOneDownLoadOver)
        .Field("m_downloadData", &W::m_downloadData)
        .Field("m_progress", &W::m_progress)
        .Field("speedDataFragmentLength", &W::speedDataFragmentLength)
        .Field("speedDataFragmentLength_temp", &W::speedDataFragmentLength_temp)
        .Field("speedTimerIndex", &W::speedTimerIndex);

    using T = DownloadTaskInfo;
    // The script name here is "DownLoadState" with a capital D, while the same-named member of
    // DownloadData is exposed as "downLoadState". Scripts must use the spelling that belongs to
    // the record they hold.
    reg.Class<T>("DownloadTaskInfo", script::ObjectKind::Plain)
        .Ctor<>()
        .Field("DownLoadState", &T::downLoadState)
        .Field("Url", &T::Url)
        .Field("Progress", &T::Progress)
        .Method("Release", &T::Release);

    using M = DownloadManager;
    // GetDownLoadingTaskInfo needs the lambda because the manager returns a bare shared_ptr;
    // wrapping it in TaskInfoList selects the Push above, which passes on the shared list instead
    // of an ordinary converted result.
    reg.StaticClass("DownloadManager")
        .Static("AddDownloadQueue", &M::AddDownloadQueue, {"downloadData"})
        .Static("StopDownLoadTask", &M::StopDownLoadTask, {"downloadData"})
        .Static("Clear", &M::Clear)
        .Static("GetDownLoadingTaskInfo", [] { return TaskInfoList{M::GetDownLoadingTaskInfo()}; });
}

}  // namespace rk
