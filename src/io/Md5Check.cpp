/*
 * Compares a file's MD5 text with an expected one through a background task.
 */
#include "io/Md5Check.h"

#include "core/AsyncTask.h"
#include "io/FileUtils.h"

namespace rk {

void CheckFileMd5InBackground(const std::string& filePath, const std::string& md5,
                              script::OnCallBackBool callBack) {
    AsyncTask::RunInBackground(
        [filePath, md5] {
            // A file that yields no digest counts as a mismatch, not as a separate error.
            auto digest = FileUtils::GetMD5HashFromFile(filePath);
            return digest && *digest == md5;
        },
        [callBack = std::move(callBack)](bool same) {
            if (callBack) callBack(same);
        });
}

}  // namespace rk
