#pragma once
// The background MD5 check of a file, as finished downloads use it.
#include <string>

#include "script/Callback.h"

namespace rk {

// Hashes the file on a worker and calls callBack(true) on the main thread when its digest text
// equals md5 exactly (case included), else callBack(false); a missing file is false.
void CheckFileMd5InBackground(const std::string& filePath, const std::string& md5,
                              script::OnCallBackBool callBack);

}  // namespace rk
