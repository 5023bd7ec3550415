// Script surface of the account-deletion bridge.
#include "script/ManagerClass.h"
#include "sdk/SDKRemoveAccountManager.h"

namespace rk {

// Binds SDKRemoveAccountManager into the script registry. Scripts query the policy, account type
// and removal state, set an email, and start five requests, each taking a callBack and each having
// a matching ...Callback field. No On... entries are bound here.
void RegisterSdkRemoveAccount(script::Registry& reg) {
    using M = SDKRemoveAccountManager;
    // GetAccountTypeToString is called through the class, with no object, so a lambda wraps it:
    // the unused M& gives it the same shape as the instance methods in this chain.
    ManagerClass<M>(reg, "SDKRemoveAccountManager")
        .Method("GetDelAccountPolicy", &M::GetDelAccountPolicy)
        .Method("GetAccountTypeToString",
                [](M&, int accountType) { return M::GetAccountTypeToString(accountType); },
                {"accountType"})
        .Method("GetAccountType", &M::GetAccountType)
        .Method("GetRemoveUserState", &M::GetRemoveUserState)
        .Method("SetEmail", &M::SetEmail, {"email"})
        .Method("RequestAccountRemovalStatus", &M::RequestAccountRemovalStatus, {"callBack"})
        .Method("RevokeAccountRemoval", &M::RevokeAccountRemoval, {"callBack"})
        .Method("RequestValidSocialList", &M::RequestValidSocialList, {"callBack"})
        .Method("VerifyUserIdentity", &M::VerifyUserIdentity, {"callBack"})
        .Method("RemoveAccount", &M::RemoveAccount, {"callBack"})
        .Method("Dispose", &M::Dispose)
        .Field("RequestAccountRemovalStatusCallback", &M::RequestAccountRemovalStatusCallback)
        .Field("RevokeAccountRemovalCallback", &M::RevokeAccountRemovalCallback)
        .Field("RequestValidSocialListCallback", &M::RequestValidSocialListCallback)
        .Field("VerifyUserIdentityCallback", &M::VerifyUserIdentityCallback)
        .Field("RemoveAccountCallback", &M::RemoveAccountCallback);
}

}  // namespace rk
