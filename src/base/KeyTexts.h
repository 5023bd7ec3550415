#pragma once
// The key texts that script packages, skeleton files and password archives are read with. They
// are settings ("scriptKey", "spineKey", "zipPassword" in reelkit.json or REELKIT_* variables);
// the code embeds none. Main thread only.
#include <string>

namespace rk {

struct KeyTexts {
    static inline std::string script;
    static inline std::string spine;
    static inline std::string zipPassword;

    // Reads the three settings again; warns when the script key is missing.
    static void Load();
};

}  // namespace rk
