-- What scripts see of the SDK bridges, answered by the desktop SDK's defaults (no scenario).
local H = require("harness")
local t = { case = H.test, eq = H.eq, truthy = H.truthy, fails = H.raises }

local bridges = { "SDKAccountManager", "SDKAdjustManager", "SDKDataStatisticsManager",
    "SDKPaymentManager", "SDKShareManager", "SDKFAQManager", "SDKRateManager", "SDKSurvey",
    "SDKADManager", "SDKFirebaseManager", "SDKUtilsManager", "SDKPushManager",
    "SDKRemoveAccountManager" }

t.case("the thirteen bridges are reachable", function()
    for _, name in ipairs(bridges) do t.truthy(_G[name] and _G[name].Instance, name) end
end)

-- Every operation the bridges offer, by its name.
local operations = {
    SDKManager = { "IsSdkInstalled", "SetSDKDebug", "OnInstall", "Dispose", "GetADID", "GetCampaign",
        "IsHighQualityUserFromAds" },
    SDKAccountManager = { "IsUserLoggedIn", "IsSigninAppleAvailable", "OnLoginWithSDKUI", "OnLogin",
        "OnLoginWithType", "OnBindOrLogin", "OnBindAccount", "OnLogout", "GetUserSession", "GetBindInfo",
        "OnCreateNewExpressAccount", "OnUserInfoUpdate", "StartGameServer", "EndGameServer", "Dispose" },
    SDKRemoveAccountManager = { "GetDelAccountPolicy", "GetAccountTypeToString", "GetAccountType",
        "GetRemoveUserState", "SetEmail", "RequestAccountRemovalStatus", "RevokeAccountRemoval",
        "RequestValidSocialList", "VerifyUserIdentity", "RemoveAccount", "Dispose" },
    SDKPaymentManager = { "OnInitProductIds", "CanMakePurchases", "RegisterBuyCallback", "Buy",
        "CheckOngoingSubscriptOrders", "Dispose", "OnCommonCallBack", "OnPurchaseSuccessWithOrderId",
        "OnCreateOrderIdComplete", "OnGetThroughCargoWithProviderIdSuccess",
        "OnGetThroughCargoWithProviderIdError" },
    SDKADManager = { "SetADCallBack", "SetCustomDataCallback", "Dispose", "Install", "IsModuleInstalled",
        "LoadAd", "ShowAd", "LoadRewardAd", "ShowRewardAd", "HasAdLoaded", "ShowMaxDebuggerTool",
        "IsShouldShowConsentRevocation", "ShowConsentRevocation", "OnAdvertisingCommon" },
    SDKAdjustManager = { "GetCampaign", "GetADID", "GetIsHighQualityUserFromAds", "Dispose" },
    SDKDataStatisticsManager = { "TraceCommonData", "TraceAdjustEvent", "TraceBIEvent", "TraceRUMEvent",
        "TraceServiceMonitoring", "TGAUserSet", "TraceTGAEvent", "GetTGADistinctId", "GetSessionJsonString",
        "Dispose" },
    SDKFirebaseManager = { "SetDynamicLinkCallBack", "BuildShortDynamicLink", "RequestPayload",
        "ShareToMessenger", "OnDynamicLinkCommon", "Dispose" },
    SDKPushManager = { "OnReceiveNotificationMessage", "GetReceiveNotificationMessage",
        "ClearReceiveNotificationMessage", "OnPushNotificationClickBack",
        "SetRequestInAppNotificationAuthorizationCallBack", "OnNotificationAuthorizationStatus",
        "SetGetAppNotificationAuthorizationStatusCallBack", "OnGetNotificationAuthorizationStatus",
        "OnSdkPushRegisterReadyMessage" },
    SDKRateManager = { "gotoAppStore" },
    SDKShareManager = { "ShareImage", "ShareLink", "GetTwUsersByFBFriends", "GetUserData", "GetGameFriends",
        "GetGameInvitableFriends", "SendGameRequestToAll", "SendGameRequestWithPlatformId", "AskPermission",
        "HasPermission", "Dispose", "OnShareSuccess", "OnShareError", "OnGetFacebookGetGameFriendsTwid",
        "OnGetFacebookGetGameFriendsTwidError", "OnGetUserDataSuccess", "OnGetUserDataError",
        "OnGetGameFriendsSuccess", "OnGetGameFriendsError", "OnGetGameInvitableFriendsSuccess",
        "OnGetGameInvitableFriendsError", "OnSendGameRequestSuccess", "OnSendGameRequestError",
        "OnFacebookAskPermissionSuccess", "OnFacebookAskPermissionFail", "onGetPayloadSuccess",
        "onGetPayloadFailed", "OnOpenGraphStoryShareSuccess", "OnOpenGraphStoryShareError" },
    SDKFAQManager = { "ShowFAQs", "ShowConversation", "SetCustomTags", "RequestUnreadMessagesCount",
        "twDidReceiveUnreadMessagesCount", "Dispose" },
    SDKSurvey = { "ShowSurvey", "OnSurveySubmitSuccess", "OnSurveySubmitFail", "Dispose" },
    SDKUtilsManager = { "RequestCountryCode", "OnFetchCountryCodeResult", "GetCountryCode",
        "SetRequestIDFATrackingAuthorizationCallBack", "OnRequestIDFATrackingAuthorization",
        "SetRequestPermissionsCallBack", "OnRequestPermissionResult", "GetAllCmpPurposeIdStatus",
        "GetShowCMPCount", "ShowCMPConsentView" },
}

t.case("every operation of every bridge is offered under its name", function()
    for bridge, names in pairs(operations) do
        local instance = _G[bridge].Instance
        for _, name in ipairs(names) do t.eq(type(instance[name]), "function", bridge .. "." .. name) end
    end
end)

t.case("the SDK side of the push table stores what the scripts see", function()
    local push = SDKPushManager.Instance
    push:OnReceiveNotificationMessage("news", true, "hello")
    t.eq(push:GetReceiveNotificationMessage(), '{"channel":"news","message":"hello"}')
    push:ClearReceiveNotificationMessage()
    t.eq(push:GetReceiveNotificationMessage(), "")
    local status
    push:SetGetAppNotificationAuthorizationStatusCallBack(function(s) status = s end)
    push:OnGetNotificationAuthorizationStatus(3)
    t.eq(status, 3)
    t.eq(push.getAppNotificationAuthorizationStatusCallBack, nil)
    local failed
    SDKSurvey.Instance:ShowSurvey("h", "{}", function(ok, text) failed = { ok, text } end)
    SDKSurvey.Instance:OnSurveySubmitFail(QSError(5, "no"))
    t.eq(failed[1], false)
    t.eq(failed[2], '{"code":5,"message":"no"}')
end)

t.case("the SDK's enumerations are numbers", function()
    t.eq(QSAccountType.TWAccountTypeApple, 12)
    t.eq(QSAccountType.TWAccountTypeQSSID, 26)
    t.eq(QSAccountType.TWAccountTypeUnknown, -1)
    t.eq(QSAccountRemoveGeneralStatus.QSAccountUnkown, -99)
    t.eq(QSAccountRegion.QSAccountRegionChina, 1)
    t.eq(QSAdvertisingType.QSMax, 4)
    t.eq(QSAdvertisingDuty.OpenAd, 2)
    t.eq(QSUserTraceType.USER_SET, 0)
end)

t.case("synchronous answers", function()
    local consent
    SDKUtilsManager.Instance:ShowCMPConsentView(function(v) consent = v end)
    t.eq(consent, 2)
    t.eq(SDKUtilsManager.Instance:GetAllCmpPurposeIdStatus(), nil)
    t.eq(SDKRemoveAccountManager.Instance:GetRemoveUserState(), 2)
    t.eq(SDKRemoveAccountManager.Instance:GetAccountTypeToString(QSAccountType.TWAccountTypeFacebook), "fb")
    t.eq(SDKAccountManager.Instance:IsUserLoggedIn(), false)
    t.eq(SDKAccountManager.Instance:GetUserSession(), nil)
    t.eq(SDKADManager.Instance:HasAdLoaded(QSAdvertisingType.QSMax, QSAdvertisingDuty.RewardAd, "u"), false)
    t.eq(SDKPushManager.Instance:GetReceiveNotificationMessage(), "")
    t.eq(SDKManager.Instance:GetADID(), nil)
end)

t.case("callback fields take a function or nil, and bad calls name the member", function()
    local account = SDKAccountManager.Instance
    account.OnLogoutCallBack = function() end
    t.truthy(account.OnLogoutCallBack)
    account.OnLogoutCallBack = nil
    t.eq(account.OnLogoutCallBack, nil)
    t.fails(function() account:OnLoginWithType("two", nil) end, "OnLoginWithType")
    t.fails(function() SDKPaymentManager.Instance:OnInitProductIds(5, nil) end, "OnInitProductIds")
end)

local got = {}
-- The bridges register with their services in their first frame: ask one frame later.
CoroutineHelper.Instance:StartWaitForFrame(function()
    SDKAccountManager.Instance:OnLogin(function(ok, session) got.login = { ok, session } end)
    SDKPaymentManager.Instance:OnInitProductIds({ "gems" }, function(ok, list) got.products = { ok, list } end)
    SDKShareManager.Instance:GetUserData(function(ok, user, code) got.user = { ok, user, code } end)
    SDKShareManager.Instance:GetGameInvitableFriends(function(ok, friends, code) got.friends = { ok, friends, code } end)
    SDKADManager.Instance:SetCustomDataCallback(function(json, unit, duty) return "" end)
    SDKADManager.Instance:SetADCallBack(function(text) got.ad = text end)
    SDKADManager.Instance:LoadAd(QSAdvertisingType.QSMax, QSAdvertisingDuty.InterstitialAd, "inter")
    SDKUtilsManager.Instance:RequestCountryCode(function() got.country = SDKUtilsManager.Instance:GetCountryCode() end)
    CoroutineHelper.Instance:StartWaitForFrame(function()
        SDKAccountManager.Instance:GetBindInfo(function(text) got.bindInfo = text end)
        CoroutineHelper.Instance:StartWaitForFrame(function()
            t.case("a login answers once with the session's JSON text", function()
                t.eq(got.login[1], true)
                t.truthy(string.find(got.login[2], '"Twid":"10001"', 1, true))
                t.eq(SDKAccountManager.Instance.OnLoginCallBack, nil)
                t.eq(SDKAccountManager.Instance:GetUserSession(), got.login[2])
                t.eq(SDKDataStatisticsManager.Instance:GetSessionJsonString(), got.login[2])
            end)
            t.case("the product list is one JSON text", function()
                t.eq(got.products[1], true)
                t.eq(got.products[2], '{"gems":{"productId":"gems","price":"0.99","currencyCode":"USD"}}')
            end)
            t.case("the social profile and friends are objects", function()
                t.eq(got.user[1], true)
                t.eq(got.user[2].name, "Desktop Player")
                t.eq(got.user[3], -1)
                t.eq(got.friends[1], true)
                t.eq(got.friends[2].Count, 0)
            end)
            t.case("ad events, bind info and the country code", function()
                t.eq(got.ad, '{"event":"onAdLoaded","type":4,"duty":1,"adunitId":"inter"}')
                t.eq(SDKADManager.Instance:HasAdLoaded(QSAdvertisingType.QSMax, QSAdvertisingDuty.InterstitialAd, "inter"), true)
                t.eq(got.bindInfo, "")
                t.eq(got.country, "US")
                t.truthy(SDKUtilsManager.Instance.requestCountryCodeCallBack, "kept")
            end)
            Host.Quit(H.finish() and 0 or 1)
        end, 3)
    end, 3)
end, 1)
