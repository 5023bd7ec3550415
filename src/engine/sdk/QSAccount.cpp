/*
 * Sends sign-in, binding and account-removal requests through Sdk and turns the answers into
 * delegate calls. Requests that expect an answer pass a lambda that looks up the singleton on
 * arrival, so it uses the delegate and session of that moment, not those of the call. Sign-in and
 * bind answers store the session before the delegate hears of it; a failed one leaves the old
 * session in place. An answer marked isDefault is not parsed: values are made up here from the
 * current session and the arguments. QSRemoveAccount reads QSAccount's session for its defaults
 * but does not change it.
 */
#include "engine/sdk/QSAccount.h"

#include "engine/sdk/SdkAnswer.h"
#include "engine/sdk/SdkBackend.h"

namespace rk::engine {

using namespace sdkjson;

namespace {

QSError ErrorOf(const SdkAnswer& a) {
    return QSError(a.errorCode, a.errorMessage);
}

// The desktop's signed-in player; a bind keeps the Twid of the current session.
nlohmann::json DefaultSession(int accountType, const std::optional<QSSession>& current) {
    // Login goes through here too, so a second default sign-in also keeps the Twid.
    return {{"accountType", accountType},
            {"Twid", current ? current->Twid : std::string("10001")},
            {"sessionKey", "desktop-session-key"},
            {"name", "Desktop Player"}};
}

}  // namespace

QSAccount& QSAccount::Instance() {
    // Built on first use and kept until the program ends; the answer lambdas count on that.
    static QSAccount instance;
    return instance;
}

void QSAccount::SetDelegate(QSAccountDelegate* d) {
    // The pointer is borrowed: whoever registers it must clear it before the delegate is
    // destroyed. It is stored before the request goes out, and clearing it sends nothing.
    m_delegate = d;
    if (d) Sdk::Send("QSAccount.SetDelegate", nullptr, nullptr);
}

// Shared path of both Login overloads and CreateNewExpressAccount. accountType is used just for
// the default session; the request itself carries args.
void QSAccount::SendLogin(const std::string& request, const nlohmann::json& args, int accountType) {
    Sdk::Send(request, args, [accountType](const SdkAnswer& a) {
        QSAccount& self = Instance();
        if (a.ok) {
            QSSession s = QSSession::FromJson(
                a.isDefault ? DefaultSession(accountType, self.m_session) : a.value);
            // Stored before the callback, so a delegate that asks IsUserLoggedIn or Session sees
            // the new state. Without a delegate the session is still kept.
            self.m_session = s;
            if (self.m_delegate) self.m_delegate->OnLoginSuccess(s);
        } else if (self.m_delegate) {
            self.m_delegate->OnLoginError(ErrorOf(a));
        }
    });
}

void QSAccount::Login() {
    SendLogin("QSAccount.Login", nullptr, 0);
}

void QSAccount::Login(int accountType) {
    SendLogin("QSAccount.Login", {{"accountType", accountType}}, accountType);
}

void QSAccount::CreateNewExpressAccount() {
    SendLogin("QSAccount.CreateNewExpressAccount", nullptr, 0);
}

void QSAccount::BindOrLogin(int accountType) {
    Sdk::Send(
        "QSAccount.BindOrLogin", {{"accountType", accountType}}, [accountType](const SdkAnswer& a) {
            QSAccount& self = Instance();
            if (!a.ok) {
                if (self.m_delegate) self.m_delegate->OnBindOrLoginError(ErrorOf(a));
                return;
            }
            // Has to be read before m_session is replaced: a default answer counts as a bind if
            // somebody was signed in when it arrived, else as a login.
            bool isBind = self.m_session.has_value();
            nlohmann::json session = DefaultSession(accountType, self.m_session);
            if (!a.isDefault) {
                isBind = Bool(a.value, "isBind", false);
                // The session may sit under "session" or be the whole value, so an object holding
                // "isBind" and "session" and a bare session object both work. Without "isBind" the
                // answer counts as a login.
                session = a.value.is_object() && a.value.contains("session") ? a.value["session"]
                                                                             : a.value;
            }
            QSSession s = QSSession::FromJson(session);
            self.m_session = s;
            if (self.m_delegate) self.m_delegate->OnBindOrLoginSuccess(isBind, s);
        });
}

void QSAccount::BindAccount(int accountType) {
    Sdk::Send("QSAccount.BindAccount", {{"accountType", accountType}},
              [accountType](const SdkAnswer& a) {
                  QSAccount& self = Instance();
                  if (!a.ok) {
                      if (self.m_delegate) self.m_delegate->OnBindAccountError(ErrorOf(a));
                      return;
                  }
                  QSSession s = QSSession::FromJson(
                      a.isDefault ? DefaultSession(accountType, self.m_session) : a.value);
                  self.m_session = s;
                  if (self.m_delegate) self.m_delegate->OnBindAccountSuccess(s);
              });
}

void QSAccount::Logout() {
    Sdk::Send("QSAccount.Logout", nullptr, [](const SdkAnswer&) {
        // Logging out cannot fail: the session is gone either way.
        QSAccount& self = Instance();
        // Cleared first, so OnLogout already finds IsUserLoggedIn false.
        self.m_session.reset();
        if (self.m_delegate) self.m_delegate->OnLogout();
    });
}

void QSAccount::GetBindInfo() {
    Sdk::Send("QSAccount.GetBindInfo", nullptr, [](const SdkAnswer& a) {
        QSAccount& self = Instance();
        if (!a.ok) {
            if (self.m_delegate) self.m_delegate->OnGetBindInfoError(ErrorOf(a));
            return;
        }
        // These serve a default answer; both are empty when nobody is signed in, and the list of
        // social accounts stays empty too.
        std::string uid = self.m_session ? self.m_session->Twid : "";
        std::string email = self.m_session ? self.m_session->email : "";
        std::vector<QSSocialAccountInfo> infos;
        if (!a.isDefault) {
            uid = Text(a.value, "uid");
            email = Text(a.value, "email");
            if (a.value.is_object() && a.value.contains("socialDetail")) {
                const auto& list = a.value["socialDetail"];
                // A missing "socialDetail" gives an empty list, while one of another type throws
                // before the delegate is called.
                if (!list.is_array()) throw std::runtime_error("\"socialDetail\" must be a list");
                for (const auto& item : list) infos.push_back(QSSocialAccountInfo::FromJson(item));
            }
        }
        if (self.m_delegate) self.m_delegate->OnGetBindInfoSuccess(uid, infos, email);
    });
}

bool QSAccount::IsSigninAppleAvailable() const {
    auto v = Sdk::Query("QSAccount.IsSigninAppleAvailable", nullptr);
    // The desktop backend's Query gives null when nothing is scripted; null or another non-boolean
    // counts as false.
    return v.is_boolean() && v.get<bool>();
}

void QSAccount::Reset() {
    m_delegate = nullptr;
    m_session.reset();
}

QSRemoveAccount& QSRemoveAccount::Instance() {
    static QSRemoveAccount instance;
    return instance;
}

void QSRemoveAccount::SetRemoveAccountDelegate(QSRemoveAccountDelegate* d) {
    m_delegate = d;
    if (d) Sdk::Send("QSRemoveAccount.SetRemoveAccountDelegate", nullptr, nullptr);
}

// Common ending of the status callbacks. call points to a virtual member, so d->*call reaches the
// delegate's own override. byDefault is the status reported when a successful answer names none.
void QSRemoveAccount::DeliverStatus(const SdkAnswer& a, StatusCall call,
                                    QSAccountRemoveGeneralStatus byDefault) {
    QSRemoveAccountDelegate* d = Instance().m_delegate;
    if (!d) return;
    if (!a.ok) {
        // e lives on this stack frame, so the delegate may use the pointer only during the
        // callback.
        QSError e = ErrorOf(a);
        (d->*call)(std::nullopt, QSAccountRemoveGeneralStatus::QSAccountUnkown, 0, &e);
        return;
    }
    std::optional<std::string> twid;
    auto general = byDefault;
    int status = 0;
    if (a.isDefault) {
        const auto& session = QSAccount::Instance().Session();
        if (session) twid = session->Twid;
    } else {
        twid = OptText(a.value, "twid");
        if (a.value.is_object() && a.value.contains("generalStatus")) {
            // An absent "generalStatus" keeps byDefault; one that is not recognised throws and the
            // delegate is not called.
            auto g = QSAccountRemoveGeneralStatusFrom(a.value["generalStatus"]);
            if (!g) throw std::runtime_error("\"generalStatus\" names no removal status");
            general = static_cast<QSAccountRemoveGeneralStatus>(*g);
        }
        status = static_cast<int>(Int(a.value, "status"));
    }
    (d->*call)(twid, general, status, nullptr);
}

void QSRemoveAccount::SendStatus(const std::string& request, const nlohmann::json& args,
                                 StatusCall call, QSAccountRemoveGeneralStatus byDefault) {
    Sdk::Send(request, args,
              [call, byDefault](const SdkAnswer& a) { DeliverStatus(a, call, byDefault); });
}

void QSRemoveAccount::RequestAccountRemovalStatus() {
    SendStatus("QSRemoveAccount.RequestAccountRemovalStatus", nullptr,
               &QSRemoveAccountDelegate::OnRequestAccountRemovalStatusCallback,
               QSAccountRemoveGeneralStatus::QSAccountNormal);
}

void QSRemoveAccount::RevokeAccountRemoval() {
    SendStatus("QSRemoveAccount.RevokeAccountRemoval", nullptr,
               &QSRemoveAccountDelegate::OnRevokeAccountRemovalCallback,
               QSAccountRemoveGeneralStatus::QSAccountNormal);
}

void QSRemoveAccount::RequestValidSocialList(const std::vector<int>& accountTypes) {
    Sdk::Send("QSRemoveAccount.RequestValidSocialList", {{"accountTypes", accountTypes}},
              [](const SdkAnswer& a) {
                  QSRemoveAccountDelegate* d = Instance().m_delegate;
                  if (!d) return;
                  if (!a.ok) {
                      QSError e = ErrorOf(a);
                      d->OnRequestValidSocialListCallback(std::nullopt, &e);
                      return;
                  }
                  // Absent and empty differ: a scripted null passes nullopt, a default answer
                  // passes an empty list.
                  std::optional<std::vector<int>> types;
                  if (a.isDefault) {
                      types.emplace();
                  } else if (!a.value.is_null()) {
                      if (!a.value.is_array())
                          throw std::runtime_error("the valid social list must be a list");
                      types.emplace();
                      for (const auto& t : a.value) {
                          auto v = QSAccountTypeFrom(t);
                          if (!v) throw std::runtime_error(t.dump() + " names no account type");
                          types->push_back(*v);
                      }
                  }
                  d->OnRequestValidSocialListCallback(types, nullptr);
              });
}

void QSRemoveAccount::VerifyUserIdentity(const QSVerificationData& data) {
    // Copied out because data is a reference that may be gone when the answer arrives.
    int type = data.accountType;
    Sdk::Send("QSRemoveAccount.VerifyUserIdentity",
              {{"region", static_cast<int>(data.region)}, {"accountType", type}},
              [type](const SdkAnswer& a) {
                  QSRemoveAccountDelegate* d = Instance().m_delegate;
                  if (!d) return;
                  if (!a.ok) {
                      QSError e = ErrorOf(a);
                      d->OnVerifyUserIdentityCallback(nullptr, &e);
                      return;
                  }
                  QSRemovalAccountInfo info;
                  if (a.isDefault) {
                      const auto& session = QSAccount::Instance().Session();
                      // A default answer confirms the signed-in player with the account type that
                      // was asked for; twid is empty without a session.
                      info.twid = session ? session->Twid : "";
                      info.accountType = type;
                  } else {
                      info = QSRemovalAccountInfo::FromJson(a.value);
                  }
                  // info is local to the lambda; a delegate that needs it later for RemoveAccount
                  // has to copy it.
                  d->OnVerifyUserIdentityCallback(&info, nullptr);
              });
}

void QSRemoveAccount::RemoveAccount(const QSRemovalAccountInfo* info) {
    nlohmann::json args = nullptr;
    if (info)
        args = {{"twid", info->twid}, {"accountType", info->accountType}, {"email", info->email}};
    // The lambda keeps this flag and not the pointer, since info may no longer exist by then.
    bool verified = info != nullptr;
    Sdk::Send("QSRemoveAccount.RemoveAccount", args, [verified](const SdkAnswer& a) {
        auto call = &QSRemoveAccountDelegate::OnRemoveAccountCallback;
        // Applies to default answers; a scripted answer is delivered as written even when info was
        // null.
        if (a.isDefault && !verified) {
            // Nothing was verified: there is no account to remove.
            SdkAnswer refused;
            refused.ok = false;
            refused.errorCode = -1;
            refused.errorMessage = "no verified account to remove";
            DeliverStatus(refused, call, QSAccountRemoveGeneralStatus::QSAccountUnkown);
            return;
        }
        DeliverStatus(a, call, QSAccountRemoveGeneralStatus::QSAccountRemoving);
    });
}

}  // namespace rk::engine
